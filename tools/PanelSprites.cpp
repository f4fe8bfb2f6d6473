// Sprites of the genetics panel: the parent slots' frame, their close button and the heart between the
// parents and the baby. The frame is white so an Image tints it per slot; it slices like the panel.
#include <fmt/format.h>

#include "Generators.h"

namespace cattery::assetgen {
namespace {

// A rounded frame with a soft inner glow, thick enough to read around a portrait.
Image SlotFrame() {
    Image img(96, 96);
    img.ForEach([&](int x, int y, float fx, float fy) {
        const float outer = SdRoundBox(fx, fy, 48, 48, 46, 46, 26);
        const float inner = SdRoundBox(fx, fy, 48, 48, 38, 38, 19);
        img.Blend(x, y, Hex(0xffffff), Cover(outer));
        img.Blend(x, y, Hex(0xf2eef8), Cover(inner));
        img.Blend(x, y, Hex(0xe3dcef), Cover(inner) * SmoothStep(-8.0f, 0.0f, inner));
    });
    return img;
}

// A round coral button with a white cross and a darker lip below.
Image CloseButton() {
    Image img(80, 80);
    img.ForEach([&](int x, int y, float fx, float fy) {
        img.Blend(x, y, Hex(0xc8504f), Cover(SdCircle(fx, fy, 40, 43, 36)));
        img.Blend(x, y, Mix(Hex(0xff8a80), Hex(0xf0625c), SmoothStep(8, 70, fy)),
                  Cover(SdCircle(fx, fy, 40, 38, 34)));
        const float cross =
            std::min(SdSegment(fx, fy, 27, 25, 53, 51, 6), SdSegment(fx, fy, 53, 25, 27, 51, 6));
        img.Blend(x, y, Hex(0xffffff), Cover(cross));
    });
    return img;
}

// A plump heart: two circles over a rounded point.
Image Heart() {
    Image img(96, 96);
    img.ForEach([&](int x, int y, float fx, float fy) {
        const float lobes = std::min(SdCircle(fx, fy, 32, 36, 22), SdCircle(fx, fy, 64, 36, 22));
        const float point = SdTriangle(fx, fy, 12, 44, 84, 44, 48, 86) - 3.0f;
        const float d = std::min(lobes, point);
        img.Blend(x, y, Hex(0xe0446a), Cover(d));
        img.Blend(x, y, Mix(Hex(0xff9ab5), Hex(0xff5c86), SmoothStep(14, 80, fy)), Cover(d + 4.0f));
        img.Blend(x, y, {1, 1, 1, 0.75f}, SmoothStep(1.0f, 0.6f, std::hypot((fx - 30) / 8, (fy - 30) / 5)));
    });
    return img;
}

}  // namespace

void MakePanelSprites(std::vector<PngAsset>& out, std::vector<TextAsset>& text) {
    Image frame = SlotFrame();
    text.push_back({"UI/slot.json", fmt::format("{{\n  \"size\": [{}, {}],\n  \"border\": {{ \"left\": 30, "
                                                "\"bottom\": 30, \"right\": 30, \"top\": 30 }}\n}}\n",
                                                frame.width, frame.height)});
    out.push_back({"UI/slot.png", std::move(frame)});
    out.push_back({"UI/close.png", CloseButton()});
    out.push_back({"UI/heart.png", Heart()});
}

}  // namespace cattery::assetgen
