#pragma once
// Placement of a scene object: local position, rotation and scale under an optional parent.
// Axes follow the game's convention: +x right, +y up, +z forward. Euler angles are in degrees and
// apply z, then x, then y (so yaw is the last rotation), normalised to [0, 360).
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string_view>
#include <vector>

#include "platform/core/Object.h"

namespace cattery {

class SceneObject;

class Transform {
public:
    explicit Transform(SceneObject& owner) : owner_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    SceneObject& sceneObject() const { return *owner_; }
    LifeId life() const;

    // Hierarchy
    Transform* parent() const { return parent_; }
    // keepWorld = true keeps the world placement; false keeps the local values under the new parent.
    void SetParent(Transform* newParent, bool keepWorld = true);
    size_t childCount() const { return children_.size(); }
    // Room for n children, so that parenting up to that many here allocates nothing (a stack of carried
    // pets filled during play).
    void ReserveChildren(size_t n) { children_.reserve(n); }
    const std::vector<Transform*>& children() const { return children_; }
    // A child path such as "spots/0"; nullptr when any step is missing.
    Transform* Find(std::string_view path) const;
    // Moves this transform to `index` among its parent's children (clamped): interface elements draw in
    // that order, so 0 puts it under its siblings. Nothing happens without a parent.
    void SetSiblingIndex(int index);
    bool IsChildOf(const Transform& other) const;
    Transform& root();

    // Local placement
    const glm::vec3& localPosition() const { return localPos_; }
    void SetLocalPosition(const glm::vec3& p) {
        localPos_ = p;
        MarkDirty();
    }
    const glm::quat& localRotation() const { return localRot_; }
    void SetLocalRotation(const glm::quat& q);
    const glm::vec3& localScale() const { return localScale_; }
    void SetLocalScale(const glm::vec3& s) {
        localScale_ = s;
        MarkDirty();
    }
    glm::vec3 localEulerAngles() const;
    void SetLocalEulerAngles(const glm::vec3& degrees);

    // World placement
    glm::vec3 position() const;
    void SetPosition(const glm::vec3& p);
    glm::quat rotation() const;
    void SetRotation(const glm::quat& q);
    glm::vec3 eulerAngles() const;
    void SetEulerAngles(const glm::vec3& degrees);
    glm::vec3 lossyScale() const;
    void SetPositionAndRotation(const glm::vec3& p, const glm::quat& q);

    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }

    // Turns the forward axis towards the point; the up hint keeps the roll.
    void LookAt(const glm::vec3& worldPoint, const glm::vec3& worldUp = {0, 1, 0});
    void LookAt(const Transform& target, const glm::vec3& worldUp = {0, 1, 0}) {
        LookAt(target.position(), worldUp);
    }
    void Rotate(const glm::vec3& localEulerDegrees);

    const glm::mat4& localToWorldMatrix() const;
    // The inverse of localToWorldMatrix(), kept until this transform or an ancestor changes: walkers under
    // a container that stays put set their world position every frame.
    const glm::mat4& worldToLocalMatrix() const;
    glm::vec3 TransformPoint(const glm::vec3& p) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& p) const;

    // Bumped on every change of this transform or an ancestor; renderers and physics compare it.
    uint32_t version() const { return version_; }

    // While watched, every bump of version() also bumps `counter`, so that a watcher of many transforms
    // learns with one comparison that none of them changed. Watches are counted: each Watch is undone by
    // one Unwatch, and every watch of one transform must name the same counter.
    void Watch(uint64_t& counter) {
        watchCounter_ = &counter;
        ++watches_;
    }
    void Unwatch() {
        if (watches_ > 0 && --watches_ == 0) watchCounter_ = nullptr;
    }

private:
    friend class SceneObject;
    friend class Scene;
    // Inline: tweens call the setters for every running tween every frame.
    void MarkDirty() {
        ++version_;
        dirty_ = true;
        if (watchCounter_) ++*watchCounter_;
        if (!children_.empty()) MarkChildrenDirty();
    }
    void MarkChildrenDirty();
    void UpdateCache() const;
    void DetachFromParent();

    SceneObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    glm::vec3 localPos_{0.0f};
    glm::quat localRot_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
    uint32_t version_ = 0;
    mutable bool dirty_ = true;
    mutable bool inverseStale_ = true;  // inverse_ is not the inverse of world_
    uint32_t watches_ = 0;
    uint64_t* watchCounter_ = nullptr;
    mutable glm::mat4 world_{1.0f};
    mutable glm::quat worldRot_{1.0f, 0.0f, 0.0f, 0.0f};
    mutable glm::mat4 inverse_{1.0f};
};

// Euler helpers in the transform's convention (degrees, z then x then y).
glm::quat EulerToQuat(const glm::vec3& degrees);
glm::vec3 QuatToEuler(const glm::quat& q);

}  // namespace cattery
