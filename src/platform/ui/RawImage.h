#pragma once
// Shows a whole texture, such as a render target of the portrait cameras, as one quad.
#include <memory>

#include "platform/image/Texture.h"
#include "platform/ui/Graphic.h"

namespace cattery {

class RawImage : public Graphic {
public:
    std::shared_ptr<Texture> texture;
    // The part of the texture shown: x, y, width, height in UVs. Set by code (scene data has no vec4).
    glm::vec4 uvRect{0.0f, 0.0f, 1.0f, 1.0f};

    UITexture mainTexture() const override { return {texture.get(), nullptr}; }

    static void Describe(TypeInfo<RawImage>& t);

protected:
    void OnPopulateMesh(VertexHelper& vh) override;
    bool InputsChanged() override;

private:
    glm::vec4 lastUvRect_{0.0f};
};

}  // namespace cattery
