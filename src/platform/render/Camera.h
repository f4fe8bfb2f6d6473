#pragma once
// A perspective camera looking along its transform's forward (+z) axis. The scene's main camera is the
// first active camera on an object tagged "MainCamera". Screen points are in pixels from the bottom-left
// corner; z is the distance in front of the camera along its forward axis.
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "platform/core/Color.h"
#include "platform/render/RenderTexture.h"
#include "platform/scene/Component.h"
#include "platform/scene/TypeInfo.h"

namespace cattery {

class Scene;

class Camera : public Component {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 200.0f;
    // The size of what the camera draws into; the desktop front end keeps it at the window's size.
    int pixelWidth = 720;
    int pixelHeight = 1280;
    // Null draws to the screen; a target (a portrait camera's) sets the pixel size to its own.
    std::shared_ptr<RenderTexture> targetTexture;
    // Bit n set: objects on layer n are drawn.
    int32_t cullingMask = -1;
    Color backgroundColor{0.96f, 0.86f, 0.84f};
    // Lower draws first; the main camera draws after the cameras with targets whatever its depth.
    float depth = 0.0f;

    static Camera* main(const Scene& scene);
    static Camera* main();
    // Every enabled camera of the scene, in no order.
    static const std::vector<Camera*>& All(const Scene& scene);

    ~Camera() override;
    void OnEnable() override;
    void OnDisable() override;

    float aspect() const { return pixelHeight > 0 ? static_cast<float>(pixelWidth) / pixelHeight : 1.0f; }
    // World to camera space: +x right, +y up, +z forward.
    glm::mat4 worldToCameraMatrix() const;
    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
    glm::vec3 WorldToViewportPoint(const glm::vec3& world) const;
    // Camera space to GL clip space, the projection WorldToViewportPoint applies: depth -1 at the near
    // plane, 1 at the far one.
    glm::mat4 projectionMatrix() const;

    static void Describe(TypeInfo<Camera>& t);

private:
    const Scene* listedIn_ = nullptr;  // a scene may go without disabling its objects first
};

}  // namespace cattery
