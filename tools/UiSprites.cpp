// Interface sprites: thick, soft, rounded shapes. Panel, button and ring are white so that an Image tints
// them to any colour; their darker lip (a grey, not a hue) keeps the look of a raised piece when tinted.
// Stretchable sprites get a side file "UI/<name>.json" with their 9-slice borders in pixels:
//   { "size": [w, h], "border": { "left": l, "bottom": b, "right": r, "top": t } }
#include <fmt/format.h>

#include "Generators.h"

namespace cattery::assetgen {
namespace {

constexpr float kPi = 3.14159265f;

struct Border {
    int left, bottom, right, top;
};

TextAsset SliceFile(const std::string& name, const Image& img, Border b) {
    return {"UI/" + name + ".json",
            fmt::format(
                "{{\n  \"size\": [{}, {}],\n  \"border\": {{ \"left\": {}, \"bottom\": {}, \"right\": {}, "
                "\"top\": {} }}\n}}\n",
                img.width, img.height, b.left, b.bottom, b.right, b.top)};
}

// A raised rounded piece: a lip of colour `lip` under a face `lipH` pixels shorter.
void RaisedBox(Image& img, float x0, float y0, float x1, float y1, float r, float lipH, Rgba face, Rgba lip,
               Rgba faceBottom) {
    img.ForEach([&](int x, int y, float fx, float fy) {
        const float cx = (x0 + x1) / 2, hw = (x1 - x0) / 2;
        const float dl = SdRoundBox(fx, fy, cx, (y0 + y1) / 2, hw, (y1 - y0) / 2, r);
        img.Blend(x, y, lip, Cover(dl));
        const float fy1 = y1 - lipH;
        const float df = SdRoundBox(fx, fy, cx, (y0 + fy1) / 2, hw, (fy1 - y0) / 2, r);
        const Rgba col = Mix(face, faceBottom, SmoothStep(y0, fy1, fy));
        img.Blend(x, y, col, Cover(df));
    });
}

void SoftShadow(Image& img, float cx, float cy, float rx, float ry, float alpha) {
    img.ForEach([&](int x, int y, float fx, float fy) {
        const float d = std::hypot((fx - cx) / rx, (fy - cy) / ry);
        img.Blend(x, y, {0.2f, 0.15f, 0.3f, alpha}, SmoothStep(1.0f, 0.4f, d));
    });
}

// An arc of half-thickness t around (cx, cy) of radius r, kept from angle a0 to a1 (radians, increasing,
// y down so positive angles turn clockwise on screen), with round ends.
float SdArc(float x, float y, float cx, float cy, float r, float t, float a0, float a1) {
    float a = std::atan2(y - cy, x - cx);
    while (a < a0)
        a += 2 * kPi;
    if (a <= a1) return std::abs(std::hypot(x - cx, y - cy) - r) - t;
    const float e0 = std::hypot(x - (cx + r * std::cos(a0)), y - (cy + r * std::sin(a0)));
    const float e1 = std::hypot(x - (cx + r * std::cos(a1)), y - (cy + r * std::sin(a1)));
    return std::min(e0, e1) - t;
}

// A dollar sign of height s centred at (cx, cy).
float SdDollar(float x, float y, float cx, float cy, float s) {
    const float r = s * 0.2f, t = s * 0.075f;
    const float top = SdArc(x, y, cx, cy - r, r, t, kPi * 0.5f, kPi * 1.8f);
    const float bottom = SdArc(x, y, cx, cy + r, r, t, -kPi * 0.5f, kPi * 0.8f);
    const float bar = SdSegment(x, y, cx, cy - s * 0.5f, cx, cy + s * 0.5f, t * 0.7f);
    return std::min({top, bottom, bar});
}

Image Panel() {
    Image img(128, 128);
    RaisedBox(img, 0, 0, 128, 128, 36, 8, Hex(0xffffff), Hex(0xd9d9d9), Hex(0xf7f7f7));
    return img;
}

Image Button() {
    Image img(192, 96);
    RaisedBox(img, 0, 0, 192, 96, 40, 10, Hex(0xffffff), Hex(0xb4b4b4), Hex(0xe4e4e4));
    // A gloss band near the top edge of the face.
    img.ForEach([&](int x, int y, float fx, float fy) {
        const float d = SdRoundBox(fx, fy, 96, 22, 74, 9, 9);
        img.Blend(x, y, {1, 1, 1, 0.55f}, SoftCover(d, 3.0f) * (img.At(x, y).a > 0.99f ? 1.0f : 0.0f));
    });
    return img;
}

Image Coin() {
    Image img(128, 128);
    SoftShadow(img, 64, 118, 48, 9, 0.25f);
    const Rgba rim = Hex(0xe79a1c), faceTop = Hex(0xffe477), faceBottom = Hex(0xffbd2e), mark = Hex(0xe38a12);
    img.ForEach([&](int x, int y, float fx, float fy) {
        img.Blend(x, y, rim, Cover(SdCircle(fx, fy, 64, 66, 54)));
        const float face = SdCircle(fx, fy, 64, 60, 54);
        img.Blend(x, y, Mix(faceTop, faceBottom, SmoothStep(10, 110, fy)), Cover(face));
        img.Blend(x, y, Hex(0xf3a824), Cover(std::abs(face + 9) - 2.5f));
        // The sign is embossed: a light copy one pixel up and left, the dark mark on top.
        img.Blend(x, y, Hex(0xfff6c8), Cover(SdDollar(fx + 1.5f, fy + 1.5f, 64, 60, 58)));
        img.Blend(x, y, mark, Cover(SdDollar(fx, fy, 64, 60, 58)));
        const float shine = SdArc(fx, fy, 64, 60, 44, 3.5f, kPi * 1.05f, kPi * 1.4f);
        img.Blend(x, y, {1, 1, 1, 0.75f}, Cover(shine));
    });
    return img;
}

Image Banknote() {
    Image img(160, 96);
    SoftShadow(img, 80, 88, 70, 7, 0.22f);
    const Rgba paper = Hex(0x9fe39a), edge = Hex(0x5fbf69), ink = Hex(0x3f9d52);
    img.ForEach([&](int x, int y, float fx, float fy) {
        img.Blend(x, y, edge, Cover(SdRoundBox(fx, fy, 80, 47, 74, 38, 12)));
        const float face = SdRoundBox(fx, fy, 80, 43, 74, 38, 12);
        img.Blend(x, y, Mix(Hex(0xc0f0b5), paper, SmoothStep(8, 80, fy)), Cover(face));
        img.Blend(x, y, Hex(0xffffff), Cover(std::abs(face + 8) - 1.8f) * 0.8f);
        img.Blend(x, y, Hex(0xe4fbdc), Cover(SdCircle(fx, fy, 80, 43, 24)));
        img.Blend(x, y, ink, Cover(SdDollar(fx, fy, 80, 43, 34)));
        for (float cx : {26.0f, 134.0f})
            img.Blend(x, y, Hex(0x7ccd7c), Cover(SdCircle(fx, fy, cx, 43, 8)));
    });
    return img;
}

Image Star(bool filled) {
    Image img(128, 128);
    if (filled) SoftShadow(img, 64, 118, 44, 8, 0.22f);
    const Rgba outline = filled ? Hex(0xf09a1a) : Hex(0xdcd8e8);
    const Rgba fillTop = filled ? Hex(0xffe98a) : Hex(0x9a94b3, 0.6f);
    const Rgba fillBottom = filled ? Hex(0xffc52e) : Hex(0x837d9e, 0.6f);
    img.ForEach([&](int x, int y, float fx, float fy) {
        const float outer = SdStar5(fx, fy, 64, 66, 60, 0.52f, 9);
        img.Blend(x, y, outline, Cover(outer));
        const float inner = SdStar5(fx, fy, 64, 66, 48, 0.52f, 6);
        // The empty star's fill is see-through: cut the outline out under it.
        if (!filled) img.At(x, y).a *= 1.0f - Cover(inner);
        img.Blend(x, y, Mix(fillTop, fillBottom, SmoothStep(20, 110, fy)), Cover(inner));
        if (filled) {
            const float shine = std::hypot((fx - 50) / 12, (fy - 48) / 7);
            img.Blend(x, y, {1, 1, 1, 0.7f}, SmoothStep(1.0f, 0.6f, shine));
        }
    });
    return img;
}

Image Ring() {
    Image img(128, 128);
    img.ForEach([&](int x, int y, float fx, float fy) {
        img.Blend(x, y, Hex(0xffffff), Cover(std::abs(SdCircle(fx, fy, 64, 64, 54)) - 8));
    });
    return img;
}

// The buying customer's progress ring: a badge with an empty track, and the band that fills the track
// as a radial fill (white, tinted by its Image). Both share the centre and the track's radius.
constexpr float kWaitRadius = 46, kWaitBand = 10;

Image WaitRingBack() {
    Image img(128, 128);
    SoftShadow(img, 64, 70, 60, 60, 0.22f);
    img.ForEach([&](int x, int y, float fx, float fy) {
        const float disc = SdCircle(fx, fy, 64, 64, kWaitRadius + kWaitBand + 4);
        img.Blend(x, y, Hex(0xffffff, 0.95f), Cover(disc));
        img.Blend(x, y, Hex(0x6a5a7a, 0.28f),
                  Cover(std::abs(SdCircle(fx, fy, 64, 64, kWaitRadius)) - kWaitBand));
        img.Blend(x, y, Hex(0xfff6fb, 0.9f), Cover(SdCircle(fx, fy, 64, 64, kWaitRadius - kWaitBand - 3)));
    });
    return img;
}

Image WaitRingFill() {
    Image img(128, 128);
    img.ForEach([&](int x, int y, float fx, float fy) {
        const float band = std::abs(SdCircle(fx, fy, 64, 64, kWaitRadius)) - (kWaitBand - 1.5f);
        img.Blend(x, y, Mix(Hex(0xffffff), Hex(0xd8d8d8), SmoothStep(14, 114, fy)), Cover(band));
        // A light streak along the outer half of the band.
        const float shine = std::abs(SdCircle(fx, fy, 64, 64, kWaitRadius + 4)) - 2;
        img.Blend(x, y, {1, 1, 1, 0.6f}, Cover(shine) * Cover(band));
    });
    return img;
}

Image JoystickBase() {
    Image img(256, 256);
    img.ForEach([&](int x, int y, float fx, float fy) {
        const float disc = SdCircle(fx, fy, 128, 128, 122);
        img.Blend(x, y, Hex(0xffffff, 0.3f), Cover(disc));
        img.Blend(x, y, Hex(0xffffff, 0.85f), Cover(std::abs(disc + 5) - 5));
        img.Blend(x, y, Hex(0xffffff, 0.35f), Cover(std::abs(SdCircle(fx, fy, 128, 128, 70)) - 2));
        for (int i = 0; i < 4; ++i) {
            const float a = static_cast<float>(i) * kPi / 2, c = std::cos(a), s = std::sin(a);
            // An arrow tip at 100 px out, pointing away from the centre.
            auto at = [&](float along, float side) {
                return std::pair{128 + c * along - s * side, 128 + s * along + c * side};
            };
            const auto [ax, ay] = at(104, 0);
            const auto [bx, by] = at(86, -14);
            const auto [qx, qy] = at(86, 14);
            img.Blend(x, y, Hex(0xffffff, 0.8f), Cover(SdTriangle(fx, fy, ax, ay, bx, by, qx, qy) - 2.0f));
        }
    });
    return img;
}

Image JoystickKnob() {
    Image img(128, 128);
    SoftShadow(img, 64, 70, 56, 56, 0.3f);
    img.ForEach([&](int x, int y, float fx, float fy) {
        const float d = SdCircle(fx, fy, 64, 62, 52);
        img.Blend(x, y, Mix(Hex(0xffffff), Hex(0xdedde6), SmoothStep(30, 114, fy)), Cover(d));
        img.Blend(x, y, Hex(0xffffff), Cover(std::abs(d + 3) - 2) * 0.9f);
        const float shine = std::hypot((fx - 50) / 18, (fy - 40) / 11);
        img.Blend(x, y, {1, 1, 1, 0.8f}, SmoothStep(1.0f, 0.5f, shine));
    });
    return img;
}

Image TipBanner() {
    Image img(512, 112);
    img.ForEach([&](int x, int y, float fx, float fy) {
        img.Blend(x, y, {0.3f, 0.2f, 0.2f, 0.22f}, SoftCover(SdRoundBox(fx, fy, 256, 60, 248, 48, 40), 4.0f));
    });
    RaisedBox(img, 6, 4, 506, 104, 40, 9, Hex(0xfffaec), Hex(0xf5b258), Hex(0xfff1d2));
    img.ForEach([&](int x, int y, float fx, float fy) {
        const float face = SdRoundBox(fx, fy, 256, 49.5f, 250, 45.5f, 40);
        img.Blend(x, y, Hex(0xffbd5c), Cover(std::abs(face + 4) - 2.5f));
    });
    return img;
}

// The staff button's icon: a green badge with a helper in the shop's cap, head and shoulders.
Image StaffIcon() {
    Image img(128, 128);
    SoftShadow(img, 64, 70, 58, 58, 0.3f);
    img.ForEach([&](int x, int y, float fx, float fy) {
        const float badge = SdCircle(fx, fy, 64, 61, 56);
        img.Blend(x, y, Mix(Hex(0x37c08a), Hex(0x1f9d6b), SmoothStep(10, 118, fy)), Cover(badge));
        img.Blend(x, y, Hex(0xffffff), Cover(std::abs(badge + 4) - 2.5f) * 0.9f);
        // Shoulders and an apron bib.
        const float shoulders = SdRoundBox(fx, fy, 64, 104, 34, 22, 18);
        const float inside = std::max(shoulders, badge + 6);
        img.Blend(x, y, Hex(0xfbf7ef), Cover(inside));
        img.Blend(x, y, Hex(0x177a53), Cover(std::max(SdRoundBox(fx, fy, 64, 108, 14, 18, 5), badge + 6)));
        // Head and cap with its peak.
        img.Blend(x, y, Hex(0xfbe3cc), Cover(SdCircle(fx, fy, 64, 60, 21)));
        img.Blend(x, y, Hex(0x177a53), Cover(std::max(SdCircle(fx, fy, 64, 52, 23), fy - 50)));
        img.Blend(x, y, Hex(0x177a53), Cover(SdRoundBox(fx, fy, 74, 50, 22, 4, 3)));
        img.Blend(x, y, Hex(0xffc740), Cover(SdCircle(fx, fy, 64, 31, 4)));
    });
    return img;
}

}  // namespace

void MakeUiSprites(std::vector<PngAsset>& out, std::vector<TextAsset>& text) {
    out.push_back({"UI/panel.png", Panel()});
    text.push_back(SliceFile("panel", out.back().image, {40, 48, 40, 40}));
    out.push_back({"UI/button.png", Button()});
    text.push_back(SliceFile("button", out.back().image, {46, 50, 46, 42}));
    out.push_back({"UI/tip_banner.png", TipBanner()});
    text.push_back(SliceFile("tip_banner", out.back().image, {52, 56, 52, 48}));
    out.push_back({"UI/cash.png", Coin()});
    out.push_back({"UI/banknote.png", Banknote()});
    out.push_back({"UI/star.png", Star(true)});
    out.push_back({"UI/star_empty.png", Star(false)});
    out.push_back({"UI/ring.png", Ring()});
    out.push_back({"UI/wait_ring_back.png", WaitRingBack()});
    out.push_back({"UI/wait_ring.png", WaitRingFill()});
    out.push_back({"UI/joystick_base.png", JoystickBase()});
    out.push_back({"UI/joystick_knob.png", JoystickKnob()});
    out.push_back({"UI/staff_icon.png", StaffIcon()});
}

}  // namespace cattery::assetgen
