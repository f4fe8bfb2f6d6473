#include "platform/prefs/PlayerPrefs.h"

#include <set>
#include "platform/core/CurrentWorld.h"

#include "platform/core/Log.h"
#include "platform/core/WorldLocal.h"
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

// The keys whose value of another kind this world has reported, for the store it reported them in: a
// key read every frame is reported once.
struct KindReports {
    const PrefsStore* store = nullptr;
    std::set<std::string, std::less<>> keys;
};

// The key's value when it is of `kind`; null when it is missing or of another kind, which the save's
// author never writes (an edited or damaged save) and so is logged.
const PrefValue* OfKind(std::string_view key, PrefKind kind) {
    const PrefsStore* s = PlayerPrefs::Store();
    const PrefValue* v = s ? s->Find(key) : nullptr;
    if (!v || v->kind == kind) return v;
    KindReports& reports = WorldLocal<KindReports>();
    if (reports.store != s) {
        reports.store = s;
        reports.keys.clear();
    }
    if (reports.keys.emplace(key).second)
        Log::Error("save: \"{}\" holds {} where {} {} is read; read as the default", key,
                   DescribePrefValue(*v), kind == PrefKind::Int ? "an" : "a", PrefKindName(kind));
    return nullptr;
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
    const PrefValue* v = OfKind(key, PrefKind::Int);
    return v ? v->intValue : defaultValue;
}

float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) {
    const PrefValue* v = OfKind(key, PrefKind::Float);
    return v ? v->floatValue : defaultValue;
}

const std::string& PlayerPrefs::GetString(std::string_view key) {
    const PrefValue* v = OfKind(key, PrefKind::Text);
    return v ? v->text : kEmpty;
}

std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    const PrefValue* v = OfKind(key, PrefKind::Text);
    return v ? v->text : std::string(defaultValue);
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
