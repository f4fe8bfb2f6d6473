#pragma once
// The progress ring above a buying customer's head, on the screen-space layer under the director's
// infoParent. Hidden until LoadNow; while shown it follows its customer 3.8 above the head and fills
// over the given seconds, then calls the customer's LoadBack once and hides.
#include <glm/glm.hpp>

#include "platform/scene/TypeInfo.h"
#include "platform/ui/WorldAnchor.h"

namespace cattery {

class CustumerAI;
class Image;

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
    WorldAnchor anchor_;  // bound at the first shown frame under its canvas
};

}  // namespace cattery
