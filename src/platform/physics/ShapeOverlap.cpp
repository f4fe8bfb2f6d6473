// Beyond the closed forms for a sphere against a sphere, a capsule or a box (the commonest moving trigger
// pairs), GJK on the shapes' cores answers it: Bullet keeps a margin around each core (the whole radius
// of a sphere or capsule, a thin skin of a box, which rounds its edges a little), so two shapes touch
// when their cores are at most the two margins apart. The penetration depth that contactPairTest works
// out with EPA is never needed and costs several times more.
#include "platform/physics/ShapeOverlap.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <algorithm>

namespace cattery::physics_detail {
namespace {

float SegmentPointDistance2(const btVector3& a, const btVector3& b, const btVector3& p) {
    const btVector3 ab = b - a;
    const float len2 = ab.length2();
    const float t = len2 > 0.0f ? std::clamp((p - a).dot(ab) / len2, 0.0f, 1.0f) : 0.0f;
    return (a + ab * t - p).length2();
}

// True when they touch or overlap; false in `handled` for pairs without a closed form.
bool SphereOverlap(const btSphereShape& sphere, const btTransform& ts, const btCollisionShape& other,
                   const btTransform& to, bool& handled) {
    handled = true;
    const btVector3 c = ts.getOrigin();
    const float r = sphere.getRadius();
    switch (other.getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE: {
            const float sum = r + static_cast<const btSphereShape&>(other).getRadius();
            return (c - to.getOrigin()).length2() <= sum * sum;
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& cap = static_cast<const btCapsuleShape&>(other);
            btVector3 axis(0, 0, 0);
            axis[cap.getUpAxis()] = cap.getHalfHeight();
            const btVector3 a = to * axis;
            const btVector3 b = to * -axis;
            const float sum = r + cap.getRadius();
            return SegmentPointDistance2(a, b, c) <= sum * sum;
        }
        case BOX_SHAPE_PROXYTYPE: {
            const btVector3 h = static_cast<const btBoxShape&>(other).getHalfExtentsWithMargin();
            const btVector3 local = to.invXform(c);
            btVector3 nearest = local;
            for (int i = 0; i < 3; ++i)
                nearest[i] = std::clamp(local[i], -h[i], h[i]);
            return (local - nearest).length2() <= r * r;
        }
        default:
            handled = false;
            return false;
    }
}

}  // namespace

bool Overlap(const btCollisionShape* a, const btTransform& ta, const btCollisionShape* b,
             const btTransform& tb) {
    bool handled = false;
    bool result = false;
    if (a->getShapeType() == SPHERE_SHAPE_PROXYTYPE)
        result = SphereOverlap(static_cast<const btSphereShape&>(*a), ta, *b, tb, handled);
    else if (b->getShapeType() == SPHERE_SHAPE_PROXYTYPE)
        result = SphereOverlap(static_cast<const btSphereShape&>(*b), tb, *a, ta, handled);
    if (handled) return result;
    const auto* ca = static_cast<const btConvexShape*>(a);
    const auto* cb = static_cast<const btConvexShape*>(b);
    btVector3 guess = tb.getOrigin() - ta.getOrigin();
    if (guess.length2() < 1e-12f) guess.setValue(1, 0, 0);
    btGjkEpaSolver2::sResults r;
    // False when the cores intersect (or GJK gives up on cores that touch).
    if (!btGjkEpaSolver2::Distance(ca, ta, cb, tb, guess, r)) return true;
    return r.distance <= ca->getMargin() + cb->getMargin();
}

}  // namespace cattery::physics_detail
