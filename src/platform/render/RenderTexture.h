#pragma once
// A texture that cameras draw into. The store hands out the same target for the same path, under both
// Resources::Load<RenderTexture> and Resources::Load<Texture>, so a texture view can show it. The GL
// storage is made when a camera first draws into it.
#include <memory>
#include <string_view>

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

// Registers the portrait targets "RenderTex/0" .. "RenderTex/<count - 1>" and "RenderTex/show".
void RegisterRenderTargets(int count = 64, int32_t size = 256);

}  // namespace cattery
