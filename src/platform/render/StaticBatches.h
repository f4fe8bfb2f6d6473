#pragma once
// The static filters merged, in world space, into one mesh per texture, layer, shadow casting and floor
// cell: a pass draws each as one call, and skips the cells it cannot see. Rebuilt whenever any of them
// changed since the last frame.
#include <cstdint>
#include <vector>

#include "platform/render/GpuCache.h"

namespace cattery {

class Scene;
class Texture;
struct RenderStats;

struct StaticBatch {
    GpuMesh mesh;
    const Texture* texture = nullptr;
    int layer = 0;
    bool shadow = true;
};

class StaticBatches {
public:
    StaticBatches() = default;
    ~StaticBatches();
    StaticBatches(const StaticBatches&) = delete;
    StaticBatches& operator=(const StaticBatches&) = delete;

    void Update(const Scene& scene, RenderStats& stats);

    // Shadow casters first, the ground last.
    const std::vector<StaticBatch>& batches() const { return batches_; }
    // Changes whenever the batches are rebuilt.
    uint64_t signature() const { return signature_; }

private:
    std::vector<StaticBatch> batches_;
    uint64_t signature_ = 0;
};

}  // namespace cattery
