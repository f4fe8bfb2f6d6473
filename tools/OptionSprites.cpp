// Sprites of the options panel: the gear of the options button, the two switches' on and off faces (a
// speaker, a vibrating phone; the off faces grey and struck through) and the small key cap that shows a
// button's keyboard shortcut. Each is a whole round badge, so a switch swaps one sprite for the other.
#include "Generators.h"

namespace cattery::assetgen {
namespace {

constexpr float kPi = 3.14159265f;

// A raised round badge: a darker lip below a face with a light-to-dark gradient.
void Badge(Image& img, Rgba top, Rgba bottom, Rgba lip) {
    const float c = static_cast<float>(img.width) / 2, r = c - 6;
    img.ForEach([&](int x, int y, float fx, float fy) {
        img.Blend(x, y, {0.2f, 0.15f, 0.3f, 0.25f}, SoftCover(SdCircle(fx, fy, c, c + 5, r), 3.0f));
        img.Blend(x, y, lip, Cover(SdCircle(fx, fy, c, c + 3, r)));
        img.Blend(x, y, Mix(top, bottom, SmoothStep(c - r, c + r, fy)), Cover(SdCircle(fx, fy, c, c - 2, r)));
        // A gloss crescent near the top.
        const float gloss = std::max(SdCircle(fx, fy, c, c - 2, r - 7), -SdCircle(fx, fy, c, c + 10, r - 4));
        img.Blend(x, y, {1, 1, 1, 0.3f}, Cover(gloss));
    });
}

// Part of a ring of radius r and half-thickness t around (cx, cy), within `half` radians either side of
// the +x axis, with round ends.
float SdArcRight(float x, float y, float cx, float cy, float r, float t, float half) {
    const float a = std::atan2(y - cy, x - cx);
    if (std::abs(a) <= half) return std::abs(std::hypot(x - cx, y - cy) - r) - t;
    const float ex = cx + r * std::cos(half), ey = r * std::sin(half);
    return std::min(std::hypot(x - ex, y - (cy - ey)), std::hypot(x - ex, y - (cy + ey))) - t;
}

float SdSpeaker(float x, float y, float cx, float cy) {
    const float body = SdRoundBox(x, y, cx - 22, cy, 9, 11, 3);
    const float cone = SdTriangle(x, y, cx - 18, cy - 1, cx + 2, cy - 25, cx + 2, cy + 25) - 3;
    return std::min(body, cone);
}

float SdPhone(float x, float y, float cx, float cy) {
    const float shell = std::abs(SdRoundBox(x, y, cx, cy, 17, 29, 7)) - 4;
    const float button = SdCircle(x, y, cx, cy + 21, 3);
    return std::min(shell, button);
}

// The stroke that crosses a switch out, with a ring of the badge's colour around it to part it from the icon.
void StrikeThrough(Image& img, float c, Rgba ink, Rgba gap) {
    img.ForEach([&](int x, int y, float fx, float fy) {
        const float s = SdSegment(fx, fy, c - 34, c - 36, c + 34, c + 32, 5);
        img.Blend(x, y, gap, Cover(s - 4));
        img.Blend(x, y, ink, Cover(s));
    });
}

constexpr int kSize = 128;
const Rgba kOnTop = Hex(0x7fe0b4), kOnBottom = Hex(0x3fbf8f), kOnLip = Hex(0x2f9470);
const Rgba kOffTop = Hex(0xd6d3de), kOffBottom = Hex(0xaaa6b8), kOffLip = Hex(0x85819a);
const Rgba kStrike = Hex(0xf0625c);

Image Sound(bool on) {
    Image img(kSize, kSize);
    on ? Badge(img, kOnTop, kOnBottom, kOnLip) : Badge(img, kOffTop, kOffBottom, kOffLip);
    const float c = kSize / 2.0f;
    img.ForEach([&](int x, int y, float fx, float fy) {
        float d = SdSpeaker(fx, fy, c - 4, c - 2);
        if (on)
            for (float r : {14.0f, 26.0f})
                d = std::min(d, SdArcRight(fx, fy, c + 2, c - 2, r, 3.5f, kPi * 0.28f));
        img.Blend(x, y, Hex(0xffffff), Cover(d));
    });
    if (!on) StrikeThrough(img, c, kStrike, kOffBottom);
    return img;
}

Image Haptic(bool on) {
    Image img(kSize, kSize);
    on ? Badge(img, kOnTop, kOnBottom, kOnLip) : Badge(img, kOffTop, kOffBottom, kOffLip);
    const float c = kSize / 2.0f;
    img.ForEach([&](int x, int y, float fx, float fy) {
        float d = SdPhone(fx, fy, c, c - 2);
        if (on)
            for (float side : {-1.0f, 1.0f})
                for (float k : {0.0f, 1.0f}) {
                    // Two short ticks either side: the shake.
                    const float xk = c + side * (29 + 9 * k), h = 12 - 4 * k;
                    d = std::min(d, SdSegment(fx, fy, xk, c - 2 - h, xk, c - 2 + h, 3));
                }
        img.Blend(x, y, Hex(0xffffff), Cover(d));
    });
    if (!on) StrikeThrough(img, c, kStrike, kOffBottom);
    return img;
}

// Eight cogs around a hub with a hole: the options button's face.
Image Gear() {
    Image img(kSize, kSize);
    Badge(img, Hex(0xb9a6ff), Hex(0x8c73e6), Hex(0x6b55bf));
    const float c = kSize / 2.0f;
    img.ForEach([&](int x, int y, float fx, float fy) {
        const float dx = fx - c, dy = fy - (c - 2);
        const float a = std::atan2(dy, dx), r = std::hypot(dx, dy);
        // Teeth as a radius that steps up in eight places, softened.
        const float tooth = SmoothStep(0.25f, 0.55f, 0.5f + 0.5f * std::cos(a * 8));
        const float outer = 27 + 9 * tooth;
        const float d = std::max(r - outer, 11 - r);
        img.Blend(x, y, Hex(0xffffff), Cover(d));
    });
    return img;
}

// A small light key with a darker lip; a label is drawn on it at run time.
Image KeyCap() {
    Image img(48, 48);
    img.ForEach([&](int x, int y, float fx, float fy) {
        img.Blend(x, y, {0.15f, 0.1f, 0.25f, 0.3f}, SoftCover(SdRoundBox(fx, fy, 24, 27, 21, 20, 9), 2.0f));
        img.Blend(x, y, Hex(0xa9a4bd), Cover(SdRoundBox(fx, fy, 24, 26, 21, 20, 9)));
        img.Blend(x, y, Mix(Hex(0xffffff), Hex(0xebe8f3), SmoothStep(4, 40, fy)),
                  Cover(SdRoundBox(fx, fy, 24, 22, 21, 18, 9)));
    });
    return img;
}

}  // namespace

void MakeOptionSprites(std::vector<PngAsset>& out) {
    out.push_back({"UI/option_gear.png", Gear()});
    out.push_back({"UI/sound_on.png", Sound(true)});
    out.push_back({"UI/sound_off.png", Sound(false)});
    out.push_back({"UI/haptic_on.png", Haptic(true)});
    out.push_back({"UI/haptic_off.png", Haptic(false)});
    out.push_back({"UI/keycap.png", KeyCap()});
}

}  // namespace cattery::assetgen
