/*
 * Turns the colliders of a scene into navmesh tiles for Detour. Gather flattens them into
 * world-space boxes, each either a floor slab or an obstacle with a footprint, and TilesTouching
 * tells which tiles a box can influence. BuildTile and BuildTiles then look each tile up by a key
 * made of its inputs, run the Recast steps in BuildTileFromInput for those not found, and store
 * the outcome. Threads share the input and settings read-only and have a scratch each, while the
 * cache is touched by the calling thread alone. Tile bytes come from Detour's allocator and belong
 * to the caller.
 */
#include "platform/nav/NavTiles.h"

#include <recastnavigation/DetourAlloc.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/Recast.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

#include "platform/nav/NavMesh.h"
#include "platform/nav/NavTileCache.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Scene.h"

namespace cattery::nav_detail {
namespace {

constexpr unsigned short kWalkFlag = 1;

// The convex hull of points in the x-z plane (monotone chain), counter-clockwise as Recast wants it.
std::vector<float> HullXZ(std::vector<glm::vec2> p) {
    // Needs at least one point, since p.size() - 1 below would wrap on none. Sorting by x, then z,
    // lets one pass forward build one side of the hull and one pass back the other.
    std::sort(p.begin(), p.end(),
              [](glm::vec2 a, glm::vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    auto cross = [](glm::vec2 o, glm::vec2 a, glm::vec2 b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    std::vector<glm::vec2> h(p.size() * 2);
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        // Zero counts as a wrong turn, which drops repeated and collinear points. An upright box
        // projects its 8 corners onto 4 places, two on each, and comes out as 4 points, or 12
        // floats.
        while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0)
            --k;
        h[k++] = p[i];
    }
    // t keeps the way back from popping points of the first side.
    for (size_t i = p.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && cross(h[k - 2], h[k - 1], p[i]) <= 0)
            --k;
        h[k++] = p[i];
    }
    // The way back ends on the starting point again, so the last one is cut off.
    h.resize(k > 1 ? k - 1 : k);
    std::vector<float> out;
    for (glm::vec2 v : h)
        out.insert(out.end(), {v.x, 0.0f, v.y});
    return out;
}

void AddBox(NavInput& in, const glm::mat4& m, const glm::vec3& c, const glm::vec3& half, float floorMax) {
    NavBox& b = in.boxes.emplace_back();
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the signs: bit 0 is x, bit 1 is y, bit 2 is z. Corner 5 (binary
        // 101) is thus +x, -y, +z. The face table and the mirror test in AddTriangles count on
        // this numbering.
        const glm::vec3 l = c + half * glm::vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
        b.corners[i] = glm::vec3(m * glm::vec4(l, 1.0f));
    }
    b.min = b.max = b.corners[0];
    for (const glm::vec3& v : b.corners) {
        b.min = glm::min(b.min, v);
        b.max = glm::max(b.max, v);
    }
    // Only floor-like slabs are walked on; the top of a wall or the counter is solid but never a floor,
    // or nearest-point queries could snap onto it.
    b.floor = b.max.y - b.min.y <= floorMax;
    // The thickness is measured in world space, after rotation. A slab 4 long and 0.1 thick,
    // tilted by 30 degrees, spans about 2.09 in height, so with a floorMax of 0.3 it becomes an
    // obstacle. Floors keep an empty hull.
    if (!b.floor) {
        std::vector<glm::vec2> foot;
        for (const glm::vec3& v : b.corners)
            foot.emplace_back(v.x, v.z);
        b.hull = HullXZ(std::move(foot));
    }
}

// A collider under a non-kinematic body is left out, as its box would stay in the mesh after the
// body has moved on. One with no body, or a kinematic one, is baked where it stands now.
bool MovesBySimulation(const Collider& c) {
    const RigidBody* body = c.sceneObject().GetComponentInParent<RigidBody>();
    return body && !body->isKinematic;
}

void GatherFrom(const Transform& t, NavInput& in, float floorMax, std::vector<Collider*>& cs) {
    const SceneObject& o = t.sceneObject();
    // Leaves out the whole subtree, whereas a disabled collider further down is skipped alone and
    // its children are still visited.
    if (!o.activeInHierarchy() || o.destroying()) return;
    cs.clear();
    o.GetComponents(cs);
    for (Collider* c : cs) {
        if (!c->enabled() || c->destroying() || c->isTrigger || MovesBySimulation(*c)) continue;
        const ColliderShape sh = c->shape();
        const glm::mat4& m = t.localToWorldMatrix();
        glm::vec3 half(0.5f);
        switch (sh.kind) {
            case ColliderShape::Box:
                half = sh.size * 0.5f;
                break;
            case ColliderShape::Sphere:
                half = glm::vec3(sh.radius);
                break;
            case ColliderShape::Capsule:
                half = glm::vec3(sh.radius);
                // The height includes the round ends, so half of it is the reach along the axis,
                // but never less than the radius. With radius 0.5, height 2 and direction 1, half
                // is (0.5, 1, 0.5).
                half[std::clamp(sh.direction, 0, 2)] = std::max(sh.radius, sh.height * 0.5f);
                break;
        }
        // Spheres and capsules become the boxes around them, so their corners block a little more
        // than the round shape does.
        if (sh.kind != ColliderShape::Box) {
            const glm::vec3 axes(glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])),
                                 glm::length(glm::vec3(m[2])));
            // A sphere of radius 0.5 under a scale of (1, 2, 1) gets k = 2 and a local half of (1,
            // 0.5, 1), which the matrix turns into 1 on each axis. The 1e-6 floor keeps an axis
            // scaled to zero from dividing by zero.
            const float k = std::max({axes.x, axes.y, axes.z});
            // The matrix scales each axis by its own factor; the shape wants the largest on all of them.
            half *= glm::vec3(k) / glm::max(axes, glm::vec3(1e-6f));
        }
        AddBox(in, m, c->center, half, floorMax);
    }
    // The recursion waits until the loop over cs is done, because each child clears and refills
    // that same vector.
    for (const Transform* child : t.children())
        GatherFrom(*child, in, floorMax, cs);
}

// Recast takes counter-clockwise triangles seen from outside as facing out (its walkable tops face +y);
// a mirrored transform flips every face, so the winding follows the orientation of the corners.
void AddTriangles(const NavBox& b, TileScratch& s) {
    static const int kFaces[12][3] = {{0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}, {0, 1, 5}, {0, 5, 4},
                                      {2, 6, 7}, {2, 7, 3}, {0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}};
    const glm::vec3 o = b.corners[0];
    // The triple product of the edges along local x, y and z is negative just when the transform
    // mirrors. Swapping the last two indices of each face then turns it outward again.
    const bool mirrored = glm::dot(glm::cross(b.corners[1] - o, b.corners[2] - o), b.corners[4] - o) < 0.0f;
    // Taken before the corners go in: the first box uses vertices 0 to 7, the second 8 to 15.
    const int base = static_cast<int>(s.verts.size() / 3);
    for (const glm::vec3& v : b.corners)
        s.verts.insert(s.verts.end(), {v.x, v.y, v.z});
    // Obstacle faces are still rasterised, as null area, so they take up headroom above the
    // floors.
    const unsigned char area = b.floor ? RC_WALKABLE_AREA : RC_NULL_AREA;
    for (const auto& f : kFaces) {
        s.areas.push_back(area);
        s.tris.insert(s.tris.end(),
                      {base + f[0], base + (mirrored ? f[2] : f[1]), base + (mirrored ? f[1] : f[2])});
    }
}

template <class T, void (*Free)(T*)>
struct Freer {
    // Free is part of the type, so the pointer carries no extra state, and each early return of
    // the build releases its Recast objects through it.
    void operator()(T* p) const { Free(p); }
};
template <class T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, Freer<T, Free>>;

}  // namespace

void Gather(const Scene& scene, float floorMaxThickness, NavInput& out) {
    // Replaces what out held. The boxes follow the order of the scene walk, and that order ends up
    // in the tile keys: the same boxes in another order miss the cache.
    out.boxes.clear();
    std::vector<Collider*> cs;
    for (const SceneObject* r : scene.roots())
        GatherFrom(r->transform(), out, floorMaxThickness, cs);
}

// The agent's radius in whole cells, rounded up, plus 3 spare cells. A radius of 0.25 with cells
// of 0.1 gives 3 + 3 = 6. The tile range, the key and the build all take their margin from here
// and must go on agreeing.
int BorderCells(const NavSettings& st) {
    return static_cast<int>(std::ceil(st.agentRadius / st.cellSize)) + 3;
}

float TileWidth(const NavSettings& st) {
    return static_cast<float>(st.tileCells) * st.cellSize;
}

TileRange TilesTouching(const NavSettings& st, const glm::vec3& min, const glm::vec3& max) {
    // A box also matters to tiles whose border it reaches. With tiles 4.8 wide and a border of
    // 0.6, a box from x 5.0 to 5.2 lies inside tile 1, but grows to 4.4 and 5.8 and so touches
    // tiles 0 and 1.
    const float grow = static_cast<float>(BorderCells(st)) * st.cellSize;
    const float tw = TileWidth(st);
    // Kept well inside int: a stray collider far away (or a NaN) must not overflow the tile index.
    auto tile = [tw](float v) {
        // floor, not a plain cast, which would put -0.1 into tile 0 instead of tile -1.
        const float t = std::floor(v / tw);
        // A NaN fails each comparison and lands on -1000000.
        return t > -1.0e6f && t < 1.0e6f ? static_cast<int>(t) : (t > 0.0f ? 1000000 : -1000000);
    };
    return {tile(min.x - grow), tile(min.z - grow), tile(max.x + grow), tile(max.z + grow)};
}

TileBuild BuildTileFromInput(const NavInput& in, const NavSettings& st, int tx, int tz, TileScratch& scratch,
                             unsigned char** data, int* size, int* polys, const char** failedStep);

namespace {

template <class T>
void Put(std::string& key, const T& v) {
    // Copies the raw bytes, so T must hold its values directly and have no padding, whose bytes
    // could differ between equal values.
    key.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// Every input the build of a tile reads, in the order it reads it (NavTileCache.h).
void TileKey(const NavSettings& st, int tx, int tz, const std::vector<const NavBox*>& picked,
             std::string& key) {
    // The fixed numbers inside BuildTileFromInput, such as the region sizes, are not in the key.
    // Changing one needs a new kMagic in NavTileCache.cpp, or tiles made with the old number are
    // found again.
    key.clear();
    for (float f :
         {st.cellSize, st.cellHeight, st.maxSlopeDegrees, st.agentHeight, st.maxClimb, st.agentRadius})
        Put(key, f);
    for (int i : {st.tileCells, tx, tz, static_cast<int>(picked.size())})
        Put(key, i);
    for (const NavBox* b : picked) {
        for (const glm::vec3& c : b->corners)
            Put(key, c);
        Put(key, b->min);
        Put(key, b->max);
        Put(key, static_cast<char>(b->floor));
        // The count goes before the floats, as the number of boxes does above, so that two
        // different inputs cannot run together into the same bytes.
        Put(key, static_cast<uint32_t>(b->hull.size()));
        key.append(reinterpret_cast<const char*>(b->hull.data()), b->hull.size() * sizeof(float));
    }
}

}  // namespace

namespace {

// Puts the key of tile (tx, tz) in scratch.key and takes the tile from the cache when it is there.
bool FindCached(const NavInput& in, const NavSettings& st, int tx, int tz, TileScratch& scratch,
                NavTileCache& cache, unsigned char** data, int* size, int* polys, const char** failedStep,
                TileBuild* result) {
    // The boxes the build picks, picked the same way, for the key.
    const float tw = TileWidth(st);
    // The bounds and the overlap test must stay the same as in BuildTileFromInput. If the build
    // picked a box that the key lacks, moving that box would still find the old tile.
    const float pad = static_cast<float>(BorderCells(st)) * st.cellSize;
    const float x0 = static_cast<float>(tx) * tw - pad, z0 = static_cast<float>(tz) * tw - pad;
    const float x1 = static_cast<float>(tx + 1) * tw + pad, z1 = static_cast<float>(tz + 1) * tw + pad;
    scratch.picked.clear();
    for (const NavBox& b : in.boxes)
        if (!(b.max.x < x0 || b.min.x > x1 || b.max.z < z0 || b.min.z > z1)) scratch.picked.push_back(&b);
    TileKey(st, tx, tz, scratch.picked, scratch.key);
    const NavTileCache::Entry* e = cache.Find(scratch.key);
    // On a miss scratch.key is left filled, for the caller to store the new tile under.
    if (!e) return false;
    *data = nullptr;
    *size = 0;
    *polys = 0;
    // A tile known to have nothing walkable is a hit too, and saves the build as much as a full
    // one does.
    if (!e->built) {
        *result = TileBuild::Empty;
        return true;
    }
    *data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(e->data.size()), DT_ALLOC_PERM));
    if (!*data) {
        *failedStep = "the memory for a cached tile";
        *result = TileBuild::Failed;
        // True means the tile is settled, not that it went well: the result is Failed and the
        // caller does not go on to build.
        return true;
    }
    // A copy from Detour's allocator, so the caller can treat it like freshly built data and free
    // it with dtFree, while the cache keeps its own bytes.
    std::memcpy(*data, e->data.data(), e->data.size());
    *size = static_cast<int>(e->data.size());
    *polys = e->polys;
    *result = TileBuild::Built;
    return true;
}

void StoreBuilt(NavTileCache& cache, const std::string& key, TileBuild result, const unsigned char* data,
                int size, int polys) {
    if (result == TileBuild::Failed) return;  // said by the caller; tried again next time
    NavTileCache::Entry e;
    e.built = result == TileBuild::Built;
    e.polys = polys;
    // Copies the bytes, so the caller's block stays the caller's.
    if (e.built) e.data.assign(data, data + size);
    cache.Store(key, std::move(e));
}

// The threads this process may run on (its affinity, not the machine's count).
int UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // The call fails when the kernel's CPU mask does not fit in set; the fallback below may report
    // 0, which becomes 1.
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

}  // namespace

// Builds one tile on the calling thread, through the cache if there is one. A std::bad_alloc from
// the scratch vectors passes on to the caller, whereas BuildTiles records it in the job.
TileBuild BuildTile(const NavInput& in, const NavSettings& st, int tx, int tz, TileScratch& scratch,
                    unsigned char** data, int* size, int* polys, const char** failedStep,
                    NavTileCache* cache) {
    if (!cache) return BuildTileFromInput(in, st, tx, tz, scratch, data, size, polys, failedStep);
    TileBuild result = TileBuild::Empty;
    if (FindCached(in, st, tx, tz, scratch, *cache, data, size, polys, failedStep, &result)) return result;
    const std::string key = scratch.key;
    result = BuildTileFromInput(in, st, tx, tz, scratch, data, size, polys, failedStep);
    StoreBuilt(*cache, key, result, *data, *size, *polys);
    return result;
}

int BuildThreads(int asked) {
    // A positive request is taken as it is, even above the core count. Otherwise 16 usable cores
    // give 4 threads and 2 give 2.
    return asked > 0 ? asked : std::min(UsableCores(), 4);
}

void BuildTiles(const NavInput& in, const NavSettings& st, std::vector<TileJob>& jobs, TileScratch& scratch,
                NavTileCache* cache, int threads) {
    std::vector<TileJob*> todo;
    todo.reserve(jobs.size());
    for (TileJob& j : jobs) {
        if (cache) {
            if (FindCached(in, st, j.tx, j.tz, scratch, *cache, &j.data, &j.size, &j.polys, &j.failedStep,
                           &j.result))
                continue;
            // Copied per job, because the next lookup overwrites scratch.key.
            j.key = scratch.key;
        }
        todo.push_back(&j);
    }
    std::atomic<size_t> next{0};
    auto work = [&](TileScratch& mine) {
        // fetch_add gives each index to one thread only, so a job has a single writer. Relaxed
        // order is enough: the jobs are ready before the threads start, and join makes their
        // results visible here.
        for (size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < todo.size();) {
            TileJob& j = *todo[k];
            try {
                j.result =
                    BuildTileFromInput(in, st, j.tx, j.tz, mine, &j.data, &j.size, &j.polys, &j.failedStep);
            } catch (const std::bad_alloc&) {
                j.failedStep = "memory for the build";
                j.result = TileBuild::Failed;
            }
        }
    };
    // A tile is a few hundred microseconds: a thread is worth it from a couple of tiles on.
    const size_t helpers = std::min(static_cast<size_t>(std::max(threads, 1) - 1), todo.size() / 2);
    // Sized once, before any thread takes a reference to its element.
    std::vector<TileScratch> scratches(helpers);
    std::vector<std::thread> pool;
    pool.reserve(helpers);
    for (size_t i = 0; i < helpers; ++i) {
        try {
            pool.emplace_back(work, std::ref(scratches[i]));
        } catch (const std::system_error&) {
            break;  // no thread to be had: this one does the rest
        }
    }
    // This thread takes tiles too, so the work gets done even if no helper could start.
    work(scratch);
    for (std::thread& t : pool)
        t.join();
    if (cache)
        for (TileJob* j : todo)
            StoreBuilt(*cache, j->key, j->result, j->data, j->size, j->polys);
}

// Runs the Recast pipeline for one tile. Built leaves a block in *data that the caller must free
// or hand to Detour; Empty and Failed leave it null. failedStep is written only on failure.
// scratch is overwritten, so two calls at once need one each.
TileBuild BuildTileFromInput(const NavInput& in, const NavSettings& st, int tx, int tz, TileScratch& scratch,
                             unsigned char** data, int* size, int* polys, const char** failedStep) {
    *data = nullptr;
    *size = 0;
    *polys = 0;
    auto fail = [&](const char* step) {
        *failedStep = step;
        return TileBuild::Failed;
    };

    rcConfig cfg{};
    cfg.cs = st.cellSize;
    cfg.ch = st.cellHeight;
    cfg.walkableSlopeAngle = st.maxSlopeDegrees;
    // Rounded against the agent, so the mesh does not promise room that is not there. With ch 0.2,
    // a height of 1.7 becomes 9 cells (up) and a climb of 0.5 becomes 2 (down); a radius of 0.25
    // with cs 0.1 becomes 3 (up).
    cfg.walkableHeight = static_cast<int>(std::ceil(st.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(st.maxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(st.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = cfg.cs * 6.0f;
    cfg.detailSampleMaxError = cfg.ch;
    cfg.tileSize = st.tileCells;
    cfg.borderSize = BorderCells(st);
    // The grid is the tile plus a border on each side: 48 cells with a border of 6 make 60. The
    // border lets erosion and regions see what lies next door, so that neighbouring tiles meet at
    // their shared edge.
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.width;

    const float tw = TileWidth(st);
    const float pad = static_cast<float>(cfg.borderSize) * cfg.cs;
    const float x0 = static_cast<float>(tx) * tw - pad, z0 = static_cast<float>(tz) * tw - pad;
    const float x1 = static_cast<float>(tx + 1) * tw + pad, z1 = static_cast<float>(tz + 1) * tw + pad;

    scratch.picked.clear();
    bool anyFloor = false;
    float ylo = 0.0f, yhi = 0.0f;
    for (const NavBox& b : in.boxes) {
        if (b.max.x < x0 || b.min.x > x1 || b.max.z < z0 || b.min.z > z1) continue;
        // Starts the height range from the first box: left at 0, boxes between y 5 and 6 would get
        // a grid from 0 to 6.
        if (scratch.picked.empty()) {
            ylo = b.min.y;
            yhi = b.max.y;
        }
        ylo = std::min(ylo, b.min.y);
        yhi = std::max(yhi, b.max.y);
        anyFloor = anyFloor || b.floor;
        scratch.picked.push_back(&b);
    }
    // Obstacles alone, or no boxes at all, cannot give a walkable polygon, so Recast is not
    // started.
    if (!anyFloor) return TileBuild::Empty;

    scratch.verts.clear();
    scratch.tris.clear();
    scratch.areas.clear();
    for (const NavBox* b : scratch.picked)
        AddTriangles(*b, scratch);
    const int nv = static_cast<int>(scratch.verts.size() / 3);
    const int nt = static_cast<int>(scratch.tris.size() / 3);
    cfg.bmin[0] = x0;
    // One cell of room below and above keeps the grid's height positive even for a single slab of
    // no thickness.
    cfg.bmin[1] = ylo - cfg.ch;
    cfg.bmin[2] = z0;
    cfg.bmax[0] = x1;
    cfg.bmax[1] = yhi + cfg.ch;
    cfg.bmax[2] = z1;

    // Made with false, which turns its log and timers off; failures are told through failedStep
    // instead.
    rcContext ctx(false);
    Owned<rcHeightfield, rcFreeHeightField> hf(rcAllocHeightfield());
    if (!hf || !rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return fail("the heightfield");
    // Steep faces of the slabs drop out; the obstacles' faces were never walkable.
    rcClearUnwalkableTriangles(&ctx, cfg.walkableSlopeAngle, scratch.verts.data(), nv, scratch.tris.data(),
                               nt, scratch.areas.data());
    if (!rcRasterizeTriangles(&ctx, scratch.verts.data(), nv, scratch.tris.data(), scratch.areas.data(), nt,
                              *hf, cfg.walkableClimb))
        return fail("rasterising");
    // This filter makes low spans walkable again when they are within a climb of the floor below,
    // so the ledge filter has to run after it to have the last word.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);

    Owned<rcCompactHeightfield, rcFreeCompactHeightfield> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf))
        return fail("the compact heightfield");
    // The compact heightfield holds all that later steps need, so the large grid is let go early.
    hf.reset();
    // The filter above can make the top of a low obstacle walkable, and this takes it back. It has
    // to come before the erosion, which then keeps the agent's radius clear around each obstacle
    // as well.
    for (const NavBox* b : scratch.picked) {
        // Fewer than 9 floats is fewer than 3 points, which encloses no area, as with a box
        // flattened to a line when seen from above.
        if (b->floor || b->hull.size() < 9) continue;
        // From a step below its bottom: an obstacle standing on the floor covers the floor's top.
        rcMarkConvexPolyArea(&ctx, b->hull.data(), static_cast<int>(b->hull.size() / 3),
                             b->min.y - st.maxClimb, b->max.y, RC_NULL_AREA, *chf);
    }
    // After this the mesh's edge is as far as the agent's centre may go. The distance field is
    // measured on the eroded area, and rcBuildRegions reads it, so the three keep this order.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return fail("erosion");
    if (!rcBuildDistanceField(&ctx, *chf)) return fail("the distance field");
    if (!rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea))
        return fail("regions");

    Owned<rcContourSet, rcFreeContourSet> cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
        return fail("contours");
    // Nothing walkable survived, for instance a ledge narrower than the agent. That is a proper
    // result, which StoreBuilt keeps, and not a failure.
    if (cset->nconts == 0) return TileBuild::Empty;
    Owned<rcPolyMesh, rcFreePolyMesh> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return fail("polygons");
    if (pmesh->npolys == 0) return TileBuild::Empty;
    // Samples heights from chf, which therefore has to live until here.
    Owned<rcPolyMeshDetail, rcFreePolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
    if (!dmesh ||
        !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        return fail("the detail mesh");
    // The default query filter passes only polygons with a flag set.
    for (int i = 0; i < pmesh->npolys; ++i)
        if (pmesh->areas[i] == RC_WALKABLE_AREA) pmesh->flags[i] = kWalkFlag;

    dtNavMeshCreateParams p{};
    p.verts = pmesh->verts;
    p.vertCount = pmesh->nverts;
    p.polys = pmesh->polys;
    p.polyAreas = pmesh->areas;
    p.polyFlags = pmesh->flags;
    p.polyCount = pmesh->npolys;
    p.nvp = pmesh->nvp;
    p.detailMeshes = dmesh->meshes;
    p.detailVerts = dmesh->verts;
    p.detailVertsCount = dmesh->nverts;
    p.detailTris = dmesh->tris;
    p.detailTriCount = dmesh->ntris;
    // World units here, where cfg holds the same three sizes in cells.
    p.walkableHeight = st.agentHeight;
    p.walkableRadius = st.agentRadius;
    p.walkableClimb = st.maxClimb;
    p.tileX = tx;
    // Detour's tile y is the world's z.
    p.tileY = tz;
    p.tileLayer = 0;
    // The mesh's own bounds, from which Recast has already taken the border off; those in cfg
    // would shift the tile by the border's width.
    rcVcopy(p.bmin, pmesh->bmin);
    rcVcopy(p.bmax, pmesh->bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;
    if (!dtCreateNavMeshData(&p, data, size)) return fail("the Detour data");
    *polys = pmesh->npolys;
    return TileBuild::Built;
}

}  // namespace cattery::nav_detail
