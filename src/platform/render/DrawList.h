#pragma once
// What the scene passes draw: the frame's moving filters as instances, and for each pass (a shadow map or
// a camera) the part of them and of the static batches it sees, merged into one instanced draw call per
// mesh and texture. Every pass's instances go to the GPU in one buffer, once a frame.
#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "platform/render/Gl.h"

namespace cattery {

class GpuCache;
class Material;
class MeshFilter;
class Scene;
class StaticBatches;
class Texture;
struct GpuMesh;
struct LitProgram;
struct RenderStats;

struct Instance {
    glm::mat4 model;
    glm::vec4 tint;
};

struct Plane {
    glm::vec3 n;
    float d;
};

// The six planes of a view-projection's frustum, facing in.
void FrustumPlanes(const glm::mat4& vp, Plane out[6]);
bool SphereVisible(const Plane planes[6], const glm::vec3& c, float r);

// Where a moving caster's shadow can fall inside a camera's view: the sphere swept along the sun's
// direction down to the lowest receiver. A caster whose sweep misses every part of the view throws no
// shadow anyone sees.
struct ShadowReach {
    Plane view[6];
    glm::vec3 sunDirection;  // the way the light travels, normalised
    float lowestReceiver;    // world y below which nothing receives a shadow

    bool Reaches(const glm::vec3& c, float r) const;
};

// What a filter draws with, and whether its renderer is switched off.
const Material* MaterialOf(const MeshFilter& f);
bool Hidden(const MeshFilter& f);

class DrawList {
public:
    // A pass's groups in the frame's list.
    struct Pass {
        size_t firstGroup, groupCount;
    };

    DrawList();
    ~DrawList();
    DrawList(const DrawList&) = delete;
    DrawList& operator=(const DrawList&) = delete;

    // Starts the frame's list with the scene's visible moving filters.
    void Begin(const Scene& scene, GpuCache& gpu);
    // Appends a pass: the items (withItems) and static batches (statics, when not null) inside the planes
    // on the layers of `mask`; only shadow casters for a shadow pass, and of the items only those whose
    // shadow `reach` (when not null) lets into the view. Counts the items in `drawn`.
    Pass Build(const Plane planes[6], int32_t mask, bool shadowPass, int* drawn, const StaticBatches* statics,
               bool withItems, GpuCache& gpu, const ShadowReach* reach = nullptr);
    // Whether a moving filter of the frame or a static batch draws with `t`.
    bool Uses(const Texture* t, const StaticBatches& statics) const;
    // After the last Build: every pass's instances to the GPU.
    void Upload();
    // A colour pass with the lit variants (plain for the white texture, textured otherwise), or, when
    // they are null, a depth pass with the program in use.
    void Draw(const Pass& pass, const LitProgram* textured, const LitProgram* plain, GLuint white,
              RenderStats& stats) const;

private:
    struct Item {
        const GpuMesh* mesh;
        GLuint tex;
        const Texture* source;
        int layer;
        bool shadow;
        glm::vec3 center;
        float radius;
        Instance inst;
    };
    struct Group {
        const GpuMesh* mesh;
        GLuint tex;
        uint32_t first, count;
    };

    std::vector<Item> items_;
    std::vector<Instance> staging_;
    std::vector<Group> groups_;  // every pass's groups, in pass order
    GLuint instanceVbo_ = 0;
    size_t instanceCapacity_ = 0;
};

}  // namespace cattery
