#pragma once
// A scrolling list: this object's rectangle is the viewport, and `content` (a child of it, usually
// taller or wider) is dragged inside it. The pointer layer calls BeginDrag, Drag and EndDrag with
// canvas positions; while dragging the content follows the pointer one for one on the axes switched
// on, and after the release it keeps the speed it had and slows down by decelerationRate.
//
// The limits are hard: the content never moves past its ends. Its top edge cannot come below the
// viewport's top nor its bottom edge above the viewport's bottom (left and right alike); a drag or a
// glide that reaches an end stops there, and dragging back moves it at once. Content no taller (no
// wider) than the viewport stays at the viewport's top (left) edge. Put a RectMask on the same object
// to cut the content to the viewport.
#include <glm/glm.hpp>

#include "platform/core/Ref.h"
#include "platform/scene/TypeInfo.h"
#include "platform/ui/RectTransform.h"

namespace cattery {

class ScrollRect : public Component {
public:
    Ref<RectTransform> content;
    bool horizontal = true;
    bool vertical = true;
    // Without inertia the content stops when the pointer lets go.
    bool inertia = true;
    // The share of its speed a gliding list keeps after one second.
    float decelerationRate = 0.135f;

    // Canvas units per second; zero at rest.
    glm::vec2 velocity() const { return velocity_; }
    bool dragging() const { return dragging_; }

    // The pointer pressed at `canvasPos` and started moving: the drag begins there (the pointer layer
    // passes the press position, so movement before the drag was recognised still counts).
    void BeginDrag(glm::vec2 canvasPos);
    void Drag(glm::vec2 canvasPos);
    // The glide starts from the speed of the last frames of the drag.
    void EndDrag();
    // Stops a glide.
    void StopMovement() { velocity_ = glm::vec2(0.0f); }

    // The viewport: this object's rectangle in canvas units.
    UiRect viewRect() const;
    // 0 with the content's bottom (left) edge on the viewport's, 1 with its top (right) edge on the
    // viewport's. Content that cannot scroll on an axis reads 1 vertically and 0 horizontally (it stays
    // at the top left); setting it then changes nothing. Set values are clamped to 0..1 and stop a glide.
    float verticalNormalizedPosition() const;
    void SetVerticalNormalizedPosition(float value);
    float horizontalNormalizedPosition() const;
    void SetHorizontalNormalizedPosition(float value);

    void OnDisable() override;
    void Update() override;

    static void Describe(TypeInfo<ScrollRect>& t);

private:
    // Moves the content by `delta` (canvas units) on the enabled axes, then back inside its limits;
    // the axes where a limit held the content.
    glm::bvec2 MoveContent(glm::vec2 delta);
    // How far the content must move to be inside its limits.
    glm::vec2 LimitOffset() const;
    float NormalizedPosition(int axis) const;
    void SetNormalizedPosition(int axis, float value);

    glm::vec2 velocity_{0.0f};
    glm::vec2 lastPointer_{0.0f};
    glm::vec2 lastContentPos_{0.0f};
    bool dragging_ = false;
};

}  // namespace cattery
