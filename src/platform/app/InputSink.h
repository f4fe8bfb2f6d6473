#pragma once
#include <SDL2/SDL_events.h>

namespace cattery {

// What the window loop feeds: every SDL event as it is polled, then once per frame.
class InputSink {
public:
    virtual ~InputSink() = default;
    // True when the event was used.
    virtual bool HandleEvent(const SDL_Event& e) = 0;
    virtual void Frame(float dt) = 0;
};

}  // namespace cattery
