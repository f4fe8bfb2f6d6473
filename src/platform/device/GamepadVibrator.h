#pragma once
// The desktop's device bridge: answers the vibrator service's set-up calls and turns its pulses into
// gamepad rumble. "vibrate" with a duration rumbles the first connected gamepad that can, at full
// strength for that long; "cancel" stops it; with no such gamepad a pulse does nothing. Every other
// class, field, method or service is the null object. Installed with JavaBridge::SetBackend.
// Main thread only; gamepads are found through SDL's game controller subsystem, which the window loop
// initialises.
#include <SDL2/SDL_gamecontroller.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/device/JavaBridge.h"

namespace cattery {

class GamepadVibrator : public JavaBackend {
public:
    // Starts a rumble (strengths 0 to 0xFFFF, duration in ms; zero strengths stop it). False when no
    // gamepad took it.
    using RumbleFn = std::function<bool(uint16_t low, uint16_t high, uint32_t ms)>;

    static constexpr uint64_t kActivity = 1;
    static constexpr uint64_t kVibrator = 2;

    // `playerClass` is the class whose static "currentActivity" the vibrator's users read. Without a
    // rumble function the first connected gamepad with rumble gets the pulses.
    explicit GamepadVibrator(std::string playerClass, RumbleFn rumble = {});
    ~GamepadVibrator() override;
    GamepadVibrator(const GamepadVibrator&) = delete;
    GamepadVibrator& operator=(const GamepadVibrator&) = delete;

    uint64_t GetStaticObject(std::string_view className, std::string_view field) override;
    uint64_t CallObject(uint64_t target, std::string_view method, std::span<const JavaArg> args) override;
    void CallVoid(uint64_t target, std::string_view method, std::span<const JavaArg> args) override;

    // What the default rumble does.
    bool RumbleFirstGamepad(uint16_t low, uint16_t high, uint32_t ms);

private:
    SDL_GameController* FindGamepad();

    std::string playerClass_;
    RumbleFn rumble_;
    SDL_GameController* pad_ = nullptr;  // our own reference, closed when it goes away
};

}  // namespace cattery
