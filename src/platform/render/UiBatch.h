#pragma once
// Interface triangles in drawing order, split into runs that share a texture: the canvases' graphic
// meshes and the pause overlay. Positions are in the batch's own units (canvas units for a canvas,
// window pixels for the overlay), y up.
#include <cstdint>
#include <glm/glm.hpp>
#include <string_view>
#include <vector>

#include "platform/core/Color.h"
#include "platform/ui/UIVertex.h"

namespace cattery {

class UiBatch {
public:
    struct Run {
        UITexture texture;
        uint32_t firstIndex = 0;
        uint32_t indexCount = 0;
    };

    void Clear();
    bool empty() const { return indices_.empty(); }

    // `z` replaces the vertices' own: the renderer's depth for the graphic.
    void Add(const UIMesh& mesh, const UITexture& texture, float z = 0.0f);
    void Quad(glm::vec2 min, glm::vec2 max, Color c, const UITexture& texture = {}, glm::vec2 uvMin = {0, 0},
              glm::vec2 uvMax = {1, 1});
    // One line in the game's font, centred on `center`; `pixelSize` is the em size.
    void Text(glm::vec2 center, std::string_view utf8, int32_t pixelSize, Color c);

    const std::vector<UIVertex>& vertices() const { return vertices_; }
    const std::vector<uint32_t>& indices() const { return indices_; }
    const std::vector<Run>& runs() const { return runs_; }

private:
    void Begin(const UITexture& texture);
    std::vector<UIVertex> vertices_;
    std::vector<uint32_t> indices_;
    std::vector<Run> runs_;
};

}  // namespace cattery
