#pragma once
// The Bullet side of colliders and bodies. Private to src/platform/physics/*.cpp: nothing else may
// include Bullet headers.
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <vector>

#include "platform/core/LiveCount.h"
#include "platform/physics/Collider.h"

namespace cattery {

class RigidBody;

namespace physics_detail {

inline btVector3 ToBt(const glm::vec3& v) {
    return {v.x, v.y, v.z};
}
inline glm::vec3 ToGlm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(const glm::quat& q) {
    return {q.x, q.y, q.z, q.w};
}
inline glm::quat ToGlm(const btQuaternion& q) {
    return {q.w(), q.x(), q.y(), q.z()};
}

// What a btCollisionObject's user pointer points at.
struct Entry {
    explicit Entry(bool body) : isBody(body) {}
    bool isBody;
    bool trigger = false;
    // Trigger pass counter at the last change of the Bullet placement or shape; pairs of two entries
    // unchanged since the previous pass keep that pass's result.
    uint32_t stamp = 0;
};

// The entries whose Bullet side changed since the last trigger pass, which tests only those; each
// pass ends an epoch.
struct ChangeLog {
    std::vector<Entry*> changed;
    uint32_t epoch = 1;

    void Touch(Entry& e) {
        if (e.stamp == epoch) return;
        e.stamp = epoch;
        changed.push_back(&e);
    }
};

struct BodyState;

struct ColliderState : Entry {
    ColliderState() : Entry(false) {}
    Collider* collider = nullptr;
    SceneObject* sceneObject = nullptr;
    Transform* transform = nullptr;  // watched by the world while the collider is in it
    uint32_t id = 0;
    // Distinguishes this stay in the world from a later one of the same collider.
    uint32_t serial = 0;
    size_t index = 0;               // in the world's list
    BodyState* owner = nullptr;     // the attached body (messages, same-body filtering)
    BodyState* memberOf = nullptr;  // the body whose shape holds this one (solid colliders of a body)
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;       // a static solid or any trigger: its own object
    btTransform local = btTransform::getIdentity();  // placement in the body, for members
    // What the Bullet side was built from.
    ColliderShape builtShape;
    glm::vec3 builtCenter{0.0f};
    glm::vec3 builtScale{1.0f};
    bool builtTrigger = false;
    int builtLayer = 0;
    uint32_t syncedVersion = 0;
    bool resolve = true;
    bool badLayerLogged = false;
};

struct BodyState : Entry {
    BodyState() : Entry(true) { LiveMade(Live::Bodies); }
    ~BodyState() { LiveGone(Live::Bodies); }
    BodyState(const BodyState&) = delete;
    BodyState& operator=(const BodyState&) = delete;
    RigidBody* rb = nullptr;
    SceneObject* sceneObject = nullptr;
    Transform* transform = nullptr;  // watched by the world while the body is in it
    size_t index = 0;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<ColliderState*> members;
    bool inWorld = false;
    bool rebuild = true;
    bool wasActive = false;
    bool movedThisStep = false;
    // What the Bullet side was built from.
    float builtMass = 0.0f;
    float builtDrag = -1.0f;
    float builtAngularDrag = -1.0f;
    bool builtKinematic = false;
    bool builtGravity = true;
    glm::bvec3 builtFreeze{false};
    int builtLayer = 0;
    uint32_t syncedVersion = 0;
    bool badLayerLogged = false;
};

}  // namespace physics_detail
}  // namespace cattery
