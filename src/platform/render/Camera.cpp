/*
 * Picks a scene's main camera and maps world points to view, clip, viewport and screen space. An
 * enabled camera sits in its scene's SceneList, and listedIn_ remembers which list that is until
 * it is disabled or destroyed. View space looks along +z, so screen points build on viewport
 * points, which build on the view matrix and keep view depth in z.
 */
#include "platform/render/Camera.h"

#include <cmath>

#include "platform/render/SceneList.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"

namespace cattery {

namespace {
// Depth-first over active objects, as the tag search does, without collecting into a list: the
// renderer asks every frame.
Camera* FindMain(const SceneObject& o) {
    if (!o.activeInHierarchy()) return nullptr;
    // A tagged object without an enabled camera does not end the search; its children are still
    // tried.
    if (o.tag == "MainCamera")
        if (Camera* c = o.GetComponent<Camera>(); c && c->enabled()) return c;
    for (const Transform* child : o.transform().children())
        if (Camera* c = FindMain(child->sceneObject())) return c;
    return nullptr;
}
}  // namespace

Camera* Camera::main(const Scene& scene) {
    for (const SceneObject* r : scene.roots())
        if (Camera* c = FindMain(*r)) return c;
    return nullptr;
}

Camera* Camera::main() {
    return Scene::Current() ? main(*Scene::Current()) : nullptr;
}

const std::vector<Camera*>& Camera::All(const Scene& scene) {
    return SceneList<Camera>::Of(&scene);
}

Camera::~Camera() {
    // Set only if the camera dies while still listed, since OnDisable clears it; otherwise the
    // list would keep a dangling pointer.
    if (listedIn_) SceneList<Camera>::Remove(listedIn_, this);
}

void Camera::OnEnable() {
    listedIn_ = &scene();
    SceneList<Camera>::Add(listedIn_, this);
}
void Camera::OnDisable() {
    SceneList<Camera>::Remove(listedIn_, this);
    listedIn_ = nullptr;
}

glm::mat4 Camera::worldToCameraMatrix() const {
    // Placement without scale: the inverse of rotation then translation.
    const Transform& t = transform();
    const glm::mat3 r = glm::mat3_cast(t.rotation());
    const glm::mat3 rt = glm::transpose(r);
    glm::mat4 m(rt);
    // Undoes the position after the rotation: an unrotated camera at (0, 0, -10) sees the world
    // origin at z = 10.
    m[3] = glm::vec4(-(rt * t.position()), 1.0f);
    return m;
}

glm::vec3 Camera::WorldToViewportPoint(const glm::vec3& world) const {
    const glm::vec3 c = glm::vec3(worldToCameraMatrix() * glm::vec4(world, 1.0f));
    const float f = 1.0f / std::tan(glm::radians(fieldOfView) * 0.5f);
    // A point in the camera's plane would divide by zero, so it gets the viewport centre. Behind
    // the camera z is negative and x and y come out mirrored, so callers must check z.
    if (std::abs(c.z) < 1e-6f) return {0.5f, 0.5f, c.z};
    const float x = (f / aspect()) * c.x / c.z;
    const float y = f * c.y / c.z;
    return {x * 0.5f + 0.5f, y * 0.5f + 0.5f, c.z};
}

glm::mat4 Camera::projectionMatrix() const {
    const float f = 1.0f / std::tan(glm::radians(fieldOfView) * 0.5f);
    const float n = nearClipPlane, fa = farClipPlane;
    glm::mat4 p(0.0f);
    p[0][0] = f / aspect();
    p[1][1] = f;
    // With w = view z, depth runs from -1 at the near plane to 1 at the far one; the two planes
    // must differ.
    p[2][2] = (fa + n) / (fa - n);
    p[2][3] = 1.0f;
    p[3][2] = -2.0f * fa * n / (fa - n);
    return p;
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
    const glm::vec3 v = WorldToViewportPoint(world);
    return {v.x * static_cast<float>(pixelWidth), v.y * static_cast<float>(pixelHeight), v.z};
}

void Camera::Describe(TypeInfo<Camera>& t) {
    t.Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("pixelWidth", &Camera::pixelWidth)
        .Field("pixelHeight", &Camera::pixelHeight)
        .Field("targetTexture", &Camera::targetTexture)
        .Field("cullingMask", &Camera::cullingMask)
        .Field("backgroundColor", &Camera::backgroundColor)
        .Field("depth", &Camera::depth);
}

}  // namespace cattery
