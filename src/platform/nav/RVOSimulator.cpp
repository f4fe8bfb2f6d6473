#include "platform/nav/RVOSimulator.h"

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>

#include "platform/nav/NavMesh.h"
#include "platform/nav/RVOController.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"

namespace cattery {
namespace {

constexpr char kStageKey = 0;
constexpr size_t kMaxNeighbours = 32;
constexpr size_t kMaxWalls = 48;  // segments per agent
constexpr int kMaxLocalPolys = 24;
constexpr int kMaxPolySegments = 12;
constexpr int kMaxVisited = 16;
// A neighbour in front (the cosine between the way wanted and the way to it above kAheadCos) that is
// closing in turns the wanted velocity a little to the walker's right, the same for everyone: two agents
// walking straight at each other pass instead of stalling, and a crowd converging on one point turns it
// into a roundabout instead of a jam.
constexpr float kAheadCos = 0.0f;
constexpr float kSideBias = 0.35f;
// Held up by agents coming the other way (walking at under half the wanted speed) for a second, the turn
// grows to this: two crowds facing each other step to their right and form lanes.
constexpr float kStallBias = 1.5f;
// The weight of an agent moved from outside: so far above any simulated one that it takes no share.
constexpr float kExternalWeight = 1000.0f;

uint32_t Bucket(int32_t cx, int32_t cy, size_t count) {
    const uint32_t h = static_cast<uint32_t>(cx) * 73856093u ^ static_cast<uint32_t>(cy) * 19349663u;
    return h & static_cast<uint32_t>(count - 1);
}

int32_t Cell(float v, float size) {
    return static_cast<int32_t>(std::floor(v / size));
}

float SegmentDistSq(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
    const glm::vec2 ab = b - a;
    const float lenSq = glm::dot(ab, ab);
    const float t = lenSq > 0.0f ? std::clamp(glm::dot(p - a, ab) / lenSq, 0.0f, 1.0f) : 0.0f;
    const glm::vec2 d = a + t * ab - p;
    return glm::dot(d, d);
}

}  // namespace

RVOSimulator* RVOSimulator::Find(const Scene& scene) {
    return static_cast<RVOSimulator*>(scene.FindStage(&kStageKey));
}

RVOSimulator& RVOSimulator::Of(Scene& scene) {
    if (RVOSimulator* s = Find(scene)) return *s;
    NavMesh::Of(scene);  // its stage first: paths and rebuilds come before the velocities
    return static_cast<RVOSimulator&>(scene.AddStage(&kStageKey, std::make_unique<RVOSimulator>(scene)));
}

RVOSimulator::RVOSimulator(Scene& scene)
    : scene_(&scene), nav_(&NavMesh::Of(scene)), filter_(std::make_unique<dtQueryFilter>()) {
    neighbours_.resize(kMaxNeighbours);
    planes_.resize(kMaxNeighbours + kMaxWalls);
    scratch_.resize(kMaxNeighbours + kMaxWalls);
}

RVOSimulator::~RVOSimulator() = default;

void RVOSimulator::Join(RVOController& c) {
    if (c.slot_ >= 0) return;
    auto at = std::upper_bound(agents_.begin(), agents_.end(), c.order_,
                               [](uint32_t o, const RVOController* a) { return o < a->order_; });
    agents_.insert(at, &c);
    for (size_t i = 0; i < agents_.size(); ++i)
        agents_[i]->slot_ = static_cast<int32_t>(i);
    c.walls_.reserve(kMaxWalls);
    c.wallRevision_ = UINT32_MAX;
    const size_t n = agents_.size();
    snap_.resize(n);
    bucketNext_.resize(n);
    size_t buckets = 16;
    while (buckets < 2 * n)
        buckets *= 2;
    if (bucketHead_.size() < buckets) bucketHead_.resize(buckets);
}

void RVOSimulator::Leave(RVOController& c) {
    if (c.slot_ < 0 || static_cast<size_t>(c.slot_) >= agents_.size() || agents_[c.slot_] != &c) return;
    agents_.erase(agents_.begin() + c.slot_);
    c.slot_ = -1;
    c.velocity_ = glm::vec2(0.0f);
    for (size_t i = 0; i < agents_.size(); ++i)
        agents_[i]->slot_ = static_cast<int32_t>(i);
}

bool RVOSimulator::EnsurePoly(RVOController& c, const glm::vec3& at) {
    dtNavMeshQuery* q = nav_->detourQuery();
    if (!q) return false;
    const float p[3] = {at.x, at.y, at.z};
    if (c.polyRef_ && c.polyRevision_ == nav_->revision() && q->isValidPolyRef(c.polyRef_, filter_.get())) {
        float closest[3];
        bool over = false;
        if (dtStatusSucceed(q->closestPointOnPoly(c.polyRef_, p, closest, &over)) && over) return true;
    }
    const glm::vec3& ext = nav_->settings.searchExtents;
    const float extents[3] = {ext.x, ext.y, ext.z};
    dtPolyRef ref = 0;
    float nearest[3];
    q->findNearestPoly(p, extents, filter_.get(), &ref, nearest);
    c.polyRef_ = ref;
    c.polyRevision_ = nav_->revision();
    return ref != 0;
}

void RVOSimulator::RefreshWalls(RVOController& c, glm::vec2 at) {
    c.wallCentre_ = at;
    c.wallRevision_ = nav_->revision();
    c.wallRange_ = std::clamp(c.radius + c.obstacleTimeHorizon * std::max(c.maxSpeed_, c.speed_), 1.5f, 6.0f);
    c.walls_.clear();
    const glm::vec3 pos = c.transform().position();
    if (!EnsurePoly(c, pos)) return;
    dtNavMeshQuery* q = nav_->detourQuery();
    const float centre[3] = {pos.x, pos.y, pos.z};
    dtPolyRef polys[kMaxLocalPolys];
    int polyCount = 0;
    q->findLocalNeighbourhood(c.polyRef_, centre, c.wallRange_, filter_.get(), polys, nullptr, &polyCount,
                              kMaxLocalPolys);
    const float rangeSq = c.wallRange_ * c.wallRange_;
    const dtNavMesh* mesh = nav_->detourMesh();
    float segs[kMaxPolySegments * 6];
    for (int k = 0; k < polyCount && c.walls_.size() < kMaxWalls; ++k) {
        int segCount = 0;
        q->getPolyWallSegments(polys[k], filter_.get(), segs, nullptr, &segCount, kMaxPolySegments);
        if (segCount == 0) continue;
        // The polygon is convex: its centre is on the walkable side of each of its edges.
        const dtMeshTile* tile = nullptr;
        const dtPoly* poly = nullptr;
        mesh->getTileAndPolyByRefUnsafe(polys[k], &tile, &poly);
        glm::vec2 centre{0.0f};
        for (int v = 0; v < poly->vertCount; ++v) {
            const float* pv = &tile->verts[poly->verts[v] * 3];
            centre += glm::vec2(pv[0], pv[2]);
        }
        centre /= static_cast<float>(poly->vertCount);
        for (int s = 0; s < segCount && c.walls_.size() < kMaxWalls; ++s) {
            const glm::vec2 a{segs[s * 6 + 0], segs[s * 6 + 2]};
            const glm::vec2 b{segs[s * 6 + 3], segs[s * 6 + 5]};
            if (SegmentDistSq(at, a, b) > rangeSq) continue;
            const glm::vec2 ab = b - a;
            glm::vec2 inward = glm::normalize(glm::vec2(-ab.y, ab.x));
            if (glm::dot(centre - a, inward) < 0.0f) inward = -inward;
            c.walls_.push_back({a, b, inward});
        }
    }
    orca::LinkCorners(c.walls_.data(), c.walls_.size());
}

glm::vec3 RVOSimulator::Move(RVOController& c, float dt) {
    const glm::vec3 pos = c.transform().position();
    const glm::vec3 want = pos + glm::vec3(c.velocity_.x, 0.0f, c.velocity_.y) * dt;
    if (want == pos) return glm::vec3(0.0f);
    if (!EnsurePoly(c, pos)) return want - pos;  // no mesh here: nothing to keep it on
    dtNavMeshQuery* q = nav_->detourQuery();
    const float start[3] = {pos.x, pos.y, pos.z};
    const float end[3] = {want.x, want.y, want.z};
    float result[3];
    dtPolyRef visited[kMaxVisited];
    int visitedCount = 0;
    if (dtStatusFailed(q->moveAlongSurface(c.polyRef_, start, end, filter_.get(), result, visited,
                                           &visitedCount, kMaxVisited)))
        return glm::vec3(0.0f);
    if (visitedCount > 0) c.polyRef_ = visited[visitedCount - 1];
    return {result[0] - pos.x, 0.0f, result[2] - pos.z};
}

glm::vec2 RVOSimulator::Preferred(const RVOController& c, glm::vec2 at, float dt) const {
    const glm::vec2 to = c.To2D(c.target_) - at;
    const float dist = glm::length(to);
    const float speed = std::min(c.speed_, c.maxSpeed_);
    if (dist < 1e-4f || speed <= 0.0f) return glm::vec2(0.0f);
    return to * (std::min(speed, dist / dt) / dist);
}

size_t RVOSimulator::FindNeighbours(int32_t self, float range, size_t limit) {
    const glm::vec2 p = snap_[self].position;
    const float rangeSq = range * range;
    const int32_t cx = Cell(p.x, cellSize_), cy = Cell(p.y, cellSize_);
    uint32_t seen[9];
    size_t seenCount = 0;
    size_t count = 0;
    for (int32_t dy = -1; dy <= 1; ++dy) {
        for (int32_t dx = -1; dx <= 1; ++dx) {
            const uint32_t b = Bucket(cx + dx, cy + dy, bucketHead_.size());
            if (std::find(seen, seen + seenCount, b) != seen + seenCount) continue;
            seen[seenCount++] = b;
            for (int32_t j = bucketHead_[b]; j >= 0; j = bucketNext_[j]) {
                if (j == self) continue;
                const glm::vec2 d = snap_[j].position - p;
                const float dSq = glm::dot(d, d);
                if (dSq >= rangeSq) continue;
                // Keep the nearest `limit`, sorted by distance then creation order.
                const Neighbour cand{dSq, j};
                auto before = [](const Neighbour& x, const Neighbour& y) {
                    return x.distSq < y.distSq || (x.distSq == y.distSq && x.index < y.index);
                };
                if (count == limit && !before(cand, neighbours_[count - 1])) continue;
                size_t k = count < limit ? count++ : count - 1;
                while (k > 0 && before(cand, neighbours_[k - 1])) {
                    neighbours_[k] = neighbours_[k - 1];
                    --k;
                }
                neighbours_[k] = cand;
            }
        }
    }
    return count;
}

void RVOSimulator::SolveAgent(int32_t i, float dt) {
    RVOController& c = *agents_[i];
    Snapshot& s = snap_[i];
    if (s.locked) {
        s.next = glm::vec2(0.0f);
        return;
    }
    if (c.external) {
        s.next = s.velocity;  // its owner's, kept
        return;
    }
    const float maxSpeed = std::max(c.maxSpeed_, 0.0f);
    glm::vec2 preferred = Preferred(c, s.position, dt);
    const glm::vec2 goal = c.To2D(c.target_);

    // Walls first: they are never broken.
    size_t count = orca::WallHalfPlanes(c.walls_.data(), c.walls_.size(), s.position, preferred, wallMargin,
                                        c.obstacleTimeHorizon, c.wallRange_, planes_.data(), kMaxWalls);
    const size_t hard = count;

    const size_t limit = std::min(static_cast<size_t>(std::max(c.maxNeighbours, 0)), kMaxNeighbours);
    const size_t found = limit ? FindNeighbours(i, std::min(c.neighbourDist, cellSize_), limit) : 0;
    const float prefLen = glm::length(preferred);
    bool inFront = false, oncoming = false;
    float yield = 0.0f;  // the share of the avoidance this agent takes on with the nearest one in front
    for (size_t k = 0; k < found; ++k) {
        const Snapshot& o = snap_[neighbours_[k].index];
        const glm::vec2 rel = o.position - s.position;
        const glm::vec2 otherVel = o.locked ? glm::vec2(0.0f) : o.velocity;
        const float share = o.locked ? 1.0f : o.weight / (s.weight + o.weight);
        planes_[count++] = orca::AgentHalfPlane(rel, s.velocity, otherVel, s.radius + o.radius,
                                                c.agentTimeHorizon, share, dt);
        // One standing still on or near this agent's own goal is not walked round: the agent goes as close as
        // it can and stops there (its owner decides when that counts as arrived). Turning aside would
        // make everyone sent to one spot circle it for ever.
        const bool onMyGoal = (o.locked || glm::length(o.velocity) < 0.1f) &&
                              glm::length(o.position - goal) < 1.5f * (s.radius + o.radius);
        if (prefLen > 1e-4f && !onMyGoal) {
            const float dist = std::sqrt(neighbours_[k].distSq);
            const bool ahead = glm::dot(preferred, rel) > kAheadCos * prefLen * dist;
            const bool closing = glm::dot(otherVel - preferred, rel) < 0.0f;
            const bool soon =
                dist < s.radius + o.radius + c.agentTimeHorizon * (prefLen + glm::length(otherVel));
            if (ahead && closing && soon) {
                if (!inFront) yield = share;
                inFront = true;
                oncoming = oncoming || glm::dot(otherVel, preferred) < 0.0f;
            }
        }
    }
    const bool held = oncoming && glm::dot(s.velocity, preferred) < 0.5f * prefLen * prefLen;
    c.stall_ = std::clamp(c.stall_ + (held ? dt : -dt), 0.0f, 1.0f);
    if (inFront) {
        const glm::vec2 right{preferred.y, -preferred.x};
        // Whoever gives way more turns more.
        const float bias = (kSideBias + (kStallBias - kSideBias) * c.stall_) * 2.0f * yield;
        preferred = glm::normalize(preferred + right * bias) * prefLen;
    }
    orca::Solve(planes_.data(), count, hard, maxSpeed, preferred, scratch_.data(), s.next);
}

void RVOSimulator::Step(float dt) {
    const size_t n = agents_.size();
    if (n == 0 || dt <= 0.0f) return;
    dtNavMeshQuery* q = nav_->detourQuery();
    // Gather: positions and last velocities, the grid, the walls.
    float cell = 0.5f;
    for (size_t i = 0; i < n; ++i) {
        RVOController& c = *agents_[i];
        Snapshot& s = snap_[i];
        s.position = c.To2D(c.transform().position());
        s.velocity = c.velocity_;
        s.radius = c.radius;
        // Who gives way how much: an agent standing at its target gives way to those walking past, then
        // priority decides.
        const bool standing = glm::length(c.To2D(c.target_) - s.position) < c.radius;
        s.weight = 0.5f * std::clamp(c.priority, 0.0f, 1.0f) + (standing ? 0.0f : 0.5f) + 1e-3f;
        // One moved from outside never gives way: the others take all of avoiding it.
        if (c.external) s.weight = kExternalWeight;
        // Not moved by its owner since the last step: it stays where it is, so the others treat it as
        // standing still and take the whole of avoiding it.
        s.locked = c.locked || !c.moving_;
        if (!c.moving_) s.velocity = glm::vec2(0.0f);
        c.moving_ = false;
        cell = std::max(cell, c.neighbourDist);
        if (q && !c.locked && !c.external) {
            const float moved = glm::length(s.position - c.wallCentre_);
            if (c.wallRevision_ != nav_->revision() || moved > 0.25f * c.wallRange_)
                RefreshWalls(c, s.position);
        } else if (!q && !c.walls_.empty()) {
            c.walls_.clear();
        }
    }
    cellSize_ = cell;
    std::fill(bucketHead_.begin(), bucketHead_.end(), -1);
    for (size_t i = n; i-- > 0;) {
        const uint32_t b = Bucket(Cell(snap_[i].position.x, cellSize_), Cell(snap_[i].position.y, cellSize_),
                                  bucketHead_.size());
        bucketNext_[i] = bucketHead_[b];
        bucketHead_[b] = static_cast<int32_t>(i);
    }
    // Solve every agent from the snapshot, then hand out the results.
    for (size_t i = 0; i < n; ++i)
        SolveAgent(static_cast<int32_t>(i), dt);
    for (size_t i = 0; i < n; ++i)
        agents_[i]->velocity_ = snap_[i].next;
}

void RVOSimulator::RunStage() {
    Step(Time::deltaTime());
}

void RVOSimulator::Shutdown() {
    for (RVOController* c : agents_)
        c->slot_ = -1;
    agents_.clear();
}

}  // namespace cattery
