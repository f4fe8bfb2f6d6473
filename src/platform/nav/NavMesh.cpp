#include "platform/nav/NavMesh.h"

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/DetourNavMeshQuery.h>
#include <recastnavigation/Recast.h>

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/nav/Seeker.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"

namespace cattery {
namespace {

constexpr char kStageKey = 0;
constexpr int kMaxPolys = 512;
constexpr unsigned short kWalkFlag = 1;

struct Soup {
    std::vector<float> verts;
    std::vector<int> tris;
    std::vector<unsigned char> areas;  // per triangle
    // Recast rasterises surfaces, not solids: under a box's top, between its faces, the floor would stay
    // open. Each obstacle's footprint (a convex hull in x, z) is cleared from lo to hi after rasterising.
    struct Solid {
        std::vector<float> hull;  // x, y, z triples; y unused
        float lo, hi;
    };
    std::vector<Solid> solids;
};

// The convex hull of points in the x-z plane (monotone chain), counter-clockwise as Recast wants it.
std::vector<float> HullXZ(std::vector<glm::vec2> p) {
    std::sort(p.begin(), p.end(),
              [](glm::vec2 a, glm::vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    auto cross = [](glm::vec2 o, glm::vec2 a, glm::vec2 b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    std::vector<glm::vec2> h(p.size() * 2);
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0)
            --k;
        h[k++] = p[i];
    }
    for (size_t i = p.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && cross(h[k - 2], h[k - 1], p[i]) <= 0)
            --k;
        h[k++] = p[i];
    }
    h.resize(k > 1 ? k - 1 : k);
    std::vector<float> out;
    for (glm::vec2 v : h)
        out.insert(out.end(), {v.x, 0.0f, v.y});
    return out;
}

// The 8 corners of a local box, into world space, as 12 outward triangles.
void AddBox(Soup& s, const glm::mat4& m, const glm::vec3& c, const glm::vec3& half, float floorMax) {
    const int base = static_cast<int>(s.verts.size() / 3);
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 l = c + half * glm::vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
        const glm::vec3 w = glm::vec3(m * glm::vec4(l, 1.0f));
        s.verts.insert(s.verts.end(), {w.x, w.y, w.z});
    }
    // Recast takes counter-clockwise triangles seen from outside as facing out (its walkable tops face
    // +y); a mirrored transform flips every face, so the winding follows the determinant.
    static const int kFaces[12][3] = {{0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}, {0, 1, 5}, {0, 5, 4},
                                      {2, 6, 7}, {2, 7, 3}, {0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}};
    const bool mirrored = glm::determinant(glm::mat3(m)) < 0.0f;
    float lo = s.verts[static_cast<size_t>(base) * 3 + 1], hi = lo;
    for (int i = 1; i < 8; ++i) {
        const float y = s.verts[static_cast<size_t>(base + i) * 3 + 1];
        lo = std::min(lo, y);
        hi = std::max(hi, y);
    }
    // Only floor-like slabs are walked on; the top of a wall or the counter is solid but never a floor,
    // or nearest-point queries could snap onto it.
    const unsigned char area = hi - lo <= floorMax ? RC_WALKABLE_AREA : RC_NULL_AREA;
    if (area == RC_NULL_AREA) {
        std::vector<glm::vec2> foot;
        for (int i = 0; i < 8; ++i) {
            const float* v = &s.verts[static_cast<size_t>(base + i) * 3];
            foot.emplace_back(v[0], v[2]);
        }
        s.solids.push_back({HullXZ(std::move(foot)), lo, hi});
    }
    for (const auto& f : kFaces) {
        s.areas.push_back(area);
        s.tris.insert(s.tris.end(),
                      {base + f[0], base + (mirrored ? f[2] : f[1]), base + (mirrored ? f[1] : f[2])});
    }
}

bool MovesBySimulation(const Collider& c) {
    const RigidBody* body = c.sceneObject().GetComponentInParent<RigidBody>();
    return body && !body->isKinematic;
}

void Gather(const Transform& t, Soup& s, float floorMax) {
    const SceneObject& o = t.sceneObject();
    if (!o.activeInHierarchy() || o.destroying()) return;
    std::vector<Collider*> cs;
    o.GetComponents(cs);
    for (Collider* c : cs) {
        if (!c->enabled() || c->isTrigger || MovesBySimulation(*c)) continue;
        const ColliderShape sh = c->shape();
        const glm::mat4& m = t.localToWorldMatrix();
        glm::vec3 half(0.5f);
        switch (sh.kind) {
            case ColliderShape::Box:
                half = sh.size * 0.5f;
                break;
            case ColliderShape::Sphere: {
                // Spheres and capsules scale by the largest axis: fold that into a uniform half size.
                half = glm::vec3(sh.radius);
                break;
            }
            case ColliderShape::Capsule:
                half = glm::vec3(sh.radius);
                half[std::clamp(sh.direction, 0, 2)] = std::max(sh.radius, sh.height * 0.5f);
                break;
        }
        if (sh.kind != ColliderShape::Box) {
            const glm::vec3 axes(glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])),
                                 glm::length(glm::vec3(m[2])));
            const float k = std::max({axes.x, axes.y, axes.z});
            // The matrix scales each axis by its own factor; the shape wants the largest on all of them.
            half *= glm::vec3(k) / glm::max(axes, glm::vec3(1e-6f));
        }
        AddBox(s, m, c->center, half, floorMax);
    }
    for (const Transform* child : t.children())
        Gather(*child, s, floorMax);
}

}  // namespace

NavMesh* NavMesh::Find(const Scene& scene) {
    return static_cast<NavMesh*>(scene.FindStage(&kStageKey));
}

NavMesh& NavMesh::Of(Scene& scene) {
    if (NavMesh* m = Find(scene)) return *m;
    return static_cast<NavMesh&>(scene.AddStage(&kStageKey, std::make_unique<NavMesh>(scene)));
}

NavMesh::NavMesh(Scene& scene)
    : scene_(&scene), mesh_(nullptr, dtFreeNavMesh), query_(nullptr, dtFreeNavMeshQuery) {}

NavMesh::~NavMesh() = default;

bool NavMesh::EnsureBuilt() {
    if (!dirty_) return built();
    dirty_ = false;
    query_.reset();
    mesh_.reset();
    polys_ = 0;
    ++builds_;

    Soup soup;
    for (const SceneObject* r : scene_->roots())
        Gather(r->transform(), soup, settings.floorMaxThickness);
    if (soup.tris.empty()) {
        Log::Warning("navmesh of scene '{}': no solid colliders to walk on", scene_->name);
        return false;
    }
    const int nv = static_cast<int>(soup.verts.size() / 3);
    const int nt = static_cast<int>(soup.tris.size() / 3);

    const NavSettings& st = settings;
    rcConfig cfg{};
    cfg.cs = st.cellSize;
    cfg.ch = st.cellHeight;
    cfg.walkableSlopeAngle = st.maxSlopeDegrees;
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
    rcCalcBounds(soup.verts.data(), nv, cfg.bmin, cfg.bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

    rcContext ctx(false);
    auto fail = [&](const char* step) {
        Log::Error("navmesh of scene '{}': Recast failed at {}", scene_->name, step);
        return false;
    };
    std::unique_ptr<rcHeightfield, void (*)(rcHeightfield*)> hf(rcAllocHeightfield(), rcFreeHeightField);
    if (!hf || !rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return fail("the heightfield");
    // Steep faces of the slabs drop out; the obstacles' faces were never walkable.
    std::vector<unsigned char> areas = soup.areas;
    rcClearUnwalkableTriangles(&ctx, cfg.walkableSlopeAngle, soup.verts.data(), nv, soup.tris.data(), nt,
                               areas.data());
    if (!rcRasterizeTriangles(&ctx, soup.verts.data(), nv, soup.tris.data(), areas.data(), nt, *hf,
                              cfg.walkableClimb))
        return fail("rasterising");
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);

    std::unique_ptr<rcCompactHeightfield, void (*)(rcCompactHeightfield*)> chf(rcAllocCompactHeightfield(),
                                                                               rcFreeCompactHeightfield);
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf))
        return fail("the compact heightfield");
    hf.reset();
    for (const Soup::Solid& o : soup.solids) {
        if (o.hull.size() < 9) continue;
        // From a step below its bottom: an obstacle standing on the floor covers the floor's top.
        rcMarkConvexPolyArea(&ctx, o.hull.data(), static_cast<int>(o.hull.size() / 3), o.lo - st.maxClimb,
                             o.hi, RC_NULL_AREA, *chf);
    }
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return fail("erosion");
    if (!rcBuildDistanceField(&ctx, *chf)) return fail("the distance field");
    if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return fail("regions");

    std::unique_ptr<rcContourSet, void (*)(rcContourSet*)> cset(rcAllocContourSet(), rcFreeContourSet);
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
        return fail("contours");
    std::unique_ptr<rcPolyMesh, void (*)(rcPolyMesh*)> pmesh(rcAllocPolyMesh(), rcFreePolyMesh);
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return fail("polygons");
    std::unique_ptr<rcPolyMeshDetail, void (*)(rcPolyMeshDetail*)> dmesh(rcAllocPolyMeshDetail(),
                                                                         rcFreePolyMeshDetail);
    if (!dmesh ||
        !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        return fail("the detail mesh");
    if (pmesh->npolys == 0) {
        Log::Warning("navmesh of scene '{}': nothing walkable", scene_->name);
        return false;
    }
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
    p.walkableHeight = st.agentHeight;
    p.walkableRadius = st.agentRadius;
    p.walkableClimb = st.maxClimb;
    rcVcopy(p.bmin, pmesh->bmin);
    rcVcopy(p.bmax, pmesh->bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&p, &data, &size)) return fail("the Detour data");

    std::unique_ptr<dtNavMesh, void (*)(dtNavMesh*)> mesh(dtAllocNavMesh(), dtFreeNavMesh);
    if (!mesh || dtStatusFailed(mesh->init(data, size, DT_TILE_FREE_DATA))) {
        dtFree(data);
        return fail("the Detour mesh");
    }
    std::unique_ptr<dtNavMeshQuery, void (*)(dtNavMeshQuery*)> query(dtAllocNavMeshQuery(),
                                                                     dtFreeNavMeshQuery);
    if (!query || dtStatusFailed(query->init(mesh.get(), 2048))) return fail("the Detour query");
    mesh_ = std::move(mesh);
    query_ = std::move(query);
    polys_ = pmesh->npolys;
    return true;
}

bool NavMesh::Ready() {
    return builds_ == 0 ? EnsureBuilt() : built();
}

bool NavMesh::NearestPoint(const glm::vec3& p, glm::vec3& out) {
    if (!Ready()) return false;
    dtQueryFilter filter;
    dtPolyRef ref = 0;
    float nearest[3];
    if (dtStatusFailed(query_->findNearestPoly(&p.x, &settings.searchExtents.x, &filter, &ref, nearest)) ||
        ref == 0)
        return false;
    out = glm::vec3(nearest[0], nearest[1], nearest[2]);
    return true;
}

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
    for (int i = 0; i < ncorners; ++i) {
        out.vectorPath.emplace_back(corners[i * 3], corners[i * 3 + 1], corners[i * 3 + 2]);
        if (i > 0) out.length += glm::distance(out.vectorPath[i - 1], out.vectorPath[i]);
    }
    out.error = false;
}

void NavMesh::Enqueue(Seeker& s, uint32_t ticket) {
    queue_.push_back({Ref<Seeker>(s), ticket, static_cast<int64_t>(Time::frameCount())});
}

void NavMesh::RunStage() {
    if (dirty_) EnsureBuilt();
    if (queue_.empty()) return;
    const int64_t now = static_cast<int64_t>(Time::frameCount());
    // Requests made by the callbacks below land in queue_ and wait for a later frame.
    draining_.clear();
    std::swap(draining_, queue_);
    for (size_t i = 0; i < draining_.size(); ++i) {
        Request r = draining_[i];
        if (r.frame >= now) {
            queue_.push_back(r);
            continue;
        }
        Seeker* s = r.seeker.get();
        if (!s || s->destroying() || s->sceneObject().destroying()) continue;
        s->Answer(*this, r.ticket);
    }
}

void NavMesh::Shutdown() {
    queue_.clear();
    draining_.clear();
}

}  // namespace cattery
