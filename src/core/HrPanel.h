#pragma once
// The staff panel's own behaviour, on the panel's object ("UIRoot/StaffPanel"). The game screen's staff
// button calls Toggle; the panel refreshes SaveManager's labels whenever it is shown; its three buy
// buttons go through Hire, Speed and Carry, which call the economy's purchase and raise `onRefused` when
// the counter did not rise (too dear, or at the maximum) — scene data binds it to the refusal sound. The
// purchase itself stays silent.
#include "platform/scene/Event.h"
#include "platform/scene/TypeInfo.h"

namespace cattery {

class HrPanel : public Component {
public:
    // Raised after a refused purchase.
    Event onRefused;

    void OnEnable() override;

    void Toggle();
    void Close();
    void Hire();
    void Speed();
    void Carry();

    static void Describe(TypeInfo<HrPanel>& t);

private:
    // Runs one purchase; a counter that did not rise is a refusal.
    void Buy(const char* key, void (*purchase)());
    // The refusal: `onRefused`, then the scene's "StaffRefused" event where the game has named events.
    void Refused();
};

}  // namespace cattery
