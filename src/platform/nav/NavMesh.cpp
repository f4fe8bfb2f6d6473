/*
 * Keeps a tiled Detour mesh in step with the scene's fixed colliders and answers queued path
 * requests over it. A whole build gathers the colliders, lists the tiles they touch, builds those
 * as a batch and inserts them; smaller changes mark tiles, which later stages rebuild one by one.
 * Both ways end in ApplyTile, which keeps the polygon count that decides whether the mesh counts
 * as built. The stage updates the mesh before it answers seekers, so their paths already see the
 * tiles rebuilt in that stage.
 */
#include "platform/nav/NavMesh.h"

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/nav/NavTileCache.h"
#include "platform/nav/NavTiles.h"
#include "platform/nav/Seeker.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"

namespace cattery {
namespace {

// Its address is what matters, not its value: it is the key under which the scene holds this
// stage.
constexpr char kStageKey = 0;
constexpr int kMaxPolys = 512;
// Detour packs salt, tile and polygon into a 32-bit ref; it wants at least 10 bits of salt.
constexpr int kMaxTiles = 1024;
// 1024 tiles take 10 bits and 4096 polygons take 12, which leaves 32 - 22 = 10 bits for the salt.
constexpr int kMaxPolysPerTile = 4096;

}  // namespace

NavMesh* NavMesh::Find(const Scene& scene) {
    return static_cast<NavMesh*>(scene.FindStage(&kStageKey));
}

NavMesh& NavMesh::Of(Scene& scene) {
    if (NavMesh* m = Find(scene)) return *m;
    return static_cast<NavMesh&>(scene.AddStage(&kStageKey, std::make_unique<NavMesh>(scene)));
}

namespace {
// A function-local static is made on first use, so the file can be set at any point of start-up.
std::filesystem::path& TileCacheFile() {
    static std::filesystem::path file;
    return file;
}
}  // namespace

void NavMesh::SetTileCacheFile(const std::filesystem::path& file) {
    TileCacheFile() = file;
}

namespace {
int& BuildThreadsAsked() {
    static int threads = 0;
    return threads;
}
}  // namespace

void NavMesh::SetBuildThreads(int threads) {
    BuildThreadsAsked() = threads;
}

NavMesh::NavMesh(Scene& scene)
    : scene_(&scene),
      mesh_(nullptr, dtFreeNavMesh),
      query_(nullptr, dtFreeNavMeshQuery),
      input_(std::make_unique<nav_detail::NavInput>()),
      scratch_(std::make_unique<nav_detail::TileScratch>()) {
    if (!TileCacheFile().empty()) cache_ = std::make_unique<nav_detail::NavTileCache>(TileCacheFile());
    // The seekers' answers go through answer_: room for the longest path, so that none allocates.
    answer_.vectorPath.reserve(kMaxPolys);
}

NavMesh::~NavMesh() = default;

bool NavMesh::MakeMesh() {
    const float tw = nav_detail::TileWidth(settings);
    if (mesh_ && tw == meshTileWidth_) {
        // Same grid: empty it in place, so that whoever holds the mesh and query keeps them.
        for (int i = 0; i < mesh_->getMaxTiles(); ++i) {
            // The cast selects the const overload of getTile, the one Detour makes public.
            const dtMeshTile* t = static_cast<const dtNavMesh&>(*mesh_).getTile(i);
            if (t && t->header) mesh_->removeTile(mesh_->getTileRef(t), nullptr, nullptr);
        }
        return true;
    }
    // The query points into the mesh, so it goes first.
    query_.reset();
    mesh_.reset();
    dtNavMeshParams p{};
    p.orig[0] = p.orig[1] = p.orig[2] = 0.0f;
    p.tileWidth = p.tileHeight = tw;
    p.maxTiles = kMaxTiles;
    p.maxPolys = kMaxPolysPerTile;
    // Both parts are made in locals and moved into the members once both have succeeded. After a
    // failure mesh_ and query_ stay null, which makes BuildMarkedTiles do nothing.
    std::unique_ptr<dtNavMesh, void (*)(dtNavMesh*)> mesh(dtAllocNavMesh(), dtFreeNavMesh);
    std::unique_ptr<dtNavMeshQuery, void (*)(dtNavMeshQuery*)> query(dtAllocNavMeshQuery(),
                                                                     dtFreeNavMeshQuery);
    if (!mesh || dtStatusFailed(mesh->init(&p)) || !query || dtStatusFailed(query->init(mesh.get(), 2048))) {
        Log::Error("navmesh of scene '{}': Detour could not make a mesh of {} m tiles", scene_->name, tw);
        return false;
    }
    mesh_ = std::move(mesh);
    query_ = std::move(query);
    meshTileWidth_ = tw;
    return true;
}

// Empties the physics world's list of changes either way. With keep false they are thrown away,
// because the whole build that follows reads the geometry as it is now and would otherwise be
// repeated tile by tile.
void NavMesh::TakePhysicsChanges(bool keep) {
    PhysicsWorld* physics = PhysicsWorld::Find(*scene_);
    if (!physics) return;
    changes_.clear();
    physics->TakeStaticChanges(changes_);
    if (keep)
        for (const PhysicsWorld::StaticChange& c : changes_)
            MarkArea(c.min, c.max);
    changes_.clear();
}

void NavMesh::MarkArea(const glm::vec3& min, const glm::vec3& max) {
    // The gathered colliders are now out of date. They are gathered again by the next build, once,
    // however many areas are marked before it.
    inputStale_ = true;
    if (dirty_) return;
    const nav_detail::TileRange r = nav_detail::TilesTouching(settings, min, max);
    // A box wider than the mesh can hold (or not finite) is cheaper rebuilt whole, which only visits the
    // tiles that have geometry.
    if (!(r.x1 - r.x0 < kMaxTiles && r.z1 - r.z0 < kMaxTiles) ||
        static_cast<int64_t>(r.x1 - r.x0 + 1) * (r.z1 - r.z0 + 1) > kMaxTiles) {
        // A box of 40 by 30 tiles, for example, comes to 1200, above the 1024 allowed, and ends up
        // here. Single marks are pointless from then on, since the whole build covers them.
        dirty_ = true;
        pendingTiles_.clear();
        return;
    }
    // The search keeps each tile in the list once, at the place of its first marking, so a tile
    // marked every frame does not keep moving to the back.
    for (int z = r.z0; z <= r.z1; ++z)
        for (int x = r.x0; x <= r.x1; ++x)
            if (std::find(pendingTiles_.begin(), pendingTiles_.end(), TileKey{x, z}) == pendingTiles_.end())
                pendingTiles_.push_back({x, z});
}

bool NavMesh::EnsureBuilt() {
    if (!dirty_) return built();
    // Cleared before the work, so a failed build is not tried again at every stage; it takes
    // another MarkDirty or an oversized MarkArea.
    dirty_ = false;
    ++builds_;
    // Raised before the outcome is known, because MakeMesh drops the old tiles even when nothing
    // new can be built.
    ++revision_;
    pendingTiles_.clear();
    // MakeMesh empties the mesh without going through ApplyTile, so the count has to be reset
    // here.
    polys_ = 0;
    // Everything up to now is in this build.
    TakePhysicsChanges(false);
    if (!MakeMesh()) return false;

    nav_detail::Gather(*scene_, settings.floorMaxThickness, *input_);
    inputStale_ = false;
    if (input_->boxes.empty()) {
        Log::Warning("navmesh of scene '{}': no solid colliders to walk on", scene_->name);
        return false;
    }
    // The tiles some box reaches, each once, in a fixed order.
    std::vector<TileKey> tiles;
    for (const nav_detail::NavBox& b : input_->boxes) {
        const nav_detail::TileRange r = nav_detail::TilesTouching(settings, b.min, b.max);
        if (static_cast<int64_t>(r.x1 - r.x0 + 1) * (r.z1 - r.z0 + 1) > kMaxTiles) {
            Log::Error(
                "navmesh of scene '{}': a collider spans more than {} tiles (x {} to {}, z {} to {}); "
                "only the tiles other colliders reach are built",
                scene_->name, kMaxTiles, b.min.x, b.max.x, b.min.z, b.max.z);
            continue;
        }
        for (int z = r.z0; z <= r.z1; ++z)
            for (int x = r.x0; x <= r.x1; ++x)
                tiles.push_back({x, z});
    }
    // Sorting by z, then x puts equal tiles side by side, which std::unique needs, and makes the
    // order independent of the order the colliders came in.
    std::sort(tiles.begin(), tiles.end(),
              [](TileKey a, TileKey b) { return a.z < b.z || (a.z == b.z && a.x < b.x); });
    tiles.erase(std::unique(tiles.begin(), tiles.end()), tiles.end());
    std::vector<nav_detail::TileJob> jobs(tiles.size());
    for (size_t i = 0; i < tiles.size(); ++i) {
        jobs[i].tx = tiles[i].x;
        jobs[i].tz = tiles[i].z;
    }
    nav_detail::BuildTiles(*input_, settings, jobs, *scratch_, cache_.get(),
                           nav_detail::BuildThreads(BuildThreadsAsked()));
    // The results go into the mesh here, one at a time and in job order, so the layout of the mesh
    // does not depend on which build thread finished first.
    for (const nav_detail::TileJob& j : jobs)
        ApplyTile(j.tx, j.tz, j.result, j.data, j.size, j.polys, j.failedStep);
    if (cache_) cache_->Save();
    if (polys_ == 0) {
        Log::Warning("navmesh of scene '{}': nothing walkable", scene_->name);
        return false;
    }
    return true;
}

// Uses input_ as it stands, so the caller must have gathered it again after the last change, as
// BuildMarkedTiles does.
bool NavMesh::RebuildTile(int tx, int tz) {
    unsigned char* data = nullptr;
    int size = 0, polys = 0;
    const char* step = "";
    const nav_detail::TileBuild result = nav_detail::BuildTile(*input_, settings, tx, tz, *scratch_, &data,
                                                               &size, &polys, &step, cache_.get());
    return ApplyTile(tx, tz, result, data, size, polys, step);
}

// The old tile comes out before the new one goes in, because Detour refuses a tile where one
// already stands. A result that is neither Failed nor Built just leaves the place empty. Replacing
// a tile of 12 polygons with one of 9 takes polys_ from 100 to 88 and then to 97.
bool NavMesh::ApplyTile(int tx, int tz, nav_detail::TileBuild result, unsigned char* data, int size,
                        int polys, const char* step) {
    if (result == nav_detail::TileBuild::Failed)
        Log::Error(
            "navmesh of scene '{}': Recast failed at {} in tile ({}, {}); the tile keeps its old polygons",
            scene_->name, step, tx, tz);
    if (result == nav_detail::TileBuild::Failed) return false;
    bool changed = false;
    if (const dtMeshTile* old = static_cast<const dtNavMesh&>(*mesh_).getTileAt(tx, tz, 0)) {
        // Read before removeTile, which clears the tile's header.
        polys_ -= old->header->polyCount;
        mesh_->removeTile(mesh_->getTileRef(old), nullptr, nullptr);
        changed = true;
    }
    if (result == nav_detail::TileBuild::Built) {
        // With DT_TILE_FREE_DATA Detour owns the buffer once the tile is added and frees it with
        // the tile. A refused buffer is still ours, hence the dtFree.
        if (dtStatusFailed(mesh_->addTile(data, size, DT_TILE_FREE_DATA, 0, nullptr))) {
            dtFree(data);
            Log::Error("navmesh of scene '{}': Detour refused tile ({}, {}) of {} polygons", scene_->name, tx,
                       tz, polys);
        } else {
            polys_ += polys;
            changed = true;
        }
    }
    if (changed) ++revision_;
    return changed;
}

int NavMesh::BuildMarkedTiles(int count) {
    if (!mesh_ || pendingTiles_.empty()) return 0;
    if (inputStale_) {
        nav_detail::Gather(*scene_, settings.floorMaxThickness, *input_);
        inputStale_ = false;
    }
    const int n = std::min(count, static_cast<int>(pendingTiles_.size()));
    for (int i = 0; i < n; ++i)
        RebuildTile(pendingTiles_[static_cast<size_t>(i)].x, pendingTiles_[static_cast<size_t>(i)].z);
    // The tiles leave the list whether or not their build worked, so one that failed waits until
    // its area is marked again.
    pendingTiles_.erase(pendingTiles_.begin(), pendingTiles_.begin() + n);
    tileRebuilds_ += n;
    return n;
}

int NavMesh::tilesFromCache() const {
    return cache_ ? cache_->hits() : 0;
}

int NavMesh::tileCount() const {
    if (!mesh_) return 0;
    const dtNavMesh& m = *mesh_;
    int n = 0;
    for (int i = 0; i < m.getMaxTiles(); ++i)
        if (const dtMeshTile* t = m.getTile(i); t && t->header) ++n;
    return n;
}

bool NavMesh::Ready() {
    // Only the first use builds on the spot. Later queries take the mesh as it is, even when it is
    // dirty, and leave the rebuild to the stage.
    return builds_ == 0 ? EnsureBuilt() : built();
}

bool NavMesh::NearestPoint(const glm::vec3& p, glm::vec3& out) {
    if (!Ready()) return false;
    dtQueryFilter filter;
    dtPolyRef ref = 0;
    float nearest[3];
    // Detour reports success with a zero ref when no polygon lies within the extents, so the ref
    // needs its own check.
    if (dtStatusFailed(query_->findNearestPoly(&p.x, &settings.searchExtents.x, &filter, &ref, nearest)) ||
        ref == 0)
        return false;
    out = glm::vec3(nearest[0], nearest[1], nearest[2]);
    return true;
}

// Finds a corridor of polygons first, then the corners of the shortest line through it. The result
// is set to an error at the top and cleared at the very end, so every early return leaves a valid
// failure with no corners.
void NavMesh::ComputePath(const glm::vec3& start, const glm::vec3& end, NavPath& out) {
    out.vectorPath.clear();
    out.startPoint = start;
    out.length = 0.0f;
    out.error = true;
    out.partial = false;
    if (!Ready()) return;

    dtQueryFilter filter;
    const float* ext = &settings.searchExtents.x;
    dtPolyRef startRef = 0, endRef = 0;
    float s[3], e[3];
    if (dtStatusFailed(query_->findNearestPoly(&start.x, ext, &filter, &startRef, s)) || !startRef) return;
    if (dtStatusFailed(query_->findNearestPoly(&end.x, ext, &filter, &endRef, e)) || !endRef) return;
    out.startPoint = glm::vec3(s[0], s[1], s[2]);

    dtPolyRef polys[kMaxPolys];
    int npolys = 0;
    const dtStatus st = query_->findPath(startRef, endRef, s, e, &filter, polys, &npolys, kMaxPolys);
    if (dtStatusFailed(st) || npolys == 0) return;
    float target[3] = {e[0], e[1], e[2]};
    if (polys[npolys - 1] != endRef) {
        out.partial = true;
        // Head for the point of the last reachable polygon nearest the wanted end.
        query_->closestPointOnPoly(polys[npolys - 1], e, target, nullptr);
    } else if (dtStatusDetail(st, DT_PARTIAL_RESULT)) {
        out.partial = true;
    }

    float corners[kMaxPolys * 3];
    int ncorners = 0;
    if (dtStatusFailed(query_->findStraightPath(s, target, polys, npolys, corners, nullptr, nullptr,
                                                &ncorners, kMaxPolys)) ||
        ncorners == 0)
        return;
    out.vectorPath.reserve(static_cast<size_t>(ncorners));
    // The corners are packed as x, y, z, so corner 2 sits at indexes 6 to 8.
    for (int i = 0; i < ncorners; ++i) {
        out.vectorPath.emplace_back(corners[i * 3], corners[i * 3 + 1], corners[i * 3 + 2]);
        if (i > 0) out.length += glm::distance(out.vectorPath[i - 1], out.vectorPath[i]);
    }
    out.error = false;
}

// The frame number lets the stage hold the request back until a later frame; the ticket lets it
// recognise a request the seeker has stopped waiting for.
void NavMesh::Enqueue(Seeker& s, uint32_t ticket) {
    queue_.push_back({Ref<Seeker>(s), ticket, static_cast<int64_t>(Time::frameCount())});
}

void NavMesh::RunStage() {
    const auto t0 = std::chrono::steady_clock::now();
    // The destructor writes the time on each way out, including the early return for an empty
    // queue.
    struct Timer {
        std::chrono::steady_clock::time_point t0;
        double* out;
        ~Timer() { *out = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(); }
    } timer{t0, &lastStageSeconds_};
    if (dirty_) {
        EnsureBuilt();
    } else {
        TakePhysicsChanges(true);
        // At least one tile a frame, so that a setting of 0 or less cannot leave marked tiles
        // waiting for good.
        BuildMarkedTiles(std::max(settings.tilesPerFrame, 1));
    }
    if (queue_.empty()) return;
    const int64_t now = static_cast<int64_t>(Time::frameCount());
    // Requests made by the callbacks below land in queue_ and wait for a later frame, after the ones
    // left waiting here.
    draining_.clear();
    std::swap(draining_, queue_);
    kept_.clear();
    int answered = 0;
    for (size_t i = 0; i < draining_.size(); ++i) {
        const Request r = draining_[i];
        Seeker* s = r.seeker.get();
        // Dropped requests do not count towards the frame's limit.
        if (!s || s->destroying() || s->sceneObject().destroying() || !s->Waits(r.ticket)) continue;
        // With a limit of 32 and 40 requests ready, the first 32 are answered and the other 8 are
        // kept in their order.
        if (r.frame >= now || answered >= settings.pathsPerFrame || !s->isActiveAndEnabled()) {
            kept_.push_back(r);
            continue;
        }
        ++answered;
        s->Answer(*this, r.ticket);
    }
    kept_.insert(kept_.end(), queue_.begin(), queue_.end());
    // Swapping the vectors instead of copying them lets their storage be reused from frame to
    // frame.
    std::swap(queue_, kept_);
}

void NavMesh::Shutdown() {
    // Tiles rebuilt in play (after unlocks) are the next start's tiles.
    if (cache_) cache_->Save();
    // Requests still waiting are dropped without an answer.
    queue_.clear();
    draining_.clear();
    kept_.clear();
}

}  // namespace cattery
