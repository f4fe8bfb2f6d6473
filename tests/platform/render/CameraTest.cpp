#include <gtest/gtest.h>

#include "platform/anim/Animator.h"
#include "platform/render/Camera.h"
#include "platform/scene/Scene.h"

namespace cattery {
namespace {

TEST(Camera, MainCameraAndWorldToScreen) {
    Scene scene;
    SceneObject* o = scene.CreateObject("cam");
    EXPECT_EQ(Camera::main(scene), nullptr);
    Camera* cam = o->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(scene), nullptr) << "only a camera tagged MainCamera is the main one";
    o->tag = "MainCamera";
    EXPECT_EQ(Camera::main(scene), cam);

    o->transform().SetPosition({0, 10, -10});
    o->transform().LookAt(glm::vec3(0, 0, 0));
    const glm::vec3 centre = cam->WorldToScreenPoint({0, 0, 0});
    EXPECT_NEAR(centre.x, 360.0f, 1e-3f);
    EXPECT_NEAR(centre.y, 640.0f, 1e-3f);
    EXPECT_NEAR(centre.z, std::sqrt(200.0f), 1e-3f);
    // Right of the target is right on screen; nearer the camera along its up axis is higher on screen.
    EXPECT_GT(cam->WorldToScreenPoint({1, 0, 0}).x, 360.0f);
    EXPECT_GT(cam->WorldToScreenPoint({0, 1, -1}).y, 640.0f);
    // Half the vertical field of view up from the axis reaches the top edge.
    o->transform().SetPosition({0, 0, 0});
    o->transform().SetEulerAngles({0, 0, 0});
    const float up = std::tan(glm::radians(30.0f)) * 5.0f;
    EXPECT_NEAR(cam->WorldToScreenPoint({0, up, 5}).y, 1280.0f, 1e-2f);
}

TEST(Animator, ParametersDefaultToFalseAndKeepTheirValue) {
    Scene scene;
    Animator* a = scene.CreateObject("a")->AddComponent<Animator>();
    EXPECT_FALSE(a->GetBool("Walk"));
    a->SetBool("Walk", true);
    a->SetBool("Hold", false);
    a->SetBool("Walk", true);
    EXPECT_TRUE(a->GetBool("Walk"));
    EXPECT_FALSE(a->GetBool("Hold"));
    EXPECT_EQ(a->parameters().size(), 2u);
}

}  // namespace
}  // namespace cattery
