#pragma once
// An unlock zone's price label on the screen-space root "UIRoot2": it follows its zone 90 canvas units
// above the zone's screen point, shows the remaining price and the paid share.
#include "platform/scene/TypeInfo.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/WorldAnchor.h"

namespace cattery {

class UnlockUI : public Component {
public:
    static constexpr float kRaise = 90.0f;

    Ref<SceneObject> cashObj;  // scene: pulses on every payment step
    Ref<Text> textMesh;        // scene: the remaining price
    Ref<Image> fill;           // scene: the paid share, 0 to 1
    Ref<SceneObject> unlockparent;

    void Start() override;
    void LateUpdate() override;
    void Init(SceneObject* pa) { unlockparent = pa; }

    static void Describe(TypeInfo<UnlockUI>& t);

private:
    // Bound once: the label stays where its zone put it.
    WorldAnchor anchor_;
};

}  // namespace cattery
