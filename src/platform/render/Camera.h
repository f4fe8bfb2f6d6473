#pragma once
// A perspective camera looking along its transform's forward (+z) axis. The scene's main camera is the
// first active camera on an object tagged "MainCamera". Screen points are in pixels from the bottom-left
// corner; z is the distance in front of the camera along its forward axis.
#include <glm/glm.hpp>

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

    static Camera* main(const Scene& scene);
    static Camera* main();

    float aspect() const { return pixelHeight > 0 ? static_cast<float>(pixelWidth) / pixelHeight : 1.0f; }
    // World to camera space: +x right, +y up, +z forward.
    glm::mat4 worldToCameraMatrix() const;
    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
    glm::vec3 WorldToViewportPoint(const glm::vec3& world) const;

    static void Describe(TypeInfo<Camera>& t);
};

}  // namespace cattery
