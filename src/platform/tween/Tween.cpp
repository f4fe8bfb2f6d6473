/*
 * Turns tween requests into entries of the scene's TweenManager and returns handles that pair that
 * manager with the new id. Each creating function finds the manager through its target's or
 * owner's scene, packs its values into vec4s and passes a life id, which the Kill functions later
 * pass again. The SequenceHandle methods forward to the manager held in the handle and return the
 * handle for chaining; without a manager they do nothing.
 */
#include "platform/tween/Tween.h"

#include "platform/core/Log.h"
#include "platform/scene/Scene.h"

namespace cattery {

namespace {

// An empty handle passes, as it has no manager to compare, and its id is left for the sequence's
// manager to deal with. A tween of another scene is refused because only its id is forwarded, and
// that id would be looked up in the wrong manager.
bool SameManager(const TweenManager* seq, const TweenHandle& t) {
    if (!t.manager() || t.manager() == seq) return true;
    Log::Warning("tween: a sequence cannot hold a tween of another scene");
    return false;
}

}  // namespace

SequenceHandle SequenceHandle::Append(const TweenHandle& t) const {
    // A refused tween is only left out: the handle still comes back, so the rest of the chain
    // applies.
    if (mgr_ && SameManager(mgr_, t)) mgr_->Append(id_, t.id());
    return *this;
}

SequenceHandle SequenceHandle::Join(const TweenHandle& t) const {
    if (mgr_ && SameManager(mgr_, t)) mgr_->Join(id_, t.id());
    return *this;
}

SequenceHandle SequenceHandle::Insert(float atTime, const TweenHandle& t) const {
    if (mgr_ && SameManager(mgr_, t)) mgr_->Insert(id_, atTime, t.id());
    return *this;
}

SequenceHandle SequenceHandle::AppendInterval(float seconds) const {
    if (mgr_) mgr_->AppendInterval(id_, seconds);
    return *this;
}

// On a handle without a manager the callback is destroyed uncalled when this returns.
SequenceHandle SequenceHandle::AppendCallback(TweenCallback cb) const {
    if (mgr_) mgr_->AppendCallback(id_, std::move(cb));
    return *this;
}

SequenceHandle SequenceHandle::InsertCallback(float atTime, TweenCallback cb) const {
    if (mgr_) mgr_->InsertCallback(id_, atTime, std::move(cb));
    return *this;
}

namespace tween {
namespace {

TweenManager& ManagerOf(Transform& t) {
    return TweenManager::Of(t.sceneObject().scene());
}

// Shared by all the transform tweens: the transform is the target, and its life id is the owner.
// No start pose is read here, and `from` stays zero except for LookAt, which carries its up vector
// in it.
TweenHandle Make(Transform& t, TweenKind kind, float duration, const glm::vec4& to, uint8_t axis = 0,
                 const glm::vec4& from = glm::vec4(0.0f)) {
    TweenManager& m = ManagerOf(t);
    return TweenHandle(&m, m.Create(kind, &t, t.life(), duration, from, to, axis));
}

// The caller's quaternion may not have unit length, so it is normalised first; glm turns a zero
// one into the identity. The parts are packed as x, y, z, w and must be read back in that order.
glm::vec4 Q(const glm::quat& q) {
    const glm::quat n = glm::normalize(q);
    return {n.x, n.y, n.z, n.w};
}

// A scalar sits in x whatever the axis: MoveY to 3 sends (3, 0, 0, 0) with axis 1.
glm::vec4 F(float v) {
    return {v, 0.0f, 0.0f, 0.0f};
}

}  // namespace

TweenHandle Move(Transform& t, const glm::vec3& target, float duration) {
    return Make(t, TweenKind::Move, duration, glm::vec4(target, 0.0f));
}
TweenHandle LocalMove(Transform& t, const glm::vec3& target, float duration) {
    return Make(t, TweenKind::LocalMove, duration, glm::vec4(target, 0.0f));
}
TweenHandle MoveX(Transform& t, float x, float duration) {
    return Make(t, TweenKind::MoveAxis, duration, F(x), 0);
}
TweenHandle MoveY(Transform& t, float y, float duration) {
    return Make(t, TweenKind::MoveAxis, duration, F(y), 1);
}
TweenHandle MoveZ(Transform& t, float z, float duration) {
    return Make(t, TweenKind::MoveAxis, duration, F(z), 2);
}
TweenHandle LocalMoveX(Transform& t, float x, float duration) {
    return Make(t, TweenKind::LocalMoveAxis, duration, F(x), 0);
}
TweenHandle LocalMoveY(Transform& t, float y, float duration) {
    return Make(t, TweenKind::LocalMoveAxis, duration, F(y), 1);
}
TweenHandle LocalMoveZ(Transform& t, float z, float duration) {
    return Make(t, TweenKind::LocalMoveAxis, duration, F(z), 2);
}

TweenHandle Rotate(Transform& t, const glm::vec3& eulerDegrees, float duration) {
    // Only the final orientation is kept, so whole turns are lost: 360 degrees is the same target
    // as 0.
    return Make(t, TweenKind::Rotate, duration, Q(EulerToQuat(eulerDegrees)));
}
TweenHandle LocalRotate(Transform& t, const glm::vec3& eulerDegrees, float duration) {
    return Make(t, TweenKind::LocalRotate, duration, Q(EulerToQuat(eulerDegrees)));
}
TweenHandle RotateQuaternion(Transform& t, const glm::quat& target, float duration) {
    return Make(t, TweenKind::Rotate, duration, Q(target));
}
TweenHandle LocalRotateQuaternion(Transform& t, const glm::quat& target, float duration) {
    return Make(t, TweenKind::LocalRotate, duration, Q(target));
}

TweenHandle Scale(Transform& t, const glm::vec3& target, float duration) {
    return Make(t, TweenKind::Scale, duration, glm::vec4(target, 0.0f));
}
TweenHandle Scale(Transform& t, float uniform, float duration) {
    return Scale(t, glm::vec3(uniform), duration);
}

TweenHandle LookAt(Transform& t, const glm::vec3& worldPoint, float duration, const glm::vec3& up) {
    // Stores the point itself rather than a rotation worked out now.
    return Make(t, TweenKind::LookAt, duration, glm::vec4(worldPoint, 0.0f), 0, glm::vec4(up, 0.0f));
}

TweenHandle Float(SceneObject& owner, float from, float to, float duration, TweenFloatCallback onValue) {
    TweenManager& m = TweenManager::Of(owner.scene());
    // There is no transform to drive, so the target is null and the owner's life alone ties the
    // tween to the object. Here `from` is a real start value.
    const TweenId id = m.Create(TweenKind::Float, nullptr, owner.life(), duration, F(from), F(to));
    // Create takes no callback, so it is attached afterwards through the new id.
    m.SetOnValue(id, std::move(onValue));
    return TweenHandle(&m, id);
}

TweenHandle Float(Component& owner, float from, float to, float duration, TweenFloatCallback onValue) {
    TweenManager& m = TweenManager::Of(owner.scene());
    // Tied to the component's own life, which is also what Kill passes for a component.
    const TweenId id = m.Create(TweenKind::Float, nullptr, owner.life(), duration, F(from), F(to));
    m.SetOnValue(id, std::move(onValue));
    return TweenHandle(&m, id);
}

SequenceHandle Sequence(SceneObject& owner) {
    TweenManager& m = TweenManager::Of(owner.scene());
    // Takes only a life, with no target or duration; the content comes from later calls on the
    // handle.
    return SequenceHandle(&m, m.CreateSequence(owner.life()));
}

SequenceHandle Sequence(Component& owner) {
    TweenManager& m = TweenManager::Of(owner.scene());
    return SequenceHandle(&m, m.CreateSequence(owner.life()));
}

// A scene that never made a tween has nothing to kill; none is made for it.
int Kill(Transform& target, bool complete) {
    TweenManager* m = TweenManager::Find(target.sceneObject().scene());
    // Passes the life id that Make gave for this transform. Tweens from Float and Sequence were
    // given their owner's life instead, which the overloads below pass.
    return m ? m->Kill(target.life(), complete) : 0;
}
int Kill(SceneObject& target, bool complete) {
    TweenManager* m = TweenManager::Find(target.scene());
    return m ? m->Kill(target.life(), complete) : 0;
}
int Kill(Component& owner, bool complete) {
    TweenManager* m = TweenManager::Find(owner.scene());
    return m ? m->Kill(owner.life(), complete) : 0;
}

}  // namespace tween
}  // namespace cattery
