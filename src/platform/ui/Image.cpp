/*
 * Turns a sprite and its fill settings into quads or a triangle fan. OnPopulateMesh tries the
 * nine-part layout first, and when that adds nothing it goes on to a whole, straight or radial
 * fill. Those fills share one UvMap taken over the full rectangle, so a partial fill uncovers part
 * of the sprite instead of squeezing it. CurrentInputs gathers the values besides colour and
 * rectangle that shape the mesh; a new setting has to be added there too, or changing it will not
 * trigger a rebuild.
 */
#include "platform/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace cattery {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDeg = kPi / 180.0f;

// Maps a point of the rectangle to the sprite's UVs.
struct UvMap {
    glm::vec2 min, size, uvMin, uvSize;
    glm::vec2 At(glm::vec2 p) const {
        // A rectangle without width or height maps to the start of the UV range instead of
        // dividing by zero.
        const glm::vec2 f{size.x != 0.0f ? (p.x - min.x) / size.x : 0.0f,
                          size.y != 0.0f ? (p.y - min.y) / size.y : 0.0f};
        return uvMin + f * uvSize;
    }
};

UvMap MapFor(const UiRect& r, const Sprite* sprite) {
    UvMap m{r.min, r.size(), {0.0f, 0.0f}, {1.0f, 1.0f}};
    // Without a usable texture and sprite rectangle the UVs stay 0 to 1. Otherwise the sprite's
    // pixel rectangle is divided by the texture size: x 64 and width 32 in a texture 256 wide give
    // uvMin.x 0.25 and uvSize.x 0.125.
    if (sprite && sprite->texture && sprite->texture->width > 0 && sprite->texture->height > 0 &&
        sprite->rect.z > 0.0f && sprite->rect.w > 0.0f) {
        const glm::vec2 tex{static_cast<float>(sprite->texture->width),
                            static_cast<float>(sprite->texture->height)};
        m.uvMin = glm::vec2(sprite->rect.x, sprite->rect.y) / tex;
        m.uvSize = glm::vec2(sprite->rect.z, sprite->rect.w) / tex;
    }
    return m;
}

void AddPart(VertexHelper& vh, const UvMap& m, glm::vec2 min, glm::vec2 max, Color32 c) {
    AddQuad(vh, min, max, m.At(min), m.At(max), c);
}

// Where a ray from a point inside or on the rectangle leaves it.
glm::vec2 Exit(const UiRect& r, glm::vec2 from, glm::vec2 dir) {
    // Nearly zero components are skipped: the cosine of 90 degrees can come out as about -4e-8,
    // and from the bottom-left corner that would count as reaching the left edge at once and end
    // the ray there.
    constexpr float kEps = 1e-6f;
    float t = std::numeric_limits<float>::max();
    if (dir.x > kEps) t = std::min(t, (r.max.x - from.x) / dir.x);
    if (dir.x < -kEps) t = std::min(t, (r.min.x - from.x) / dir.x);
    if (dir.y > kEps) t = std::min(t, (r.max.y - from.y) / dir.y);
    if (dir.y < -kEps) t = std::min(t, (r.min.y - from.y) / dir.y);
    return from + dir * std::max(t, 0.0f);
}

// A triangle fan from `centre`: the boundary point at the start angle, the rectangle's corners inside
// the sweep in sweep order, the boundary point at the end angle. One triangle per corner passed, plus one.
void AddPie(VertexHelper& vh, const UiRect& r, const UvMap& m, Color32 c, glm::vec2 centre, float startDeg,
            float totalDeg, float amount, bool clockwise) {
    const float start = startDeg * kDeg;
    const float sweep = totalDeg * amount * kDeg;
    const float sign = clockwise ? -1.0f : 1.0f;
    struct Corner {
        float rel;
        glm::vec2 p;
    } corners[4];
    int n = 0;
    constexpr float kAngleEps = 1e-5f;
    const glm::vec2 rectCorners[4] = {r.min, {r.min.x, r.max.y}, r.max, {r.max.x, r.min.y}};
    for (const glm::vec2& p : rectCorners) {
        const glm::vec2 d = p - centre;
        if (glm::dot(d, d) < 1e-8f) continue;  // the pie's own origin
        // Angle travelled from the start to this corner in the sweep's direction, brought into 0
        // to 2 pi: for a clockwise start at 90 degrees, a corner at 45 gives (45 - 90) * -1 = 45.
        float rel = std::fmod((std::atan2(d.y, d.x) - start) * sign, 2.0f * kPi);
        if (rel < 0.0f) rel += 2.0f * kPi;
        // Corners on the start or end ray are left out, as Exit already supplies those points. A
        // quarter pie from the bottom-left at amount 1 therefore keeps just the top-right corner
        // and makes two triangles.
        if (!(rel > kAngleEps && rel < sweep - kAngleEps)) continue;
        // Insertion by angle: at most four.
        int at = n++;
        for (; at > 0 && corners[at - 1].rel > rel; --at)
            corners[at] = corners[at - 1];
        corners[at] = {rel, p};
    }

    const int32_t first = vh.currentVertCount();
    auto add = [&](glm::vec2 p) { vh.AddVert({p.x, p.y, 0.0f}, c, m.At(p)); };
    add(centre);
    add(Exit(r, centre, {std::cos(start), std::sin(start)}));
    for (int k = 0; k < n; ++k)
        add(corners[k].p);
    const float end = start + sign * sweep;
    add(Exit(r, centre, {std::cos(end), std::sin(end)}));
    // The vertices were added in sweep order, so neighbours pair up into the fan; a
    // counter-clockwise fill winds the other way.
    for (int32_t k = first + 1; k + 1 < vh.currentVertCount(); ++k)
        vh.AddTriangle(first, k, k + 1);
}

}  // namespace

UITexture Image::mainTexture() const {
    const auto& s = activeSprite();
    return {s ? s->texture.get() : nullptr, nullptr};
}

bool Image::AddSliced(VertexHelper& vh, const UiRect& r, Color32 c) const {
    const Sprite* s = activeSprite().get();
    if (!s || !s->hasBorder() || !s->texture || s->texture->width <= 0 || s->texture->height <= 0 ||
        s->rect.z <= 0.0f || s->rect.w <= 0.0f)
        return false;
    const glm::vec2 tex{static_cast<float>(s->texture->width), static_cast<float>(s->texture->height)};
    const glm::vec4& sr = s->rect;
    const glm::vec4& b = s->border;
    // Texture coordinates of the four cuts along each axis: outer edge, border, border, outer edge.
    const float u[4] = {sr.x / tex.x, (sr.x + b.x) / tex.x, (sr.x + sr.z - b.z) / tex.x,
                        (sr.x + sr.z) / tex.x};
    const float v[4] = {sr.y / tex.y, (sr.y + b.y) / tex.y, (sr.y + sr.w - b.w) / tex.y,
                        (sr.y + sr.w) / tex.y};

    const float ppu = pixelsPerUnitMultiplier > 0.0f ? pixelsPerUnitMultiplier : 1.0f;
    float cut[2][4];
    for (int axis = 0; axis < 2; ++axis) {
        const float lo = r.min[axis], hi = r.max[axis];
        float first = b[axis] / ppu, second = b[axis + 2] / ppu;
        const float span = std::max(hi - lo, 0.0f);
        // Borders of 30 and 10 on a span of 20 give k = 0.5, so 15 and 5. With no borders and no
        // span the test is false, so nothing is divided by zero.
        const bool shrink = first + second > span;
        if (shrink) {
            // Too small for both borders: each keeps its share, and they meet with no middle part.
            const float k = span / (first + second);
            first *= k;
            second *= k;
        }
        cut[axis][0] = lo;
        cut[axis][1] = lo + first;
        // Reuses the first cut when shrinking, since hi - second could differ by rounding and
        // leave a sliver of middle part.
        cut[axis][2] = shrink ? cut[axis][1] : hi - second;
        cut[axis][3] = hi;
    }
    const float* x = cut[0];
    const float* y = cut[1];
    // Bottom row first, left to right; parts of no width or height (a zero border, a meeting of the
    // borders) add nothing.
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            if (i == 1 && j == 1 && !fillCenter) continue;
            if (!(x[i + 1] > x[i]) || !(y[j + 1] > y[j])) continue;
            AddQuad(vh, {x[i], y[j]}, {x[i + 1], y[j + 1]}, {u[i], v[j]}, {u[i + 1], v[j + 1]}, c);
        }
    return true;
}

void Image::OnPopulateMesh(VertexHelper& vh) {
    const UiRect r = rect();
    const Color32 c = Color32::From(color);
    if (type == Sliced && AddSliced(vh, r, c)) return;
    const UvMap m = MapFor(r, activeSprite().get());
    const float amount = std::clamp(fillAmount, 0.0f, 1.0f);
    // Comes before the amount test, so an image without a fill method draws whole even at
    // fillAmount 0. Unknown methods also land here.
    if (fillMethod < Horizontal || fillMethod > Radial360) {
        AddPart(vh, m, r.min, r.max, c);
        return;
    }
    if (amount <= 0.0f) return;
    const glm::vec2 size = r.size();
    switch (fillMethod) {
        case Horizontal: {
            // At 100 wide and amount 0.25 the bar covers 25 units and a quarter of the sprite's UV
            // width.
            const float w = size.x * amount;
            if (fillOrigin == 1)
                AddPart(vh, m, {r.max.x - w, r.min.y}, r.max, c);
            else
                AddPart(vh, m, r.min, {r.min.x + w, r.max.y}, c);
            return;
        }
        case Vertical: {
            const float h = size.y * amount;
            if (fillOrigin == 1)
                AddPart(vh, m, {r.min.x, r.max.y - h}, r.max, c);
            else
                AddPart(vh, m, r.min, {r.max.x, r.min.y + h}, c);
            return;
        }
        default:
            break;
    }
    // Keeps the index within the four-entry tables below: 4 wraps to 0.
    const int32_t origin = fillOrigin & 3;
    const float k = static_cast<float>(origin);
    const glm::vec2 mid = r.center();
    if (fillMethod == Radial90) {
        const glm::vec2 corner[4] = {r.min, {r.min.x, r.max.y}, r.max, {r.max.x, r.min.y}};
        // Each origin turns the pie a quarter clockwise: origin 0 starts at 90 degrees, origin 1
        // at 0. The counter-clockwise fill starts at the other end of the same quarter, 0 degrees
        // for origin 0, and sweeps back.
        const float cw = 90.0f - 90.0f * k;
        AddPie(vh, r, m, c, corner[origin], fillClockwise ? cw : cw - 90.0f, 90.0f, amount, fillClockwise);
    } else if (fillMethod == Radial180) {
        const glm::vec2 edge[4] = {{mid.x, r.min.y}, {r.min.x, mid.y}, {mid.x, r.max.y}, {r.max.x, mid.y}};
        const float cw = 180.0f - 90.0f * k;
        AddPie(vh, r, m, c, edge[origin], fillClockwise ? cw : cw - 180.0f, 180.0f, amount, fillClockwise);
    } else {
        AddPie(vh, r, m, c, mid, 90.0f - 90.0f * k, 360.0f, amount, fillClockwise);
    }
}

Image::Inputs Image::CurrentInputs() const {
    Inputs in;
    if (const Sprite* s = activeSprite().get()) {
        in.sprite = s;
        // The sprite's values are copied next to its address, so editing a sprite or its texture's
        // size in place is noticed as well as swapping it.
        in.spriteRect = s->rect;
        in.border = s->border;
        if (s->texture) {
            in.texture = s->texture.get();
            in.textureSize = {s->texture->width, s->texture->height};
        }
    }
    in.fillMethod = fillMethod;
    in.fillAmount = fillAmount;
    in.fillClockwise = fillClockwise;
    in.fillOrigin = fillOrigin;
    in.type = type;
    in.fillCenter = fillCenter;
    in.pixelsPerUnitMultiplier = pixelsPerUnitMultiplier;
    return in;
}

bool Image::InputsChanged() {
    const Inputs now = CurrentInputs();
    if (now == last_) return false;
    last_ = now;
    return true;
}

void Image::Describe(TypeInfo<Image>& t) {
    t.Base<Graphic>()
        .Field("sprite", &Image::sprite)
        .Field("overrideSprite", &Image::overrideSprite)
        .Field("fillMethod", &Image::fillMethod)
        .Field("fillAmount", &Image::fillAmount)
        .Field("fillClockwise", &Image::fillClockwise)
        .Field("fillOrigin", &Image::fillOrigin)
        .Field("imageType", &Image::type)
        .Field("fillCenter", &Image::fillCenter)
        .Field("pixelsPerUnitMultiplier", &Image::pixelsPerUnitMultiplier);
}

}  // namespace cattery
