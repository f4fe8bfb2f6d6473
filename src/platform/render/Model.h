#pragma once
// A low-poly model assembled from primitive parts (boxes, rounded boxes, spheres, capsules, cylinders),
// each with its own placement and colour. Parts keep their names so a renderer can show one of them.
//
// A model file (assets/models/<name>.json, resource path "models/<name>"):
//   { "parts": [ { "name": "top", "shape": "roundedBox", "size": [2, 0.2, 1], "radius": 0.08,
//                  "position": [0, 1, 0], "rotation": [0, 45, 0], "color": [1, 0.8, 0.7],
//                  "textured": false, "uvScale": [1, 1] }, ... ] }
// Shapes and their sizes: "box" size; "roundedBox" size, radius; "sphere" size (an ellipsoid) or radius;
// "capsule" radius, height (along y, caps included); "cylinder" radius, height (along y).
// "textured" parts show the material's main texture (a coat, the floor); the others only their colour.
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/resources/Resource.h"

namespace cattery {

// What the renderer uploads: rgb is the part colour, a the share of the main texture (0 or 255).
struct ModelVertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 uv;
    uint8_t color[4];
};

struct ModelPart {
    std::string name;
    std::vector<ModelVertex> vertices;
    std::vector<uint32_t>
        indices;  // front faces wind clockwise seen from outside (cross(b-a, c-a) points out)
};

struct PrimitiveDesc {
    enum class Shape { Box, RoundedBox, Sphere, Capsule, Cylinder };
    Shape shape = Shape::Box;
    glm::vec3 size{1.0f};
    float radius = 0.5f;
    float height = 1.0f;
    glm::vec3 position{0.0f};
    glm::vec3 rotation{0.0f};  // euler degrees, the transform's convention
    glm::vec4 color{1.0f};
    bool textured = false;
    glm::vec2 uvScale{1.0f};
    int segments = 0;  // 0: a default that suits the size
};

class Model : public Resource {
public:
    std::vector<ModelPart> parts;
    glm::vec3 boundsMin{0.0f};
    glm::vec3 boundsMax{0.0f};
    // Bumped when parts change after loading; the renderer re-uploads then.
    uint32_t version = 0;

    int FindPart(std::string_view partName) const;
    void AddPart(const std::string& partName, const PrimitiveDesc& d);
    void RecalculateBounds();
};

// Appends the primitive's triangles, placed and coloured, to the part.
void BuildPrimitive(const PrimitiveDesc& d, ModelPart& out);

// Throws std::runtime_error naming displayName, the part and the field for bad data.
std::shared_ptr<Model> ParseModel(std::string_view json, const std::string& displayName);

// Lets Resources::Load<Model>("models/counter") read "models/counter.json". Idempotent.
void RegisterModelLoader();

}  // namespace cattery
