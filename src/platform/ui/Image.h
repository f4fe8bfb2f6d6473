#pragma once
// An image showing a sprite, optionally only partly: with a fill method other than None, fillAmount
// (0 to 1) is the shown share, as a progress ring or bar.
#include <memory>

#include "platform/ui/Graphic.h"
#include "platform/ui/Sprite.h"

namespace cattery {

class Image : public Graphic {
  public:
    // Stored as an int so scene data can give it as a number; the values are fixed.
    enum FillMethod : int32_t {
        None = 0,
        Horizontal = 1,
        Vertical = 2,
        Radial90 = 3,
        Radial180 = 4,
        Radial360 = 5,
    };

    std::shared_ptr<Sprite> sprite;
    // Shown instead of `sprite` while set; code swaps it, scene data authors `sprite`.
    std::shared_ptr<Sprite> overrideSprite;
    int32_t fillMethod = None;
    float fillAmount = 1.0f;
    // Radial fills run clockwise from the top; false runs them the other way.
    bool fillClockwise = true;

    const std::shared_ptr<Sprite>& activeSprite() const { return overrideSprite ? overrideSprite : sprite; }
    void SetFillAmount(float f) { fillAmount = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f); }

    static void Describe(TypeInfo<Image>& t);
};

}  // namespace cattery
