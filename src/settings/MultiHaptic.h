#pragma once
// Short vibration pulses for the player's actions, through the device's vibrator service. A static
// service, never created as a component. The haptic switch is read from the store at every pulse.
// The thread running the game only.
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

    // Per thread, so games on two threads keep their own; refetched whenever the bridge's generation
    // moves (another backend, another world).
    static inline thread_local JavaClass playerClass;
    static inline thread_local JavaObject currentActivity;
    static inline thread_local JavaObject vibrator;
    static inline thread_local uint64_t setUpGeneration = 0;
};

}  // namespace cattery
