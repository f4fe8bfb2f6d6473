// The camera rig's hold: while its hold object (the genetics panel) is shown the follower leaves the
// camera where a breeding room moved it, and once the object is hidden it eases back to its follow pose.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "platform/scene/Scene.h"
#include "platform/tween/Tween.h"
#include "player/CameraFollow.h"
#include "support/TestWorld.h"

namespace cattery {
namespace {

constexpr float kDt = 1.0f / 120.0f;

float DegreesBetween(const glm::quat& a, const glm::quat& b) {
    const glm::quat d = glm::inverse(a) * b;
    return glm::degrees(2.0f * std::asin(std::min(1.0f, glm::length(glm::vec3(d.x, d.y, d.z)))));
}

class CameraHold : public ::testing::Test {
protected:
    void SetUp() override {
        target = scene.CreateObject("CameraTarget");
        cam = scene.CreateObject("Main Camera");
        cam->transform().SetPosition(home);
        cam->transform().SetEulerAngles({52, 0, 0});
        homeRot = cam->transform().rotation();
        panelRoot = scene.CreateObject("UIRoot");
        panel = scene.CreateObject("GeneticPanel", &panelRoot->transform());
        panel->SetActive(false);
        follow = cam->AddComponent<CameraFollow>();
        follow->target = target;
        follow->holdWhile = panel;
        scene.RunFrame(kDt);  // offsets captured: (-1, -6.2) from the target at the origin
    }
    void RunFor(float seconds) {
        for (int i = 0, n = int(seconds / kDt + 0.5f); i < n; ++i)
            scene.RunFrame(kDt);
    }
    // A room's opening: the camera tweened to its viewing point while the panel shows.
    void OpenPanel() {
        tween::Move(cam->transform(), look, 0.8f);
        tween::Rotate(cam->transform(), {63, 0, 0}, 0.8f);
        panel->SetActive(true);
    }

    test::TestWorld world;
    Scene scene;
    SceneObject* target = nullptr;
    SceneObject* cam = nullptr;
    SceneObject* panelRoot = nullptr;
    SceneObject* panel = nullptr;
    CameraFollow* follow = nullptr;
    const glm::vec3 home{-1, 11.5f, -6.2f};
    const glm::vec3 look{4, 7, -0.6f};
    glm::quat homeRot;
};

TEST_F(CameraHold, LeavesTheRoomsMoveAloneWhileThePanelShowsThenEasesBack) {
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        OpenPanel();
        RunFor(1.0f);
        EXPECT_TRUE(follow->holding());
        EXPECT_LT(glm::distance(cam->transform().position(), look), 1e-4f) << "the move is not fought";
        EXPECT_LT(DegreesBetween(cam->transform().rotation(), glm::quat(glm::radians(glm::vec3(63, 0, 0)))),
                  0.01f);
        target->transform().SetPosition({1, 0, 1});  // the player walks on while it looks
        RunFor(0.5f);
        EXPECT_LT(glm::distance(cam->transform().position(), look), 1e-4f) << "still held";

        panel->SetActive(false);
        scene.RunFrame(kDt);
        EXPECT_FALSE(follow->holding());
        EXPECT_TRUE(follow->returning());
        const glm::vec3 goal = glm::vec3(1, 0, 1) + glm::vec3(-1, 11.5f, -6.2f);
        // Smooth: the first frame closes 20/120 of the gap, neither nothing nor all of it.
        const glm::vec3 p1 = cam->transform().position();
        EXPECT_NEAR(glm::distance(p1, goal), glm::distance(look, goal) * (1.0f - 20.0f / 120.0f), 1e-3f);
        const float d1 = DegreesBetween(cam->transform().rotation(), homeRot);
        EXPECT_GT(d1, 5.0f);
        EXPECT_LT(d1, 11.0f);
        RunFor(0.1f);
        EXPECT_LT(DegreesBetween(cam->transform().rotation(), homeRot), d1) << "the rotation eases back";
        RunFor(1.0f);
        EXPECT_FALSE(follow->returning());
        EXPECT_EQ(cam->transform().position(), goal) << "height and offset of the follow pose";
        EXPECT_LT(DegreesBetween(cam->transform().rotation(), homeRot), 1e-3f);

        // Following as before: only x and z, rotation untouched.
        target->transform().SetPosition({0, 0, 0});
        RunFor(1.0f);
        EXPECT_LT(glm::distance(cam->transform().position(), home), 1e-4f);
    }
}

TEST_F(CameraHold, APanelClosedMidMoveStopsTheMove) {
    OpenPanel();
    RunFor(0.3f);
    panel->SetActive(false);
    RunFor(0.3f);  // the room's move would still have 0.2 s to run
    EXPECT_LT(glm::distance(cam->transform().position(), home), 0.05f) << "the leftover tween does not win";
    RunFor(1.0f);
    EXPECT_LT(glm::distance(cam->transform().position(), home), 1e-4f);
    EXPECT_LT(DegreesBetween(cam->transform().rotation(), homeRot), 1e-3f);
}

TEST_F(CameraHold, HoldsWhileTheObjectIsActiveInTheHierarchyOnly) {
    panel->SetActive(true);
    panelRoot->SetActive(false);  // shown itself, but its parent is hidden
    target->transform().SetPosition({2, 0, 0});
    RunFor(0.5f);
    EXPECT_FALSE(follow->holding());
    EXPECT_LT(glm::distance(cam->transform().position(), home + glm::vec3(2, 0, 0)), 1e-4f);

    panelRoot->SetActive(true);
    cam->transform().SetPosition(look);
    RunFor(0.5f);
    EXPECT_EQ(cam->transform().position(), look);

    scene.Destroy(panel);  // a hold object that is gone holds nothing
    RunFor(1.0f);
    EXPECT_LT(glm::distance(cam->transform().position(), home + glm::vec3(2, 0, 0)), 1e-4f);
}

}  // namespace
}  // namespace cattery
