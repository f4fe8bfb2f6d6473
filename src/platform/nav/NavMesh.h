#pragma once
// The navigation mesh of one scene, on Recast/Detour, and the queue its Seekers' path requests wait in.
//
// Input: every active solid collider that does not move by simulation (static, or under a kinematic
// rigid body); triggers are skipped. The flat tops of colliders no thicker than floorMaxThickness are the
// walkable floor; every collider is solid. Spheres and capsules go in as their bounding boxes.
//
// The mesh is one tile, built on first use and rebuilt whole at the next frame stage after MarkDirty
// (before that stage answers the queued paths); queries in between use the mesh as it was. A rebuild of
// the shop costs milliseconds on the main thread (bench_nav).
//
// Path requests are answered in the stage of a later frame than the one they were made in, never inside
// the request; a request whose Seeker was destroyed (or is being destroyed) is dropped unanswered.
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/scene/FrameStage.h"

class dtNavMesh;
class dtNavMeshQuery;

namespace cattery {

class Scene;
class Seeker;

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
};

class NavMesh final : public FrameStage {
public:
    // The scene's navmesh, made and handed to the scene on first use.
    static NavMesh& Of(Scene& scene);
    static NavMesh* Find(const Scene& scene);

    explicit NavMesh(Scene& scene);
    ~NavMesh() override;
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    NavSettings settings;

    // Obstacles changed: the mesh is rebuilt at the next frame stage.
    void MarkDirty() { dirty_ = true; }
    // Builds the mesh now if it was never built or is dirty. False (and a log line) when the scene has
    // nothing walkable or Recast fails; queries then report errors.
    bool EnsureBuilt();
    bool built() const { return query_ != nullptr; }
    int polygonCount() const { return polys_; }
    int buildCount() const { return builds_; }

    // The nearest point on the mesh within the search extents of p; false when there is none.
    bool NearestPoint(const glm::vec3& p, glm::vec3& out);
    // The path from start to end, computed now (Seekers go through the queue instead).
    void ComputePath(const glm::vec3& start, const glm::vec3& end, NavPath& out);

    // The Detour mesh and a query over it, for the avoidance simulation (walls, staying on the mesh);
    // null while nothing walkable is built. revision() rises whenever the mesh's polygons change, so
    // anything cached from the mesh (wall segments, polygon refs) is refreshed when it moves on.
    dtNavMesh* detourMesh() { return Ready() ? mesh_.get() : nullptr; }
    dtNavMeshQuery* detourQuery() { return Ready() ? query_.get() : nullptr; }
    uint32_t revision() const { return static_cast<uint32_t>(builds_); }

    // Seeker's side of the queue.
    void Enqueue(Seeker& s, uint32_t ticket);
    size_t queued() const { return queue_.size(); }

    void RunStage() override;
    void Shutdown() override;

private:
    bool Ready();

    struct Request {
        Ref<Seeker> seeker;
        uint32_t ticket;
        int64_t frame;  // made in this frame: answered from the next one
    };

    Scene* scene_;
    std::unique_ptr<dtNavMesh, void (*)(dtNavMesh*)> mesh_;
    std::unique_ptr<dtNavMeshQuery, void (*)(dtNavMeshQuery*)> query_;
    bool dirty_ = true;
    int polys_ = 0;
    int builds_ = 0;
    std::vector<Request> queue_;
    std::vector<Request> draining_;
};

}  // namespace cattery
