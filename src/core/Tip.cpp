/*
 * Keeps the last banner to awake as the thread's instance and replays its object for each message.
 */
#include "core/Tip.h"

namespace cattery {

void Tip::Awake() {
    instance = this;
}

void Tip::OnDestroy() {
    // Another Tip may have taken the slot since; it must stay.
    if (instance.get() == this) instance = nullptr;
}

void Tip::ShowTip(std::string_view str) {
    if (text) text->text = str;
    if (tipobj) {
        tipobj->SetActive(false);
        tipobj->SetActive(true);
    }
}

void Tip::Describe(TypeInfo<Tip>& t) {
    t.Field("text", &Tip::text).Field("tipobj", &Tip::tipobj);
}

}  // namespace cattery
