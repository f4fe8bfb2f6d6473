#pragma once
// Tweens as game code writes them:
//
//   tween::LocalMoveY(transform(), 4.0f, 0.15f);
//   tween::Scale(transform(), 2.0f, 0.15f).SetEase(Ease::OutBack).OnComplete([this] { Land(); });
//   tween::Sequence(sceneObject())
//       .Append(tween::Move(transform(), bed, 0.3f))
//       .Join(tween::Rotate(transform(), {0, 180, 0}, 0.3f))
//       .AppendInterval(0.2f)
//       .AppendCallback([this] { Sit(); });
//
// Every tween belongs to the scene of its target (or owner) and is bound to that object: once it is
// destroyed the tween ends quietly. The default easing is OutQuad. Start values are read when the tween
// starts (after its delay; inside a sequence, when its step begins), not when it is made. Timing rules:
// TweenManager.h. Callbacks are stored inline (48 bytes of captures; more does not compile).
//
// Handles are small values; a handle to a finished or killed tween does nothing. Set a tween's delay
// before placing it in a sequence: from then on the sequence decides when it runs.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <utility>

#include "platform/tween/Ease.h"
#include "platform/tween/TweenManager.h"

namespace cattery {

class Transform;
class SceneObject;
class Component;

template <class Self>
class TweenHandleBase {
public:
    TweenHandleBase() = default;
    TweenHandleBase(TweenManager* manager, TweenId id) : mgr_(manager), id_(id) {}

    Self SetEase(Ease e) const {
        if (mgr_) mgr_->SetEase(id_, e);
        return Me();
    }
    Self SetDelay(float seconds) const {
        if (mgr_) mgr_->SetDelay(id_, seconds);
        return Me();
    }
    // Runs after the end value is written (a sequence: after its last step).
    Self OnComplete(TweenCallback cb) const {
        if (mgr_) mgr_->SetOnComplete(id_, std::move(cb));
        return Me();
    }
    // Runs after each write while the tween runs, the last one included.
    Self OnUpdate(TweenCallback cb) const {
        if (mgr_) mgr_->SetOnUpdate(id_, std::move(cb));
        return Me();
    }
    // complete = true jumps to the end: end values written, OnComplete run.
    void Kill(bool complete = false) const {
        if (mgr_) mgr_->Kill(id_, complete);
    }
    // Not yet ended, killed, or orphaned by its target's destruction.
    bool IsActive() const { return mgr_ && mgr_->IsActive(id_); }
    // Active and past its delay.
    bool IsPlaying() const { return mgr_ && mgr_->IsPlaying(id_); }

    TweenManager* manager() const { return mgr_; }
    TweenId id() const { return id_; }

protected:
    Self Me() const { return static_cast<const Self&>(*this); }
    TweenManager* mgr_ = nullptr;
    TweenId id_;
};

class TweenHandle : public TweenHandleBase<TweenHandle> {
public:
    using TweenHandleBase::TweenHandleBase;
};

class SequenceHandle : public TweenHandleBase<SequenceHandle> {
public:
    using TweenHandleBase::TweenHandleBase;

    // A sequence is built before it starts (in the frame it is made, or during its delay). A nested
    // sequence must be complete before it is placed.
    SequenceHandle Append(const TweenHandle& t) const;
    // Starts together with the previous Append, Insert or AppendInterval.
    SequenceHandle Join(const TweenHandle& t) const;
    SequenceHandle Insert(float atTime, const TweenHandle& t) const;
    SequenceHandle AppendInterval(float seconds) const;
    SequenceHandle AppendCallback(TweenCallback cb) const;
    SequenceHandle InsertCallback(float atTime, TweenCallback cb) const;

    operator TweenHandle() const { return TweenHandle(mgr_, id_); }
};

namespace tween {

using cattery::Ease;

// World and local position; the single-axis forms write only their axis, the others keep whatever
// value they have at each update.
TweenHandle Move(Transform& t, const glm::vec3& target, float duration);
TweenHandle LocalMove(Transform& t, const glm::vec3& target, float duration);
TweenHandle MoveX(Transform& t, float x, float duration);
TweenHandle MoveY(Transform& t, float y, float duration);
TweenHandle MoveZ(Transform& t, float z, float duration);
TweenHandle LocalMoveX(Transform& t, float x, float duration);
TweenHandle LocalMoveY(Transform& t, float y, float duration);
TweenHandle LocalMoveZ(Transform& t, float z, float duration);

// To the target orientation the shortest way (euler angles in degrees, as Transform uses them).
TweenHandle Rotate(Transform& t, const glm::vec3& eulerDegrees, float duration);
TweenHandle LocalRotate(Transform& t, const glm::vec3& eulerDegrees, float duration);
TweenHandle RotateQuaternion(Transform& t, const glm::quat& target, float duration);
TweenHandle LocalRotateQuaternion(Transform& t, const glm::quat& target, float duration);

// Local scale.
TweenHandle Scale(Transform& t, const glm::vec3& target, float duration);
TweenHandle Scale(Transform& t, float uniform, float duration);

// Turns the forward (+z) axis towards a fixed world point, the shortest way; the target orientation is
// worked out when the tween starts, from where the object then stands.
TweenHandle LookAt(Transform& t, const glm::vec3& worldPoint, float duration,
                   const glm::vec3& up = {0, 1, 0});

// A plain value: onValue gets the eased value each update and exactly `to` at the end.
TweenHandle Float(SceneObject& owner, float from, float to, float duration, TweenFloatCallback onValue);
TweenHandle Float(Component& owner, float from, float to, float duration, TweenFloatCallback onValue);

SequenceHandle Sequence(SceneObject& owner);
SequenceHandle Sequence(Component& owner);

// Kills every tween and sequence bound to the object (or component); returns how many there were.
int Kill(Transform& target, bool complete = false);
int Kill(SceneObject& target, bool complete = false);
int Kill(Component& owner, bool complete = false);

}  // namespace tween
}  // namespace cattery
