#pragma once
// Turns the joystick into walking: each physics step the character's rigid body moves (a physics move,
// stopped by walls) either relative to the main camera's view or along the world axes, turns to face
// where it walks, drives the walk animations and stays on the shop's side of x = −10.5. The pose is
// saved every second ("posx", "posz", "roty") and restored at creation, at height 0; a saved pose that
// is not finite, not all there, or absurdly far out is logged and replaced by the authored one.
#include <glm/glm.hpp>

#include "platform/anim/Animator.h"
#include "platform/core/Ref.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"
#include "platform/scene/Component.h"
#include "platform/scene/TypeInfo.h"
#include "player/PickManager.h"
#include "player/PlayerAvoidance.h"

namespace cattery {

class PlayerController : public Component {
public:
    // The shop's wall on the left: the character never stands at a smaller x.
    static constexpr float kMinX = -10.5f;
    // Stick deflection on either axis above which the character counts as walking.
    static constexpr float kWalkThreshold = 0.01f;
    // A saved position farther than this from the origin on either axis is not a place in the shop
    // (it spans tens of units, rooms included): it is read as no saved pose.
    static constexpr float kMaxSavedOffset = 1000.0f;

    // Scene data.
    bool cameraFacing = false;
    // Set at creation; reads false once the component is gone. One per thread: each game's own.
    static inline thread_local Ref<PlayerController> instance;
    float speed = 0.0f;  // world units per second at full deflection
    // The stick's last value, each −1 to 1.
    float _horizontalMovement = 0.0f;
    float _verticalMovement = 0.0f;
    // Taken from the own object at creation.
    Ref<RigidBody> rigbody;
    Ref<Animator> anim;
    Ref<PickManager> pickManager;
    // Keeps the walk out of the customers and helpers, when on the object.
    Ref<PlayerAvoidance> avoidance;

    void Awake() override;
    void FixedUpdate() override;
    void OnDestroy() override;

    // The joystick: Move while dragged, StopMove on release.
    void Move(glm::vec2 newMovement);
    void StopMove();

    // The stick value that walks the character along a world direction (its height ignored), as this
    // controller reads the stick: through the main camera's view when cameraFacing, else along the world
    // axes. Unit length; zero for a direction too short to follow. Scripted walks steer with it.
    glm::vec2 StickToward(glm::vec3 direction);

    static void Describe(TypeInfo<PlayerController>& t);

private:
    void SavePlayerPos();
    glm::vec3 GetDesiredMovement(float inputForward, float inputRight);
    // The main camera's right and forward, flattened onto the floor; the world axes without a camera.
    void CameraAxes(glm::vec3& right, glm::vec3& forward);

    Ref<Camera> camera_;
    bool noCameraLogged_ = false;
};

}  // namespace cattery
