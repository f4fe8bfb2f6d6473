#include "platform/nav/Orca.h"

#include <algorithm>
#include <cmath>

namespace cattery::orca {
namespace {

constexpr float kEpsilon = 1e-5f;

float Det(glm::vec2 a, glm::vec2 b) {
    return a.x * b.y - a.y * b.x;
}

// The best velocity on the boundary line of planes[i] that meets planes[0 .. i) and the speed circle.
// With direction set, "best" is the furthest along wanted (a unit direction), and where the line runs
// square to it, the nearest to tie; otherwise the nearest to wanted. False when that piece of line is
// empty.
bool SolveOnLine(const HalfPlane* planes, size_t i, float maxSpeed, glm::vec2 wanted, bool direction,
                 glm::vec2 tie, glm::vec2& result) {
    const glm::vec2 p = planes[i].point;
    const glm::vec2 d{-planes[i].normal.y, planes[i].normal.x};
    // |p + t d| <= maxSpeed.
    const float pd = glm::dot(p, d);
    const float disc = pd * pd + maxSpeed * maxSpeed - glm::dot(p, p);
    if (disc < 0.0f) return false;
    const float root = std::sqrt(disc);
    float lo = -pd - root, hi = -pd + root;
    for (size_t j = 0; j < i; ++j) {
        // dot(p + t d - pj, nj) >= 0  <=>  t * dot(d, nj) >= dot(pj - p, nj).
        const float denom = glm::dot(d, planes[j].normal);
        const float numer = glm::dot(planes[j].point - p, planes[j].normal);
        if (std::fabs(denom) < kEpsilon) {
            if (numer > kEpsilon) return false;  // parallel and wholly outside plane j
            continue;
        }
        const float t = numer / denom;
        if (denom > 0.0f)
            lo = std::max(lo, t);
        else
            hi = std::min(hi, t);
        if (lo > hi) return false;
    }
    float t;
    const float along = glm::dot(wanted, d);
    if (direction && std::fabs(along) > kEpsilon)
        t = along > 0.0f ? hi : lo;
    else
        t = std::clamp(glm::dot((direction ? tie : wanted) - p, d), lo, hi);
    result = p + t * d;
    return true;
}

// Incremental 2D program: the first plane the result cannot meet together with the ones before it, or
// count when all are met.
size_t SolvePlanar(const HalfPlane* planes, size_t count, float maxSpeed, glm::vec2 wanted, bool direction,
                   glm::vec2 tie, glm::vec2& result) {
    if (direction) {
        result = wanted * maxSpeed;
    } else {
        const float len = glm::length(wanted);
        result = len > maxSpeed ? wanted * (maxSpeed / len) : wanted;
    }
    for (size_t i = 0; i < count; ++i) {
        if (glm::dot(result - planes[i].point, planes[i].normal) >= 0.0f) continue;
        const glm::vec2 kept = result;
        if (!SolveOnLine(planes, i, maxSpeed, wanted, direction, tie, result)) {
            result = kept;
            return i;
        }
    }
    return count;
}

}  // namespace

HalfPlane AgentHalfPlane(glm::vec2 relPos, glm::vec2 velocity, glm::vec2 otherVelocity, float combinedRadius,
                         float timeHorizon, float share, float dt) {
    const glm::vec2 relVel = velocity - otherVelocity;
    const float distSq = glm::dot(relPos, relPos);
    const float r = combinedRadius;
    const float rSq = r * r;
    glm::vec2 u, n;
    if (distSq > rSq) {
        // The velocity obstacle is the cone from the origin round the disc at relPos / timeHorizon of
        // radius r / timeHorizon, cut off at that disc. Find the nearest point of its boundary to relVel.
        const glm::vec2 w = relVel - relPos / timeHorizon;
        const float wLenSq = glm::dot(w, w);
        const float wDotP = glm::dot(w, relPos);
        if (wDotP < 0.0f && wDotP * wDotP > rSq * wLenSq) {
            // Nearest to the cut-off disc.
            const float wLen = std::sqrt(wLenSq);
            n = w / wLen;
            u = n * (r / timeHorizon - wLen);
        } else {
            // Nearest to one of the two sides of the cone, each a tangent from the origin to the disc.
            const float leg = std::sqrt(distSq - rSq);
            glm::vec2 side;
            if (Det(relPos, w) > 0.0f) {
                side = glm::vec2(relPos.x * leg - relPos.y * r, relPos.x * r + relPos.y * leg) / distSq;
                n = {-side.y, side.x};
            } else {
                side = glm::vec2(relPos.x * leg + relPos.y * r, -relPos.x * r + relPos.y * leg) / distSq;
                n = {side.y, -side.x};
            }
            u = side * glm::dot(relVel, side) - relVel;
        }
    } else {
        // Already overlapping: the obstacle is the disc the other's centre must leave within one step.
        const glm::vec2 w = relVel - relPos / dt;
        const float wLen = glm::length(w);
        n = wLen > kEpsilon ? w / wLen : glm::vec2(1.0f, 0.0f);
        u = n * (r / dt - wLen);
    }
    return {velocity + share * u, n};
}

bool SegmentHalfPlane(glm::vec2 a, glm::vec2 b, glm::vec2 inward, float radius, float timeHorizon,
                      float maxDistance, HalfPlane& out) {
    const glm::vec2 ab = b - a;
    const float lenSq = glm::dot(ab, ab);
    if (lenSq < kEpsilon * kEpsilon) return false;
    if (-glm::dot(a, inward) < -1e-3f) return false;  // behind the wall's line
    const float t = std::clamp(-glm::dot(a, ab) / lenSq, 0.0f, 1.0f);
    const glm::vec2 c = a + t * ab;
    const float dist = glm::length(c);
    if (dist > maxDistance) return false;
    // Approach the segment's nearest point no faster than closes the gap within the horizon; standing on
    // the wall, only along it or away.
    out.normal = dist > 1e-4f ? -c / dist : inward;
    const float gap = std::max(dist - radius, 0.0f);
    out.point = -out.normal * (gap / timeHorizon);
    return true;
}

void LinkCorners(Wall* walls, size_t count) {
    constexpr float kJoinSq = kJoinDistance * kJoinDistance;
    auto same = [](glm::vec2 p, glm::vec2 q) { return glm::dot(p - q, p - q) <= kJoinSq; };
    // The jutting corner at `end` of wall i, and else in join the first wall carrying the edge on.
    auto link = [&](size_t i, glm::vec2 end, int16_t& join) -> int16_t {
        join = -1;
        for (size_t j = 0; j < count; ++j) {
            if (j == i) continue;
            glm::vec2 far;
            if (same(walls[j].a, end))
                far = walls[j].b;
            else if (same(walls[j].b, end))
                far = walls[j].a;
            else
                continue;
            if (glm::dot(walls[i].inward, far - end) < 0.0f) {
                join = -1;
                return static_cast<int16_t>(j);
            }
            if (join < 0) join = static_cast<int16_t>(j);
        }
        return -1;
    };
    for (size_t i = 0; i < count; ++i) {
        walls[i].cornerA = link(i, walls[i].a, walls[i].joinA);
        walls[i].cornerB = link(i, walls[i].b, walls[i].joinB);
    }
}

namespace {

// Where along wall w's line (0 at a, 1 at b) p's foot lies.
float Along(const Wall& w, glm::vec2 p) {
    const glm::vec2 ab = w.b - w.a;
    const float lenSq = glm::dot(ab, ab);
    return lenSq > 0.0f ? glm::dot(p - w.a, ab) / lenSq : 0.0f;
}

// Where along wall w its nearest point to p lies.
float Nearest(const Wall& w, glm::vec2 p) {
    return std::clamp(Along(w, p), 0.0f, 1.0f);
}

}  // namespace

size_t WallHalfPlanes(const Wall* walls, size_t count, glm::vec2 position, glm::vec2 preferred, float radius,
                      float timeHorizon, float maxDistance, HalfPlane* out, size_t maxOut) {
    size_t n = 0;
    for (size_t i = 0; i < count && n < maxOut; ++i) {
        const Wall& w = walls[i];
        const float along = Along(w, position);
        if (const int16_t join = along < 0.0f ? w.joinA : along > 1.0f ? w.joinB : -1; join >= 0) {
            // Past an end where the edge carries on in wall o. In front of o, where along it from this
            // end is the agent? (Behind o, it is on the far side of what the two walls bound: the end
            // is a post, as any.)
            const glm::vec2 end = along < 0.0f ? w.a : w.b;
            const Wall& o = walls[join];
            const glm::vec2 far = glm::dot(o.a - end, o.a - end) < glm::dot(o.b - end, o.b - end) ? o.b : o.a;
            const glm::vec2 run = far - end;
            const float s = glm::dot(position - end, run) / std::max(glm::dot(run, run), kEpsilon);
            const bool inFront = glm::dot(position - end, o.inward) >= -1e-3f;
            if (inFront && s > 1.0f) continue;  // past o too: o's far end is nearer
            if (inFront && s >= 0.0f) {
                // Beside o: this wall's line, not its end.
                if (glm::length(end - position) > maxDistance) continue;
                const float side = glm::dot(position - w.a, w.inward);
                if (side < -1e-3f) continue;  // behind the line, as SegmentHalfPlane
                const float gap = std::max(side - radius, 0.0f);
                out[n++] = {-w.inward * (gap / timeHorizon), w.inward};
                continue;
            }
            // Before o's start as well (only by rounding, next to the join), or behind o: the end as a
            // post, below.
        }
        const float t = std::clamp(along, 0.0f, 1.0f);
        const int16_t partner = t <= 0.0f ? w.cornerA : t >= 1.0f ? w.cornerB : -1;
        if (partner < 0) {
            if (SegmentHalfPlane(w.a - position, w.b - position, w.inward, radius, timeHorizon, maxDistance,
                                 out[n]))
                ++n;
            continue;
        }
        // Nearest to a jutting corner. If the other wall's nearest point lies along it, that wall's
        // half-plane (its own line, there) already keeps the agent out.
        const Wall& o = walls[partner];
        const glm::vec2 corner = t <= 0.0f ? w.a : w.b;
        const float to = Nearest(o, position);
        if (glm::length(o.a + to * (o.b - o.a) - corner) > kJoinDistance) continue;
        if (glm::length(corner - position) > maxDistance) continue;
        const float side = glm::dot(position - w.a, w.inward);
        const float otherSide = glm::dot(position - o.a, o.inward);
        if (side < 0.0f) continue;  // behind this line: only the other's can hold
        const float mine = glm::dot(preferred, w.inward), theirs = glm::dot(preferred, o.inward);
        const bool keep =
            otherSide < 0.0f || mine > theirs || (mine == theirs && i < static_cast<size_t>(partner));
        if (!keep) continue;
        const float gap = std::max(side - radius, 0.0f);
        out[n++] = {-w.inward * (gap / timeHorizon), w.inward};
    }
    return n;
}

bool Solve(const HalfPlane* planes, size_t count, size_t hardCount, float maxSpeed, glm::vec2 preferred,
           HalfPlane* scratch, glm::vec2& result) {
    const size_t failed = SolvePlanar(planes, count, maxSpeed, preferred, false, preferred, result);
    if (failed >= count) return true;
    // Too crowded to meet every agent's half-plane: keep the walls and find the velocity whose worst
    // violation of the others is least. For each plane i broken by more than the worst so far, the
    // velocities that break no earlier plane j more than i form a half-plane (equal violation is
    // linear in v); among those, go as far into i as the walls and the speed allow.
    float worst = 0.0f;
    for (size_t i = std::max(failed, hardCount); i < count; ++i) {
        const HalfPlane& pi = planes[i];
        if (glm::dot(pi.point - result, pi.normal) <= worst) continue;
        size_t m = 0;
        for (size_t j = 0; j < hardCount; ++j)
            scratch[m++] = planes[j];
        for (size_t j = hardCount; j < i; ++j) {
            const HalfPlane& pj = planes[j];
            // viol_j(v) <= viol_i(v)  <=>  dot(v, nj - ni) >= dot(pj, nj) - dot(pi, ni).
            const glm::vec2 dn = pj.normal - pi.normal;
            const float len = glm::length(dn);
            if (len < kEpsilon) continue;  // same direction: j is met whenever i is met at least as well
            const float c = glm::dot(pj.point, pj.normal) - glm::dot(pi.point, pi.normal);
            scratch[m++] = {dn * (c / (len * len)), dn / len};
        }
        const glm::vec2 kept = result;
        if (SolvePlanar(scratch, m, maxSpeed, pi.normal, true, preferred, result) < m) result = kept;
        worst = glm::dot(pi.point - result, pi.normal);
    }
    return false;
}

}  // namespace cattery::orca
