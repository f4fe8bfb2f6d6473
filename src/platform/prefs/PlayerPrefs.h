#pragma once
// The static facade the game's components call for their saved values. It forwards to the current
// world's store; with none set, reads give the defaults and the first write logs an error.
#include <cstdint>
#include <string>
#include <string_view>

namespace cattery {

class PrefsStore;

// A world's hold on its preference store.
struct PrefsSlot {
    PrefsStore* store = nullptr;  // not owned
    bool warned = false;          // a write with no store was reported
};

namespace prefs_detail {
// What reads see on a thread that has no world yet: no store. Never written.
inline constexpr PrefsSlot kNone{};
// The current world's slot: for reads (never null), and for setting it (null: no world yet).
inline thread_local constinit const PrefsSlot* tRead = &kNone;
inline thread_local constinit PrefsSlot* tCurrent = nullptr;
PrefsSlot& MakeCurrent();
}  // namespace prefs_detail

class PlayerPrefs {
public:
    // Not owned; the caller keeps it alive until it sets another or null, or its world ends.
    static void SetStore(PrefsStore* store);
    static PrefsStore* Store() { return prefs_detail::tRead->store; }

    static bool HasKey(std::string_view key);
    // defaultValue for a missing key or a value of another kind.
    static int32_t GetInt(std::string_view key, int32_t defaultValue = 0);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    // The reference may be invalidated by the next write to the store.
    static const std::string& GetString(std::string_view key);
    static std::string GetString(std::string_view key, std::string_view defaultValue);

    static void SetInt(std::string_view key, int32_t value);
    static void SetFloat(std::string_view key, float value);
    static void SetString(std::string_view key, std::string_view value);

private:
    static PrefsSlot& Slot() {
        PrefsSlot* s = prefs_detail::tCurrent;
        return s ? *s : prefs_detail::MakeCurrent();
    }
};

}  // namespace cattery
