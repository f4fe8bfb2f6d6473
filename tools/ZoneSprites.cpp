// The unlock zone label's sprites. The badge is the round back the cash icon sits on: a soft shadow, a
// dark see-through face and a bright rim, drawn in its final colours so it reads on the wooden floor and
// on the pale mats alike. The ring is white so that one sprite serves as the dim track and, tinted and
// filled radially, as the paid share; a grey inner lip keeps it looking raised under any tint.
#include "Generators.h"

namespace cattery::assetgen {
namespace {

Image Badge() {
    Image img(192, 192);
    img.ForEach([&](int x, int y, float fx, float fy) {
        const float shadow = std::hypot(fx - 96, (fy - 101) * 1.04f);
        img.Blend(x, y, {0.18f, 0.1f, 0.2f, 0.35f}, SmoothStep(92, 78, shadow));
        const float face = SdCircle(fx, fy, 96, 94, 84);
        img.Blend(x, y, Mix(Hex(0x5a3f6e, 0.78f), Hex(0x3b2850, 0.82f), SmoothStep(20, 170, fy)),
                  Cover(face));
        img.Blend(x, y, Hex(0xffffff, 0.95f), Cover(std::abs(face + 3.0f) - 3.0f));
        // A faint gloss on the upper half of the face.
        const float gloss = std::hypot((fx - 96) / 58, (fy - 52) / 30);
        img.Blend(x, y, {1, 1, 1, 0.12f}, SmoothStep(1.0f, 0.7f, gloss) * Cover(face + 8));
    });
    return img;
}

Image Ring() {
    Image img(192, 192);
    img.ForEach([&](int x, int y, float fx, float fy) {
        const float d = SdCircle(fx, fy, 96, 96, 76);
        img.Blend(x, y, Hex(0xffffff), Cover(std::abs(d) - 11));
        // The lower inner edge in grey: the lip of a raised band.
        const float lip = std::abs(SdCircle(fx, fy, 96, 92, 68)) - 3;
        img.Blend(x, y, Hex(0xd2d2d2), Cover(lip) * Cover(std::abs(d) - 11) * SmoothStep(80, 150, fy));
    });
    return img;
}

}  // namespace

void MakeZoneSprites(std::vector<PngAsset>& out) {
    out.push_back({"UI/unlock_badge.png", Badge()});
    out.push_back({"UI/unlock_ring.png", Ring()});
}

}  // namespace cattery::assetgen
