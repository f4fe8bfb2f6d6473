// The goal pointer's screen arrow: a fat arrow pointing up, hot orange with a white rim and a soft dark
// halo, so it reads over the pastel floor and over the panels alike. The game turns it to point anywhere.
#include "Generators.h"

namespace cattery::assetgen {
namespace {

// The arrow's outline: a triangular head over a rounded shaft (y down, tip at the top).
float SdArrow(float x, float y) {
    const float head = SdTriangle(x, y, 64, 18, 106, 64, 22, 64) - 5.0f;
    const float shaft = SdRoundBox(x, y, 64, 88, 17, 26, 8);
    return std::min(head, shaft);
}

Image GoalArrow() {
    Image img(128, 128);
    img.ForEach([&](int x, int y, float fx, float fy) {
        const float d = SdArrow(fx, fy);
        img.Blend(x, y, {0.25f, 0.1f, 0.15f, 0.45f}, SoftCover(d - 7.0f, 4.0f));
        img.Blend(x, y, Hex(0xffffff), Cover(d - 5.0f));
        const Rgba face = Mix(Hex(0xffa126), Hex(0xf2472b), SmoothStep(14.0f, 112.0f, fy));
        img.Blend(x, y, face, Cover(d));
        // A light band down the left of the face, for a bit of volume.
        img.Blend(x, y, {1, 1, 1, 0.35f}, Cover(d + 6.0f) * SmoothStep(58.0f, 44.0f, fx));
    });
    return img;
}

}  // namespace

void MakePointerSprites(std::vector<PngAsset>& out) {
    out.push_back({"UI/goal_arrow.png", GoalArrow()});
}

}  // namespace cattery::assetgen
