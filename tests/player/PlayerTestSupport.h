#pragma once
// The player as the shop scene lays it out, on a floor, in a world of its own with a memory store and a
// main camera, driven one physics step per frame.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "platform/anim/Animator.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/Camera.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"
#include "player/PickManager.h"
#include "player/PlayerController.h"
#include "support/TestWorld.h"

namespace cattery::test {

struct PlayerRig {
    SceneObject* object = nullptr;
    PlayerController* controller = nullptr;
    RigidBody* body = nullptr;
    Animator* anim = nullptr;
    PickManager* pick = nullptr;
};

class PlayerTest : public ::testing::Test {
protected:
    static constexpr float kSpeed = 5.0f;
    static constexpr float kStep = 0.02f;

    void SetUp() override {
        store = PrefsStore::OpenMemory();
        NewScene();
    }
    void TearDown() override {
        scene.reset();
        world.reset();
    }

    // A fresh run (a new world and scene) on the same store.
    void NewScene() {
        scene.reset();
        world.reset();
        world.emplace(store.get());
        scene = std::make_unique<Scene>();
        SceneObject* floor = scene->CreateObject("Floor");
        floor->transform().SetPosition({0, -0.5f, 0});
        floor->AddComponent<BoxCollider>()->size = {60, 1, 60};
    }

    // Placed as authored, brought to life the way the loader does it.
    PlayerRig StagePlayer(glm::vec3 position, float headingDegrees, bool cameraFacing = false) {
        PlayerRig p;
        p.object = scene->CreateObject("Player", nullptr, false);
        p.object->tag = "Player";
        p.object->transform().SetPosition(position);
        p.object->transform().SetEulerAngles({0, headingDegrees, 0});
        p.body = p.object->AddComponent<RigidBody>();
        p.body->freezeRotationX = p.body->freezeRotationY = p.body->freezeRotationZ = true;
        auto* capsule = p.object->AddComponent<CapsuleCollider>();
        capsule->center = {0, 1, 0};
        p.anim = p.object->AddComponent<Animator>();
        p.pick = p.object->AddComponent<PickManager>();
        p.controller = p.object->AddComponent<PlayerController>();
        p.controller->speed = kSpeed;
        p.controller->cameraFacing = cameraFacing;
        scene->GoLive({p.object});
        return p;
    }

    // A main camera turned by pitch (down, degrees) and yaw.
    SceneObject* MainCamera(float pitch, float yaw) {
        SceneObject* cam = scene->CreateObject("Main Camera");
        cam->tag = "MainCamera";
        cam->transform().SetPosition({0, 10, -8});
        cam->transform().SetEulerAngles({pitch, yaw, 0});
        cam->AddComponent<Camera>();
        return cam;
    }

    void Steps(int n) {
        for (int i = 0; i < n; ++i)
            scene->RunFrame(kStep);
    }

    std::unique_ptr<PrefsStore> store;
    std::optional<TestWorld> world;
    std::unique_ptr<Scene> scene;
};

}  // namespace cattery::test
