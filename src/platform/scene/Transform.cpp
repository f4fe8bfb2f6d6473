/*
 * Keeps a tree of local placements and derives world matrices from it on demand. Setters write
 * local values and mark the transform and its whole subtree dirty; UpdateCache later brings the
 * parent up to date and composes the world matrix from it. World setters convert their argument
 * through the parent and end in the local setters. The parent pointer and the parent's child list
 * describe the same link, so they are changed together, and SetParent then reports to the owner.
 */
#include "platform/scene/Transform.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene/SceneObject.h"

namespace cattery {

LifeId Transform::life() const {
    return owner_->life();
}

glm::quat EulerToQuat(const glm::vec3& d) {
    const glm::vec3 r = glm::radians(d);
    const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    // The rightmost factor acts first on a vector: z, then x, then y.
    return qy * qx * qz;
}

namespace {
// fmod keeps the sign of its input, so -90 stays -90 and then becomes 270, while 450 becomes 90.
float Wrap360(float deg) {
    float w = std::fmod(deg, 360.0f);
    if (w < 0) w += 360.0f;
    // fmod of a tiny negative value can round to exactly 360.
    return w >= 360.0f ? 0.0f : w;
}
}  // namespace

glm::vec3 QuatToEuler(const glm::quat& q) {
    // R = Ry * Rx * Rz; glm matrices are column-major: m[col][row].
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // Rounding can push the sine slightly past 1, where asin would return NaN.
    const float sx = std::clamp(-m[2][1], -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    if (std::abs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: fold the roll into the yaw.
        y = std::atan2(-m[0][2], m[0][0]);
        // With x near 90 degrees, y and z turn about the same axis, so only their combination is
        // defined and z can be zero.
        z = 0.0f;
    }
    return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

void Transform::MarkChildrenDirty() {
    // Goes on through children that are already dirty, because versions and watch counters must
    // move on every change.
    for (Transform* c : children_)
        c->MarkDirty();
}

void Transform::UpdateCache() const {
    if (!dirty_) return;
    glm::mat4 local = glm::translate(glm::mat4(1.0f), localPos_) * glm::mat4_cast(localRot_);
    local = glm::scale(local, localScale_);
    if (parent_) {
        // This call also refreshes the parent's worldRot_, which the next line reads directly, so
        // the order matters.
        world_ = parent_->localToWorldMatrix() * local;
        worldRot_ = parent_->worldRot_ * localRot_;
    } else {
        world_ = local;
        worldRot_ = localRot_;
    }
    dirty_ = false;
    // Inverting is left until worldToLocalMatrix asks, so transforms that are only read forwards
    // don't pay for it.
    inverseStale_ = true;
}

const glm::mat4& Transform::localToWorldMatrix() const {
    UpdateCache();
    return world_;
}

const glm::mat4& Transform::worldToLocalMatrix() const {
    UpdateCache();
    if (inverseStale_) {
        inverse_ = glm::inverse(world_);
        inverseStale_ = false;
    }
    return inverse_;
}

void Transform::SetLocalRotation(const glm::quat& q) {
    // Normalising here keeps repeated Rotate products from drifting away from unit length.
    localRot_ = glm::normalize(q);
    MarkDirty();
}

glm::vec3 Transform::localEulerAngles() const {
    return QuatToEuler(localRot_);
}
void Transform::SetLocalEulerAngles(const glm::vec3& d) {
    SetLocalRotation(EulerToQuat(d));
}

glm::vec3 Transform::position() const {
    if (!parent_) return localPos_;
    return glm::vec3(localToWorldMatrix()[3]);
}

void Transform::SetPosition(const glm::vec3& p) {
    if (!parent_) {
        SetLocalPosition(p);
        return;
    }
    // Under an unrotated parent at x = 10 with scale 2, world x = 14 becomes local x = 2.
    SetLocalPosition(glm::vec3(parent_->worldToLocalMatrix() * glm::vec4(p, 1.0f)));
}

glm::quat Transform::rotation() const {
    if (!parent_) return localRot_;
    UpdateCache();
    return worldRot_;
}

void Transform::SetRotation(const glm::quat& q) {
    if (!parent_) {
        SetLocalRotation(q);
        return;
    }
    // World rotation is parent * local, so the parent's inverse goes on the left.
    SetLocalRotation(glm::inverse(parent_->rotation()) * q);
}

void Transform::SetPositionAndRotation(const glm::vec3& p, const glm::quat& q) {
    SetPosition(p);
    SetRotation(q);
}

glm::vec3 Transform::eulerAngles() const {
    return QuatToEuler(rotation());
}
void Transform::SetEulerAngles(const glm::vec3& d) {
    SetRotation(EulerToQuat(d));
}

glm::vec3 Transform::lossyScale() const {
    glm::vec3 s = localScale_;
    for (const Transform* p = parent_; p; p = p->parent_)
        s *= p->localScale_;
    return s;
}

void Transform::LookAt(const glm::vec3& worldPoint, const glm::vec3& worldUp) {
    glm::vec3 dir = worldPoint - position();
    // Closer than about 1e-6 units there is no usable direction, and the rotation stays as it was.
    if (glm::dot(dir, dir) < 1e-12f) return;
    dir = glm::normalize(dir);
    glm::vec3 up = worldUp;
    // Looking straight along the up hint: pick another hint rather than produce NaNs.
    if (std::abs(glm::dot(dir, glm::normalize(up))) > 0.9999f) up = glm::vec3(0, 0, 1);
    // The left-handed variant maps +z onto dir, which matches forward().
    SetRotation(glm::quatLookAtLH(dir, up));
}

void Transform::Rotate(const glm::vec3& localEulerDegrees) {
    SetLocalRotation(localRot_ * EulerToQuat(localEulerDegrees));
}

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const {
    return glm::vec3(localToWorldMatrix() * glm::vec4(p, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const {
    return glm::vec3(worldToLocalMatrix() * glm::vec4(p, 1.0f));
}

void Transform::DetachFromParent() {
    if (!parent_) return;
    auto& sib = parent_->children_;
    // A set parent_ means this transform is in that parent's list, so the search result is used
    // unchecked.
    sib.erase(std::find(sib.begin(), sib.end(), this));
    parent_ = nullptr;
}

void Transform::SetParent(Transform* newParent, bool keepWorld) {
    if (newParent == parent_) return;
    // A transform cannot become its own descendant.
    for (Transform* p = newParent; p; p = p->parent_)
        if (p == this) return;
    glm::vec3 wp{}, ws{};
    glm::quat wr{};
    // World values must be read before detaching, while the old parent chain still exists.
    if (keepWorld) {
        wp = position();
        wr = rotation();
        ws = lossyScale();
    }
    DetachFromParent();
    if (newParent) {
        parent_ = newParent;
        newParent->children_.push_back(this);
    }
    if (keepWorld) {
        glm::vec3 ps(1.0f);
        for (const Transform* p = parent_; p; p = p->parent_)
            ps *= p->localScale_;
        // A world scale of 6 under ancestors scaled 2 gives a local 3. An axis whose ancestors
        // multiply to zero takes the world figure, avoiding a division by zero.
        localScale_ = glm::vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                                ps.z != 0 ? ws.z / ps.z : ws.z);
        MarkDirty();
        SetRotation(wr);
        SetPosition(wp);
    } else {
        MarkDirty();
    }
    // Comes last because the owner reads the new parent to decide whether it is a root.
    owner_->OnParentChanged();
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view step = path.substr(0, slash);
        // The last step needs its own case: npos + 1 wraps to 0, which would hand back the same
        // path forever.
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // Empty steps are skipped, so "a//b" equals "a/b" and an empty path returns this
        // transform.
        if (step.empty()) continue;
        const Transform* next = nullptr;
        for (const Transform* c : cur->children_)
            if (c->owner_->name == step) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
    }
    return const_cast<Transform*>(cur);
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& sib = parent_->children_;
    sib.erase(std::find(sib.begin(), sib.end(), this));
    // Clamped after the removal, so the size is the last valid slot: among three siblings, index 9
    // becomes 2.
    index = std::clamp(index, 0, static_cast<int>(sib.size()));
    sib.insert(sib.begin() + index, this);
}

bool Transform::IsChildOf(const Transform& other) const {
    // Starts at this transform, so it counts as a child of itself.
    for (const Transform* p = this; p; p = p->parent_)
        if (p == &other) return true;
    return false;
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_)
        t = t->parent_;
    return *t;
}

}  // namespace cattery
