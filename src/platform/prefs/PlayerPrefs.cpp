#include "platform/prefs/PlayerPrefs.h"

#include "platform/core/Log.h"
#include "platform/prefs/PrefsStore.h"

namespace cattery {
namespace {

PrefsStore* gStore = nullptr;
bool gWarned = false;
const std::string kEmpty;

// Null after logging (once) that a write went nowhere.
PrefsStore* ForWrite(std::string_view key) {
    if (!gStore && !gWarned) {
        gWarned = true;
        Log::Error("PlayerPrefs: no preference store is open; the write to \"{}\" and any after it are lost",
                   key);
    }
    return gStore;
}

}  // namespace

void PlayerPrefs::SetStore(PrefsStore* store) {
    gStore = store;
    gWarned = false;
}

PrefsStore* PlayerPrefs::Store() {
    return gStore;
}

bool PlayerPrefs::HasKey(std::string_view key) {
    return gStore && gStore->HasKey(key);
}

int32_t PlayerPrefs::GetInt(std::string_view key, int32_t defaultValue) {
    const PrefValue* v = gStore ? gStore->Find(key) : nullptr;
    return v && v->kind == PrefKind::Int ? v->intValue : defaultValue;
}

float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) {
    const PrefValue* v = gStore ? gStore->Find(key) : nullptr;
    return v && v->kind == PrefKind::Float ? v->floatValue : defaultValue;
}

const std::string& PlayerPrefs::GetString(std::string_view key) {
    return gStore ? gStore->GetString(key) : kEmpty;
}

std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    const PrefValue* v = gStore ? gStore->Find(key) : nullptr;
    return v && v->kind == PrefKind::Text ? v->text : std::string(defaultValue);
}

void PlayerPrefs::SetInt(std::string_view key, int32_t value) {
    if (PrefsStore* s = ForWrite(key)) s->SetInt(key, value);
}

void PlayerPrefs::SetFloat(std::string_view key, float value) {
    if (PrefsStore* s = ForWrite(key)) s->SetFloat(key, value);
}

void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
    if (PrefsStore* s = ForWrite(key)) s->SetString(key, value);
}

}  // namespace cattery
