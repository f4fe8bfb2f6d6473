#pragma once
// The tip banner: a one-line message on screen. The banner object hides or fades itself; showing a tip
// switches it off and on so its show animation restarts even when it is already visible.
#include <string_view>

#include "platform/scene/TypeInfo.h"
#include "platform/ui/Text.h"

namespace cattery {

class Tip : public Component {
public:
    // Scene data.
    Ref<Text> text;
    Ref<SceneObject> tipobj;

    // Set at creation; reads false once the component is gone. One per thread: each game's own.
    static inline thread_local Ref<Tip> instance;

    void Awake() override;
    void OnDestroy() override;

    void ShowTip(std::string_view str);

    static void Describe(TypeInfo<Tip>& t);
};

}  // namespace cattery
