#include "platform/prefs/PlayerPrefs.h"

#include "platform/core/CurrentWorld.h"
#include "platform/core/Log.h"
#include "platform/prefs/PrefsStore.h"

namespace cattery {
namespace {

const std::string kEmpty;

// Null after logging (once per store setting) that a write went nowhere.
PrefsStore* ForWrite(PrefsSlot& slot, std::string_view key) {
    if (!slot.store && !slot.warned) {
        slot.warned = true;
        Log::Error("PlayerPrefs: no preference store is open; the write to \"{}\" and any after it are lost",
                   key);
    }
    return slot.store;
}

}  // namespace

namespace prefs_detail {

PrefsSlot& MakeCurrent() {
    CurrentWorld();
    return *tCurrent;
}

}  // namespace prefs_detail

void PlayerPrefs::SetStore(PrefsStore* store) {
    PrefsSlot& slot = Slot();
    slot.store = store;
    slot.warned = false;
}

bool PlayerPrefs::HasKey(std::string_view key) {
    const PrefsStore* s = Store();
    return s && s->HasKey(key);
}

int32_t PlayerPrefs::GetInt(std::string_view key, int32_t defaultValue) {
    const PrefsStore* s = Store();
    const PrefValue* v = s ? s->Find(key) : nullptr;
    return v && v->kind == PrefKind::Int ? v->intValue : defaultValue;
}

float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) {
    const PrefsStore* s = Store();
    const PrefValue* v = s ? s->Find(key) : nullptr;
    return v && v->kind == PrefKind::Float ? v->floatValue : defaultValue;
}

const std::string& PlayerPrefs::GetString(std::string_view key) {
    const PrefsStore* s = Store();
    return s ? s->GetString(key) : kEmpty;
}

std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    const PrefsStore* s = Store();
    const PrefValue* v = s ? s->Find(key) : nullptr;
    return v && v->kind == PrefKind::Text ? v->text : std::string(defaultValue);
}

void PlayerPrefs::SetInt(std::string_view key, int32_t value) {
    if (PrefsStore* s = ForWrite(Slot(), key)) s->SetInt(key, value);
}

void PlayerPrefs::SetFloat(std::string_view key, float value) {
    if (PrefsStore* s = ForWrite(Slot(), key)) s->SetFloat(key, value);
}

void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
    if (PrefsStore* s = ForWrite(Slot(), key)) s->SetString(key, value);
}

}  // namespace cattery
