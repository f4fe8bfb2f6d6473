#pragma once
// An image showing a sprite, optionally only partly: with a fill method other than None, fillAmount
// (0 to 1) is the shown share, as a progress ring or bar. Without a sprite it is a plain rectangle in
// its colour. Radial fills are pies around their origin, by true angle, cut by the rectangle.
//
// A Sliced image draws its sprite in nine parts by the sprite's border: the corners keep their size
// (one canvas unit per texture pixel, over pixelsPerUnitMultiplier), the edges stretch along their
// length and the centre both ways, so rounded panels stay crisp at any size. When the rectangle is
// narrower or lower than the two borders together, both borders shrink by the same factor so the
// corners meet without overlapping. A sprite without a border, or no sprite, draws as Simple. Fills
// apply to Simple images only: a Sliced image always draws whole and ignores the fill settings.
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

    enum Type : int32_t {
        Simple = 0,
        Sliced = 1,
    };

    std::shared_ptr<Sprite> sprite;
    // Shown instead of `sprite` while set; code swaps it, scene data authors `sprite`.
    std::shared_ptr<Sprite> overrideSprite;
    int32_t fillMethod = None;
    float fillAmount = 1.0f;
    // Radial fills run clockwise from the top; false runs them the other way.
    bool fillClockwise = true;
    // Where a fill starts, by method (0 is the default of each):
    //   Horizontal  0 left, 1 right             Vertical   0 bottom, 1 top
    //   Radial90    pie around a corner: 0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right
    //   Radial180   half pie around an edge's midpoint: 0 bottom, 1 left, 2 top, 3 right
    //   Radial360   pie around the centre starting towards: 0 top, 1 right, 2 bottom, 3 left
    int32_t fillOrigin = 0;
    // Scene data calls it "imageType": "type" names the component there.
    int32_t type = Simple;
    // Sliced: false leaves the centre part out, for frames.
    bool fillCenter = true;
    // Sliced: texture pixels per canvas unit of the borders; 2 draws the corners at half size. Zero or
    // less counts as 1.
    float pixelsPerUnitMultiplier = 1.0f;

    const std::shared_ptr<Sprite>& activeSprite() const { return overrideSprite ? overrideSprite : sprite; }
    void SetFillAmount(float f) { fillAmount = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f); }

    UITexture mainTexture() const override;

    static void Describe(TypeInfo<Image>& t);

protected:
    void OnPopulateMesh(VertexHelper& vh) override;
    bool InputsChanged() override;

private:
    struct Inputs {
        const Sprite* sprite = nullptr;
        const Texture* texture = nullptr;
        glm::vec4 spriteRect{0.0f};
        glm::ivec2 textureSize{0};
        int32_t fillMethod = 0;
        float fillAmount = 0.0f;
        bool fillClockwise = false;
        int32_t fillOrigin = 0;
        glm::vec4 border{0.0f};
        int32_t type = 0;
        bool fillCenter = false;
        float pixelsPerUnitMultiplier = 0.0f;
        bool operator==(const Inputs&) const = default;
    };
    Inputs CurrentInputs() const;
    // The nine parts; false (nothing added) when the sprite has no border to slice by.
    bool AddSliced(VertexHelper& vh, const UiRect& r, Color32 c) const;
    Inputs last_;
};

}  // namespace cattery
