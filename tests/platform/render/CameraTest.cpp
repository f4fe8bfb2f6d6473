#include <gtest/gtest.h>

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

TEST(Camera, TheRenderersProjectionAgreesWithWorldToViewportPoint) {
    Scene scene;
    SceneObject* o = scene.CreateObject("cam");
    Camera* cam = o->AddComponent<Camera>();
    cam->fieldOfView = 50.0f;
    cam->pixelWidth = 720;
    cam->pixelHeight = 1280;
    o->transform().SetPosition({-1, 11.5f, -6.2f});
    o->transform().SetEulerAngles({52, 10, 0});
    const glm::mat4 vp = cam->projectionMatrix() * cam->worldToCameraMatrix();
    for (const glm::vec3& w :
         {glm::vec3(0, 0, 0), glm::vec3(3, 1, 4), glm::vec3(-5, 0, 10), glm::vec3(2, 2, -1)}) {
        const glm::vec4 clip = vp * glm::vec4(w, 1.0f);
        const glm::vec3 viewport = cam->WorldToViewportPoint(w);
        EXPECT_NEAR(clip.x / clip.w * 0.5f + 0.5f, viewport.x, 1e-4f);
        EXPECT_NEAR(clip.y / clip.w * 0.5f + 0.5f, viewport.y, 1e-4f);
        EXPECT_NEAR(clip.w, viewport.z, 1e-4f);
    }
    // Depth runs from -1 at the near plane to 1 at the far one.
    const glm::vec3 f = o->transform().forward(), eye = o->transform().position();
    const glm::vec4 nearClip = vp * glm::vec4(eye + f * cam->nearClipPlane, 1.0f);
    const glm::vec4 farClip = vp * glm::vec4(eye + f * cam->farClipPlane, 1.0f);
    EXPECT_NEAR(nearClip.z / nearClip.w, -1.0f, 1e-4f);
    EXPECT_NEAR(farClip.z / farClip.w, 1.0f, 1e-3f);
}

}  // namespace
}  // namespace cattery
