#pragma once
// A texture that cameras draw into. The store hands out the same target for the same path, under both
// Resources::Load<RenderTexture> and Resources::Load<Texture>, so a texture view can show it. The GL
// storage is made when a camera first draws into it.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/image/Texture.h"

namespace cattery {

class RenderTexture : public Texture {
public:
    RenderTexture(int32_t w, int32_t h) : Texture(w, h) {}
    // Frames drawn into it; 0 until a camera has drawn (tests and texture views read it).
    uint64_t renderedFrames = 0;

    // The target at `path`, made at this size when the store has none.
    static std::shared_ptr<RenderTexture> Get(std::string_view path, int32_t w = 256, int32_t h = 256);
};

// Registers in-memory targets of size x size at these paths, in every world's store from now on; any other
// path loads null as a render target.
void RegisterRenderTargets(std::vector<std::string> paths, int32_t size);

}  // namespace cattery
