#include "player/PlayerController.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/render/Camera.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/time/Time.h"

namespace cattery {

namespace {

// Too short to normalise gives the zero vector, so a centred stick gives no direction.
glm::vec3 NormalizedOrZero(const glm::vec3& v) {
    const float len = glm::length(v);
    return len > 1e-5f ? v / len : glm::vec3(0.0f);
}

glm::vec3 Flat(glm::vec3 v) {
    v.y = 0.0f;
    return NormalizedOrZero(v);
}

}  // namespace

void PlayerController::Awake() {
    Transform& t = transform();
    // NaN for a missing key or another kind: either makes the saved pose unusable, like a NaN saved.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float x = PlayerPrefs::GetFloat("posx", nan);
    const float z = PlayerPrefs::GetFloat("posz", nan);
    const float heading = PlayerPrefs::GetFloat("roty", nan);
    const bool usable =
        std::abs(x) <= kMaxSavedOffset && std::abs(z) <= kMaxSavedOffset && std::isfinite(heading);
    if (usable) {
        t.SetPosition({x, 0.0f, z});
        t.SetRotation(EulerToQuat({0.0f, heading, 0.0f}));
    } else {
        // A pose that is not a place in the shop would be restored and saved back every second, and the
        // player would be lost for good: start where the scene puts it and save that instead.
        if (PlayerPrefs::HasKey("posx"))
            Log::Error(
                "save: the player's pose (\"posx\" {}, \"posz\" {}, \"roty\" {}) is not a place in the shop; "
                "starting at the scene's pose",
                x, z, heading);
        SavePlayerPos();
    }
    pickManager = GetComponent<PickManager>();
    rigbody = GetComponent<RigidBody>();
    anim = GetComponent<Animator>();
    avoidance = GetComponent<PlayerAvoidance>();
    if (!rigbody)
        Log::Error("PlayerController: \"{}\" has no RigidBody; it moves without collisions",
                   sceneObject().Path());
    instance = this;
    InvokeRepeating(&PlayerController::SavePlayerPos, 1.0f, 1.0f);
}

void PlayerController::OnDestroy() {
    if (instance.get() == this) instance = nullptr;
}

void PlayerController::SavePlayerPos() {
    const Transform& t = transform();
    const glm::vec3 p = t.position();
    PlayerPrefs::SetFloat("posx", p.x);
    PlayerPrefs::SetFloat("posz", p.z);
    PlayerPrefs::SetFloat("roty", t.eulerAngles().y);
}

void PlayerController::Move(glm::vec2 newMovement) {
    _horizontalMovement = newMovement.x;
    _verticalMovement = newMovement.y;
}

void PlayerController::StopMove() {
    _horizontalMovement = 0.0f;
    _verticalMovement = 0.0f;
}

void PlayerController::CameraAxes(glm::vec3& right, glm::vec3& forward) {
    right = {1, 0, 0};
    forward = {0, 0, 1};
    // The lookup walks the scene (and allocates); keep the answer while it stays the main camera.
    if (!camera_ || !camera_->isActiveAndEnabled() || !camera_->CompareTag("MainCamera"))
        camera_ = Camera::main(scene());
    if (const Camera* cam = camera_.get()) {
        right = Flat(cam->transform().right());
        forward = Flat(cam->transform().forward());
    } else if (!noCameraLogged_) {
        Log::Warning("PlayerController: no main camera; \"{}\" walks along the world axes",
                     sceneObject().Path());
        noCameraLogged_ = true;
    }
}

glm::vec3 PlayerController::GetDesiredMovement(float inputForward, float inputRight) {
    glm::vec3 right, forward;
    CameraAxes(right, forward);
    return NormalizedOrZero(forward * inputForward + right * inputRight);
}

glm::vec2 PlayerController::StickToward(glm::vec3 direction) {
    glm::vec2 d(direction.x, direction.z);
    const float len = glm::length(d);
    if (!(len > 1e-5f)) return glm::vec2(0.0f);
    d /= len;
    if (!cameraFacing) return d;
    glm::vec3 right3, forward3;
    CameraAxes(right3, forward3);
    const glm::vec2 r(right3.x, right3.z), f(forward3.x, forward3.z);
    // Walking follows f * v + r * h; solved for (h, v), since a rolled camera's flattened axes need not
    // be square to each other.
    const float det = r.x * f.y - r.y * f.x;
    glm::vec2 stick;
    if (std::abs(det) > 1e-4f) {
        stick = {(d.x * f.y - d.y * f.x) / det, (r.x * d.y - r.y * d.x) / det};
    } else {
        // A camera looking straight down or up has no flat forward: the nearest way it can walk.
        stick = {glm::dot(d, r), glm::dot(d, f)};
    }
    const float s = glm::length(stick);
    return s > 1e-5f ? stick / s : glm::vec2(0.0f);
}

void PlayerController::FixedUpdate() {
    const float h = _horizontalMovement;
    const float v = _verticalMovement;
    const float dt = Time::deltaTime();
    Transform& t = transform();
    const glm::vec3 pos = t.position();
    const bool steering = h != 0.0f || v != 0.0f;

    glm::vec3 target;
    if (cameraFacing) {
        const glm::vec3 d = GetDesiredMovement(v, h);
        if (steering) t.LookAt(pos + d);
        target = pos + d * speed * dt;
    } else {
        if (steering) t.LookAt({pos.x + h, pos.y, pos.z + v});
        target = pos + glm::vec3(h, 0.0f, v) * speed * dt;
    }
    // Walking never carries the character past the wall, so it stops there instead of stepping across and
    // being put back every other step.
    target.x = std::max(target.x, kMinX);
    // Customers and helpers are not walked through.
    if (avoidance) target = avoidance->Clip(pos, target);
    if (rigbody) {
        rigbody->MovePosition(target);
    } else {
        t.SetPosition(target);
    }

    const bool walking = std::abs(h) > kWalkThreshold || std::abs(v) > kWalkThreshold;
    if (!walking && rigbody) rigbody->SetVelocity(glm::vec3(0.0f));

    if (anim) {
        const bool hold = pickManager && pickManager->hold;
        anim->SetBool("Hold", hold);
        // The other walking parameter keeps its value; the controller decides by "Hold" first.
        anim->SetBool(hold ? "HoldWalk" : "Walk", walking);
    }

    if (pos.x < kMinX) t.SetPosition({kMinX, 0.0f, pos.z});
}

void PlayerController::Describe(TypeInfo<PlayerController>& t) {
    t.Field("cameraFacing", &PlayerController::cameraFacing)
        .Field("speed", &PlayerController::speed)
        .Method("StopMove", &PlayerController::StopMove);
}

}  // namespace cattery
