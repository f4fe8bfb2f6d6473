/*
 * Serves a small fixed set of bridge calls and turns them into controller rumble. A caller reads
 * the static activity object, asks it for the vibrator service and sends void calls to the handle
 * it got; a step that does not match yields 0 or does nothing. Pulses end in rumble_, by default
 * RumbleFirstGamepad, which looks the controller up again for each call, so pads may come and go
 * between pulses.
 */
#include "platform/device/GamepadVibrator.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <limits>

namespace cattery {

GamepadVibrator::GamepadVibrator(std::string playerClass, RumbleFn rumble)
    : playerClass_(std::move(playerClass)), rumble_(std::move(rumble)) {
    if (!rumble_)
        rumble_ = [this](uint16_t low, uint16_t high, uint32_t ms) {
            // The captured this stays valid for the life of rumble_, since the object can be
            // neither copied nor moved.
            return RumbleFirstGamepad(low, high, ms);
        };
}

GamepadVibrator::~GamepadVibrator() {
    // After SDL_Quit the controller is already gone.
    if (pad_ && SDL_WasInit(SDL_INIT_GAMECONTROLLER)) SDL_GameControllerClose(pad_);
}

uint64_t GamepadVibrator::GetStaticObject(std::string_view className, std::string_view field) {
    return className == playerClass_ && field == "currentActivity" ? kActivity : 0;
}

uint64_t GamepadVibrator::CallObject(uint64_t target, std::string_view method,
                                     std::span<const JavaArg> args) {
    if (target != kActivity || method != "getSystemService" || args.size() != 1) return 0;
    const std::string_view* service = std::get_if<std::string_view>(&args[0]);
    return service && *service == "vibrator" ? kVibrator : 0;
}

void GamepadVibrator::CallVoid(uint64_t target, std::string_view method, std::span<const JavaArg> args) {
    if (target != kVibrator) return;
    if (method == "vibrate" && args.size() == 1) {
        const int64_t* ms = std::get_if<int64_t>(&args[0]);
        // The vibrator refuses durations of 0 or less; SDL takes at most 32 bits.
        if (!ms || *ms <= 0) return;
        // Clamping comes before the cast: 5,000,000,000 ms becomes 4,294,967,295 instead of
        // wrapping to 705,032,704.
        const auto duration =
            static_cast<uint32_t>(std::min<int64_t>(*ms, std::numeric_limits<uint32_t>::max()));
        rumble_(0xFFFF, 0xFFFF, duration);
    } else if (method == "cancel" && args.empty()) {
        rumble_(0, 0, 0);
    }
}

SDL_GameController* GamepadVibrator::FindGamepad() {
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) {
        pad_ = nullptr;  // freed by the subsystem's shutdown, if there was one
        return nullptr;
    }
    // A pad that is still attached is kept, so a cancel reaches the same device as the pulse
    // before it.
    if (pad_ && SDL_GameControllerGetAttached(pad_)) return pad_;
    if (pad_) {
        SDL_GameControllerClose(pad_);
        pad_ = nullptr;
    }
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (!SDL_IsGameController(i)) continue;
        // Opening an already open controller only adds a reference, which keeps ours valid whoever
        // else closes it.
        SDL_GameController* c = SDL_GameControllerOpen(i);
        if (!c) continue;
        if (SDL_GameControllerHasRumble(c)) {
            pad_ = c;
            return pad_;
        }
        // Gives back the reference just taken; otherwise each search would leave one more on a pad
        // without rumble.
        SDL_GameControllerClose(c);
    }
    return nullptr;
}

bool GamepadVibrator::RumbleFirstGamepad(uint16_t low, uint16_t high, uint32_t ms) {
    SDL_GameController* c = FindGamepad();
    return c && SDL_GameControllerRumble(c, low, high, ms) == 0;
}

}  // namespace cattery
