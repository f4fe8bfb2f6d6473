#pragma once
// Keeps an interface element over a point of the 3D scene: its pivot goes to where the main camera sees
// the point, measured in canvas units from where its anchors put it, whatever the anchors are. Used by
// labels and markers that follow scene objects on a screen-space layer.
#include <glm/glm.hpp>

#include "platform/core/Ref.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace cattery {

class SceneObject;

class WorldAnchor {
public:
    // Finds the element's RectTransform, its Canvas and its parent's rect. False when the element has
    // no RectTransform or is under no Canvas (Place then does nothing).
    bool Bind(SceneObject& element);
    bool bound() const { return rect_ && canvas_; }
    // Puts the pivot over `world`, raised by `raise` canvas units; nothing without a main camera. The
    // camera is looked up again only when it is gone or off: the search walks the scene.
    void Place(const glm::vec3& world, float raise = 0.0f);

private:
    Ref<RectTransform> rect_;
    Ref<RectTransform> parentRect_;  // null: the canvas itself
    Ref<Canvas> canvas_;
    Ref<Camera> camera_;
};

}  // namespace cattery
