/*
 * Turns pulse requests into calls on cached Java objects: HapTic applies the stored switch and
 * scales to milliseconds, Vibrate drops empty durations, and SetUp refreshes the cache first.
 */
#include "settings/MultiHaptic.h"

#include "platform/prefs/PlayerPrefs.h"

namespace cattery {

bool MultiHaptic::SetUp() {
    if (setUpGeneration != JavaBridge::generation()) {
        // Recorded before the lookups, so a device without a vibrator is not queried again until
        // the generation moves.
        setUpGeneration = JavaBridge::generation();
        playerClass = JavaClass(kPlayerClass);
        currentActivity = playerClass.GetStatic<JavaObject>("currentActivity");
        vibrator = currentActivity.Call<JavaObject>("getSystemService", "vibrator");
    }
    return static_cast<bool>(vibrator);
}

void MultiHaptic::HapTic(int32_t h) {
    if (PlayerPrefs::GetInt("Haptic") == 0) return;
    Vibrate(static_cast<int64_t>(h) * 10);
}

void MultiHaptic::Vibrate(int64_t milliseconds) {
    if (milliseconds <= 0) return;
    if (SetUp()) vibrator.Call("vibrate", milliseconds);
}

void MultiHaptic::Cancel() {
    if (SetUp()) vibrator.Call("cancel");
}

}  // namespace cattery
