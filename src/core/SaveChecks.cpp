#include "core/SaveChecks.h"

#include "platform/core/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/PrefsStore.h"

namespace cattery {

void CheckSavedFlag(std::string_view key) {
    PlayerPrefs::GetInt(key);  // reports a value of another kind now, not when it is first needed
    const PrefsStore* store = PlayerPrefs::Store();
    const PrefValue* v = store ? store->Find(key) : nullptr;
    if (!v || v->kind != PrefKind::Int || v->intValue == 0 || v->intValue == 1) return;
    Log::Warning("save: \"{}\" holds {}, not 0 or 1", key, v->intValue);
}

}  // namespace cattery
