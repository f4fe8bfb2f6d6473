#pragma once
// The progress ring above a buying customer's head, on the screen-space layer under the director's
// infoParent. Hidden until LoadNow; while shown it follows its customer 3.8 above the head and fills
// over the given seconds, then calls the customer's LoadBack once and hides.
#include <glm/glm.hpp>

#include "platform/scene/TypeInfo.h"

namespace cattery {

class Camera;
class Canvas;
class CustumerAI;
class Image;
class RectTransform;

class Waiting : public Component {
public:
    Ref<SceneObject> target;
    Ref<Image> fillImg;  // scene
    bool loading = false;
    bool buyload = false;
    Ref<CustumerAI> custumerAI;
    float curtime = 0.0f;
    float tartime = 0.0f;

    void Init(SceneObject* tar, CustumerAI* custumer);
    void LoadNow(float t, bool buyload);

    void LateUpdate() override;

    static void Describe(TypeInfo<Waiting>& t);

private:
    // Puts the ring on the screen point of `world`; nothing without a camera or a canvas.
    void Place(const glm::vec3& world);

    Ref<RectTransform> rect_;
    Ref<RectTransform> parentRect_;
    Ref<Canvas> canvas_;
    Ref<Camera> camera_;
};

}  // namespace cattery
