#pragma once
// The navigation mesh of one scene, on Recast/Detour, and the queue its Seekers' path requests wait in.
//
// The mesh is a grid of square tiles (settings.tileCells cells a side) built from the scene's fixed solid
// colliders (see NavTiles.h for what counts). The first use builds every tile at once. After that the
// physics world reports where fixed geometry came, went or moved (PhysicsWorld::TakeStaticChanges), the
// stage marks the tiles those boxes touch, and rebuilds settings.tilesPerFrame of them each frame, in the
// order they were marked, swapping each into the Detour mesh in place. Queries in between use the mesh as
// it is; the dtNavMesh and dtNavMeshQuery stay the same objects. MarkDirty rebuilds everything at the next
// stage instead (tools and tests).
//
// Path requests are answered in the stage of a later frame than the one they were made in, never inside
// the request, at most settings.pathsPerFrame a frame in the order they came; the rest wait for the next
// frame. A request whose Seeker was destroyed (or is being destroyed) is dropped unanswered; one whose
// Seeker is switched off (disabled, or its object inactive) keeps its place and is answered once it is on.
#include <cstdint>
#include <filesystem>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/FrameStage.h"

class dtNavMesh;
class dtNavMeshQuery;

namespace cattery {

class Scene;
class Seeker;
namespace nav_detail {
struct NavInput;
struct TileScratch;
class NavTileCache;
enum class TileBuild : int;
}  // namespace nav_detail

struct NavPath {
    std::vector<glm::vec3> vectorPath;  // the corners, from the start point to the end point
    glm::vec3 startPoint{0.0f};         // the start, snapped onto the mesh
    float length = 0.0f;                // along vectorPath
    // No path at all: start or end has no mesh near it, or the mesh is empty. vectorPath is empty.
    bool error = false;
    // The end cannot be reached; vectorPath leads to the reachable point nearest to it.
    bool partial = false;
};

struct NavSettings {
    float agentRadius = 0.35f;
    float agentHeight = 1.8f;
    float maxClimb = 0.3f;
    float maxSlopeDegrees = 45.0f;
    float cellSize = 0.35f / 3.0f;
    float cellHeight = 0.35f / 6.0f;
    // Colliders thicker than this (world-space height) are obstacles only: nobody walks on their tops.
    float floorMaxThickness = 0.5f;
    // How far from the mesh a query point may lie and still be snapped onto it.
    glm::vec3 searchExtents{2.0f, 4.0f, 2.0f};
    // Cells along a tile's side. Changing it takes a MarkDirty.
    int tileCells = 32;
    // Tiles rebuilt at one frame's stage after a change: bounds the frame's cost by count, not by time.
    // One a frame: a tile of the shop costs about 0.5-0.9 ms here, and a growing bed or room marks its
    // tiles again every frame of its pop-in, so more a frame mostly rebuilds the same tiles again.
    int tilesPerFrame = 1;
    // Path requests answered at one frame's stage.
    int pathsPerFrame = 32;
};

class NavMesh final : public FrameStage {
public:
    // The scene's navmesh, made and handed to the scene on first use.
    static NavMesh& Of(Scene& scene);
    static NavMesh* Find(const Scene& scene);

    explicit NavMesh(Scene& scene);
    ~NavMesh() override;

    // Navmeshes made after this keep their tiles in `file` between runs (NavTileCache.h): a start then
    // builds only the tiles whose input changed. Empty (the default) keeps no file.
    static void SetTileCacheFile(const std::filesystem::path& file);
    // Threads a whole build (the first, or after MarkDirty) builds its tiles on; 0 (the default): the
    // cores the process may run on, at most 4. The mesh is the same to the byte whatever the count; the
    // tiles rebuilt a few a frame after a change are built on the main thread.
    static void SetBuildThreads(int threads);
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    NavSettings settings;

    // Everything is rebuilt at the next frame stage.
    void MarkDirty() { dirty_ = true; }
    // Fixed geometry changed inside this world box: the tiles it touches are rebuilt from the next stage
    // on. The physics world's changes come here by themselves.
    void MarkArea(const glm::vec3& min, const glm::vec3& max);
    // Builds every tile now if the mesh was never built or is dirty. False (and a log line) when the
    // scene has nothing walkable or Recast fails; queries then report errors.
    bool EnsureBuilt();
    // Builds up to `count` of the marked tiles now, as the stage does; returns how many it built.
    int BuildMarkedTiles(int count);
    bool built() const { return polys_ > 0; }
    int polygonCount() const { return polys_; }
    // Whole builds (the first, and one per MarkDirty).
    int buildCount() const { return builds_; }
    // Tiles built one by one after changes, since the mesh was made.
    int tileRebuildCount() const { return tileRebuilds_; }
    // Marked tiles waiting for their rebuild.
    size_t pendingTiles() const { return pendingTiles_.size(); }
    // Tiles with polygons in the mesh.
    int tileCount() const;
    // Tiles taken from the tile cache file instead of built, since the mesh was made.
    int tilesFromCache() const;
    // Wall-clock length of the last stage run (tiles and paths), for benchmarks and the debug overlay;
    // nothing is decided by it.
    double lastStageSeconds() const { return lastStageSeconds_; }

    // The nearest point on the mesh within the search extents of p; false when there is none.
    bool NearestPoint(const glm::vec3& p, glm::vec3& out);
    // The path from start to end, computed now (Seekers go through the queue instead).
    void ComputePath(const glm::vec3& start, const glm::vec3& end, NavPath& out);

    // The Detour mesh and a query over it, for the avoidance simulation (walls, staying on the mesh);
    // null while nothing walkable is built. revision() rises whenever the mesh's polygons change, so
    // anything cached from the mesh (wall segments, polygon refs) is refreshed when it moves on.
    // Both stay the same objects while tiles change under them.
    dtNavMesh* detourMesh() { return Ready() ? mesh_.get() : nullptr; }
    dtNavMeshQuery* detourQuery() { return Ready() ? query_.get() : nullptr; }
    uint32_t revision() const { return revision_; }

    // Seeker's side of the queue.
    void Enqueue(Seeker& s, uint32_t ticket);
    size_t queued() const { return queue_.size(); }

    void RunStage() override;
    void Shutdown() override;

private:
    bool Ready();
    bool MakeMesh();
    void TakePhysicsChanges(bool keep);
    // Rebuilds tile (tx, tz) from input_ and swaps it in; true when the mesh changed.
    bool RebuildTile(int tx, int tz);
    // Swaps in what a build of tile (tx, tz) made (taking `data`); true when the mesh changed.
    bool ApplyTile(int tx, int tz, nav_detail::TileBuild result, unsigned char* data, int size, int polys,
                   const char* step);

    struct Request {
        Ref<Seeker> seeker;
        uint32_t ticket;
        int64_t frame;  // made in this frame: answered from the next one
    };

    struct TileKey {
        int x, z;
        bool operator==(const TileKey&) const = default;
    };

    Scene* scene_;
    std::unique_ptr<dtNavMesh, void (*)(dtNavMesh*)> mesh_;
    std::unique_ptr<dtNavMeshQuery, void (*)(dtNavMeshQuery*)> query_;
    float meshTileWidth_ = 0.0f;
    bool dirty_ = true;
    int polys_ = 0;
    int builds_ = 0;
    int tileRebuilds_ = 0;
    uint32_t revision_ = 0;
    double lastStageSeconds_ = 0.0;
    // The scene's fixed geometry as last gathered; stale once an area is marked after it.
    std::unique_ptr<nav_detail::NavInput> input_;
    bool inputStale_ = true;
    std::unique_ptr<nav_detail::TileScratch> scratch_;
    std::unique_ptr<nav_detail::NavTileCache> cache_;  // null without a cache file
    std::vector<TileKey> pendingTiles_;                // in the order marked, each once
    std::vector<PhysicsWorld::StaticChange> changes_;
    std::vector<Request> queue_;
    std::vector<Request> draining_;
    std::vector<Request> kept_;
    // Seeker answers are computed here and handed to the callbacks from here: the corners keep their
    // room from one answer to the next, and the path outlives a callback that destroys its Seeker.
    friend class Seeker;
    NavPath answer_;
};

}  // namespace cattery
