#pragma once
// Short vibration pulses for the player's actions, through the device's vibrator service. A static
// service, never created as a component. The haptic switch is read from the store at every pulse.
// Main thread only.
#include <cstdint>

#include "platform/device/JavaBridge.h"

namespace cattery {

class MultiHaptic {
public:
    // The Java class whose static field "currentActivity" holds the running activity.
    static constexpr const char* kPlayerClass = "org.cattery.app.PlayerActivity";

    // A pulse of h × 10 ms, unless "Haptic" is 0 (a missing key reads as 0).
    static void HapTic(int32_t h);
    // Vibrates whatever the switch says. A duration of 0 or less does nothing: the vibrator refuses it.
    static void Vibrate(int64_t milliseconds);
    static void Cancel();

private:
    // Fetches the bridge objects once per bridge backend; false when the device has no vibrator.
    static bool SetUp();

    static inline JavaClass playerClass;
    static inline JavaObject currentActivity;
    static inline JavaObject vibrator;
    static inline uint64_t setUpGeneration = 0;
};

}  // namespace cattery
