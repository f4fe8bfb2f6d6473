/*
 * Turns the scene's moving filters into instanced draw calls. Begin collects them as sorted items,
 * each Build culls them for one pass and appends the survivors to staging_ and groups_, Upload
 * sends staging_ to the GPU, and Draw issues one call per group of a pass. The order within a
 * frame is Begin, every Build, Upload, then Draw, since all passes share one instance buffer and
 * Begin empties the lists that earlier Pass values index. Static batches skip the items and all
 * share the identity instance at index 0.
 */
#include "platform/render/DrawList.h"

#include <algorithm>
#include <cmath>

#include "platform/render/GpuCache.h"
#include "platform/render/Material.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Renderer.h"
#include "platform/render/ShaderProgram.h"
#include "platform/render/StaticBatches.h"
#include "platform/scene/SceneObject.h"

namespace cattery {
namespace {

constexpr GLsizei kInstanceStride = sizeof(Instance);

// The length of the longest basis column, so a bounding sphere still encloses a mesh that is
// scaled unevenly. Squared lengths are compared and one root is taken: scales 1, 2 and 3 give
// max(1, 4, 9) and so 3.
float MaxScale(const glm::mat4& m) {
    return std::sqrt(
        std::max({glm::dot(glm::vec3(m[0]), glm::vec3(m[0])), glm::dot(glm::vec3(m[1]), glm::vec3(m[1])),
                  glm::dot(glm::vec3(m[2]), glm::vec3(m[2]))}));
}

}  // namespace

// glm stores columns, so r0 to r3 gather the matrix's rows. A point is inside when -w <= x <= w,
// and likewise for y and z; the left plane, for instance, is r3 + r0 >= 0. Dividing by the
// normal's length makes d a true distance, which SphereVisible needs to compare it with a radius.
void FrustumPlanes(const glm::mat4& vp, Plane out[6]) {
    const glm::vec4 r0(vp[0][0], vp[1][0], vp[2][0], vp[3][0]);
    const glm::vec4 r1(vp[0][1], vp[1][1], vp[2][1], vp[3][1]);
    const glm::vec4 r2(vp[0][2], vp[1][2], vp[2][2], vp[3][2]);
    const glm::vec4 r3(vp[0][3], vp[1][3], vp[2][3], vp[3][3]);
    const glm::vec4 p[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (int i = 0; i < 6; ++i) {
        const float len = glm::length(glm::vec3(p[i]));
        out[i] = {glm::vec3(p[i]) / len, p[i].w / len};
    }
}

// Rejects a sphere only when it lies wholly behind one plane: at distance -2 a radius of 1.5 is
// out, a radius of 2 stays. A sphere outside near a frustum corner can still pass, which costs a
// draw but loses nothing.
bool SphereVisible(const Plane planes[6], const glm::vec3& c, float r) {
    for (int i = 0; i < 6; ++i)
        if (glm::dot(planes[i].n, c) + planes[i].d < -r) return false;
    return true;
}

bool ShadowReach::Reaches(const glm::vec3& c, float r) const {
    // The sweep ends where the centre comes down to the lowest receiver; a sun level with the floor or
    // below it sweeps nowhere useful, so nothing is culled then.
    if (sunDirection.y > -1e-3f) return true;
    // Steps along the ray until y reaches the lowest receiver: from y 5 down to 0 with a direction
    // y of -0.5, t is 10. A caster already below it gets 0, and the sweep shrinks to the sphere
    // itself.
    const float t = std::max(0.0f, (c.y - lowestReceiver) / -sunDirection.y);
    const glm::vec3 e = c + sunDirection * t;
    // The capsule from c to e lies wholly behind a plane only when both ends do, by more than r.
    for (const Plane& p : view)
        if (glm::dot(p.n, c) + p.d < -r && glm::dot(p.n, e) + p.d < -r) return false;
    return true;
}

const Material* MaterialOf(const MeshFilter& f) {
    const MeshRenderer* r = f.meshRenderer();
    return r ? r->drawnMaterial() : nullptr;
}

// A filter without a renderer counts as shown; Begin then draws it white, as MaterialOf gives
// null.
bool Hidden(const MeshFilter& f) {
    const MeshRenderer* r = f.meshRenderer();
    return r && !r->enabled();
}

DrawList::DrawList() {
    glGenBuffers(1, &instanceVbo_);
    items_.reserve(1024);
    staging_.reserve(4096);
    groups_.reserve(512);
}

DrawList::~DrawList() {
    glDeleteBuffers(1, &instanceVbo_);
}

void DrawList::Begin(const Scene& scene, GpuCache& gpu) {
    items_.clear();
    for (const MeshFilter* f : MeshFilter::All(scene)) {
        // Static filters reach the passes through the StaticBatches handed to Build.
        if (f->isStatic || Hidden(*f)) continue;
        const GpuMesh* mesh = gpu.MeshFor(*f);
        if (!mesh) continue;
        const Material* mat = MaterialOf(*f);
        Item it;
        it.mesh = mesh;
        // Kept beside the GL name because Uses looks for the Texture itself.
        it.source = mat ? mat->mainTexture.get() : nullptr;
        it.tex = it.source ? gpu.TextureFor(it.source).tex : gpu.white();
        it.layer = f->sceneObject().layer;
        it.shadow = f->castShadows;
        it.inst.model = f->transform().localToWorldMatrix();
        it.inst.tint = mat ? mat->color.vec() : glm::vec4(1.0f);
        // The bounding sphere moves to world space here, once, and every pass culls with it.
        it.center = glm::vec3(it.inst.model * glm::vec4(mesh->center, 1.0f));
        it.radius = mesh->radius * MaxScale(it.inst.model);
        items_.push_back(it);
    }
    // Puts items with the same mesh and texture side by side, so that Build can merge them in a
    // single walk. The order of the pairs among themselves carries no meaning.
    std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
        return a.mesh != b.mesh ? a.mesh < b.mesh : a.tex < b.tex;
    });
    staging_.clear();
    groups_.clear();
    // The static batches draw as one instance each: the identity at the buffer's start.
    staging_.push_back({glm::mat4(1.0f), glm::vec4(1.0f)});
}

DrawList::Pass DrawList::Build(const Plane planes[6], int32_t mask, bool shadowPass, int* drawn,
                               const StaticBatches* statics, bool withItems, GpuCache& gpu,
                               const ShadowReach* reach) {
    // An index and not a pointer, so the pass survives groups_ growing in later Builds.
    Pass pass{groups_.size(), 0};
    const Group* open = nullptr;
    if (withItems)
        for (const Item& it : items_) {
            // Bit n of the mask stands for layer n: mask 8 shifted right by 3 leaves 1, so layer 3
            // is drawn.
            if (!((mask >> it.layer) & 1) || (shadowPass && !it.shadow)) continue;
            if (!SphereVisible(planes, it.center, it.radius)) continue;
            if (reach && !reach->Reaches(it.center, it.radius)) continue;
            // A group is a contiguous run of staging_. Culled items are never staged, so four
            // equal items with the third culled still make one group of 3. `open` is renewed at
            // each push_back, which may move the vector's storage.
            if (!open || open->mesh != it.mesh || open->tex != it.tex ||
                groups_.back().first + groups_.back().count != staging_.size()) {
                groups_.push_back({it.mesh, it.tex, uint32_t(staging_.size()), 0});
                open = &groups_.back();
            }
            staging_.push_back(it.inst);
            ++groups_.back().count;
            if (drawn) ++*drawn;
        }
    if (statics)
        for (const StaticBatch& b : statics->batches()) {
            if (!((mask >> b.layer) & 1) || (shadowPass && !b.shadow) || !b.mesh.indexCount) continue;
            if (!SphereVisible(planes, b.mesh.center, b.mesh.radius)) continue;
            // First 0 and count 1 pick the identity instance. The group points into the batch, so
            // the batches must stay in place until Draw.
            groups_.push_back({&b.mesh, gpu.TexId(b.texture), 0, 1});
        }
    pass.groupCount = groups_.size() - pass.firstGroup;
    return pass;
}

// Looks at all items and batches without regard to layers or culling, so a texture counts as used
// even when what carries it is out of view. Valid once Begin has run.
bool DrawList::Uses(const Texture* t, const StaticBatches& statics) const {
    for (const Item& it : items_)
        if (it.source == t) return true;
    for (const StaticBatch& b : statics.batches())
        if (b.texture == t) return true;
    return false;
}

void DrawList::Upload() {
    const size_t bytes = staging_.size() * sizeof(Instance);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    if (bytes > instanceCapacity_) {
        // At least doubles, so a slowly growing scene reallocates rarely: from 8000 bytes, a need
        // of 9000 gives 16000, and a need of 20000 gives 20000.
        instanceCapacity_ = std::max(bytes, instanceCapacity_ * 2);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceCapacity_), nullptr, GL_DYNAMIC_DRAW);
    } else {
        // Asking for fresh storage of the same size lets the driver keep the old block for draws
        // still reading it, instead of making the write below wait.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceCapacity_), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), staging_.data());
}

void DrawList::Draw(const Pass& pass, const LitProgram* textured, const LitProgram* plain, GLuint white,
                    RenderStats& stats) const {
    const bool withTextures = textured && plain;
    GLuint program = 0;
    for (size_t g = pass.firstGroup; g < pass.firstGroup + pass.groupCount; ++g) {
        const Group& gr = groups_[g];
        if (withTextures) {
            // Begin and Build give untextured groups the white texture's name, which is what
            // selects the plain program here.
            const GLuint want = gr.tex == white ? plain->id : textured->id;
            if (want != program) glUseProgram(program = want);
        }
        glBindVertexArray(gr.mesh->vao);
        // glVertexAttribPointer records the buffer bound at the time of the call, so this must
        // precede the pointers below.
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        // The group's start is expressed by moving the attribute pointers: an Instance is 80
        // bytes, so first = 3 starts at byte 240. The matrix takes attributes 4 to 7, one per
        // column, and the tint takes 8.
        const size_t base = size_t(gr.first) * sizeof(Instance);
        for (GLuint c = 0; c < 4; ++c)
            glVertexAttribPointer(4 + c, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                                  reinterpret_cast<void*>(base + c * sizeof(glm::vec4)));
        glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                              reinterpret_cast<void*>(base + offsetof(Instance, tint)));
        if (withTextures) glBindTexture(GL_TEXTURE_2D, gr.tex);
        glDrawElementsInstanced(GL_TRIANGLES, gr.mesh->indexCount, GL_UNSIGNED_INT, nullptr,
                                GLsizei(gr.count));
        ++stats.drawCalls;
        stats.triangles += int64_t(gr.mesh->indexCount / 3) * gr.count;
    }
    // Leaves no mesh's vertex array bound, so a later index buffer binding cannot alter it.
    glBindVertexArray(0);
}

}  // namespace cattery
