#pragma once
// Placeholder until the tween engine lands: the scene drives it once a frame.
#include <cstddef>

namespace cattery {

class TweenManager {
public:
    TweenManager();
    ~TweenManager();
    void Update(double now);
    void KillAll();
    size_t active() const;
};

}  // namespace cattery
