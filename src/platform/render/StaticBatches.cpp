/*
 * Merges static filters into world-space GPU meshes so that many objects cost few draw calls.
 * Update first hashes the state of the visible static filters and stops if the hash matches the
 * last one. Otherwise it frees the old meshes, gathers each filter's vertices in local space,
 * transforms and tints them into a group for their texture, layer, shadow flag and floor cell,
 * then sorts and uploads the groups. The shadow pass compares the same hash to decide whether its
 * cached static depth still holds.
 */
#include "platform/render/StaticBatches.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/render/DrawList.h"
#include "platform/render/Material.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"
#include "platform/scene/SceneObject.h"

namespace cattery {
namespace {

constexpr float kStaticCell = 8.0f;  // world units

// Clamps and rounds the three colour channels to bytes, so 0.5 becomes 128. Alpha is passed
// through untouched because the lit shader reads it as the weight of the texture, not as opacity.
void PackColor(const glm::vec4& c, uint8_t out[4], uint8_t alpha) {
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<uint8_t>(std::lround(std::clamp(c[i], 0.0f, 1.0f) * 255.0f));
    out[3] = alpha;
}

}  // namespace

StaticBatches::~StaticBatches() {
    for (StaticBatch& b : batches_)
        GpuCache::Free(b.mesh);
}

void StaticBatches::Update(const Scene& scene, RenderStats& stats) {
    uint64_t sig = 1469598103934665603ull;
    // FNV-style mixing depends on order, so the same filters visited in a different order also
    // give a new signature and a rebuild.
    auto mix = [&](uint64_t v) { sig = (sig ^ v) * 1099511628211ull; };
    for (const MeshFilter* f : MeshFilter::All(scene)) {
        if (!f->isStatic || Hidden(*f)) continue;
        const Material* mat = MaterialOf(*f);
        mix(reinterpret_cast<uintptr_t>(f));
        mix(f->transform().version());
        mix(reinterpret_cast<uintptr_t>(mat ? mat->mainTexture.get() : nullptr));
        if (mat) {
            uint32_t bits[4];
            // Hashes the exact bits of the colour, so even the smallest tint change counts; the
            // tint is baked into the vertices below.
            std::memcpy(bits, &mat->color, sizeof bits);
            for (uint32_t b : bits)
                mix(b);
        }
        mix(reinterpret_cast<uintptr_t>(f->model.get()) ^ (f->model ? f->model->version : 0));
        mix(uint64_t(f->sceneObject().layer) * 2 + (f->castShadows ? 1 : 0));
    }
    // The usual frame ends here, with the uploaded meshes kept as they are.
    if (sig == signature_) return;
    signature_ = sig;
    ++stats.staticRebuilds;
    for (StaticBatch& b : batches_)
        GpuCache::Free(b.mesh);
    batches_.clear();
    struct Pending {
        const Texture* tex;
        int layer;
        bool shadow;
        glm::ivec2 cell;
        std::vector<ModelVertex> v;
        std::vector<uint32_t> i;
    };
    std::vector<Pending> pending;
    std::vector<ModelVertex> local;
    std::vector<uint32_t> localIdx;
    for (const MeshFilter* f : MeshFilter::All(scene)) {
        if (!f->isStatic || Hidden(*f)) continue;
        const Material* mat = MaterialOf(*f);
        const Texture* tex = mat ? mat->mainTexture.get() : nullptr;
        const glm::vec4 tint = mat ? mat->color.vec() : glm::vec4(1.0f);
        local.clear();
        localIdx.clear();
        if (f->model) {
            // With a part named, only the part at the found index is taken; an empty name takes
            // them all.
            const int part = f->part.empty() ? -1 : f->model->FindPart(f->part);
            for (size_t i = 0; i < f->model->parts.size(); ++i) {
                if (!f->part.empty() && int(i) != part) continue;
                const ModelPart& p = f->model->parts[i];
                // A part's indices count from its own first vertex. If the first part has 24
                // vertices, index 0 of the second becomes 24.
                const uint32_t base = uint32_t(local.size());
                local.insert(local.end(), p.vertices.begin(), p.vertices.end());
                for (uint32_t x : p.indices)
                    localIdx.push_back(base + x);
            }
        } else if (f->mesh) {
            MeshVertices(*f->mesh, local, localIdx);
        }
        if (local.empty()) continue;
        const int layer = f->sceneObject().layer;
        const glm::mat4& m = f->transform().localToWorldMatrix();
        // The filter's origin picks the cell, so a large object lies wholly in one cell even when
        // it reaches into others. Floor keeps cells even across zero: x = -3 gives cell -1 and x =
        // 3 gives cell 0, where truncation would put both in 0.
        const glm::ivec2 cell = glm::ivec2(glm::floor(glm::vec2(m[3].x, m[3].z) / kStaticCell));
        auto it = std::find_if(pending.begin(), pending.end(), [&](const Pending& p) {
            return p.tex == tex && p.layer == layer && p.shadow == f->castShadows && p.cell == cell;
        });
        if (it == pending.end()) {
            pending.push_back({tex, layer, f->castShadows, cell, {}, {}});
            // The push may reallocate the vector, so the iterator is taken afresh.
            it = pending.end() - 1;
        }
        // The inverse transpose keeps normals perpendicular to their faces under non-uniform
        // scale. Batches hold world-space vertices, so this is done once here.
        const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(m)));
        const uint32_t base = uint32_t(it->v.size());
        for (ModelVertex x : local) {
            x.position = glm::vec3(m * glm::vec4(x.position, 1.0f));
            x.normal = glm::normalize(nm * x.normal);
            // The material's tint is multiplied into the vertex colour, which lets filters of
            // different colours share a batch: a channel of 200 under a tint of 0.5 is stored as
            // 100.
            const glm::vec4 c(x.color[0] / 255.0f * tint.r, x.color[1] / 255.0f * tint.g,
                              x.color[2] / 255.0f * tint.b, 1.0f);
            PackColor(c, x.color, x.color[3]);
            it->v.push_back(x);
        }
        for (uint32_t x : localIdx)
            it->i.push_back(base + x);
    }
    // Shadow casters first and the ground (floor, rugs: no shadows) last, so the depth test spares most of
    // the floor's pixels the lighting that objects standing on it would overwrite.
    std::stable_sort(pending.begin(), pending.end(),
                     [](const Pending& a, const Pending& b) { return a.shadow > b.shadow; });
    for (Pending& p : pending) {
        StaticBatch b;
        GpuCache::Upload(b.mesh, p.v, p.i);
        // A raw pointer copied from the material; the batch does not own the texture.
        b.texture = p.tex;
        b.layer = p.layer;
        b.shadow = p.shadow;
        batches_.push_back(std::move(b));
    }
}

}  // namespace cattery
