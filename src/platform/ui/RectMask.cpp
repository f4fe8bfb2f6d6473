/*
 * Works out the rectangle an element may show through and cuts its mesh to it. Graphic::Rebuild
 * asks ClipRectFor first and, if that finds a mask, passes the result to ClipMesh. That walks the
 * index list, letting Clipper take two triangles as one rectangle where it can and one triangle
 * otherwise. The results go to a scratch mesh and are copied back at the end, because the source
 * is read throughout.
 */
#include "platform/ui/RectMask.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/ui/Canvas.h"

namespace cattery {
namespace {

// A vertex with its colour in floats (0..255), so cuts interpolate without rounding on the way.
struct Point {
    glm::vec3 p;
    glm::vec4 c;
    glm::vec2 uv;
};

Point Lift(const UIVertex& v) {
    return {v.position, glm::vec4(v.color.r, v.color.g, v.color.b, v.color.a), v.uv0};
}

uint8_t Channel(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f)));
}

UIVertex Lower(const Point& v) {
    return {v.p, Color32{Channel(v.c.r), Channel(v.c.g), Channel(v.c.b), Channel(v.c.a)}, v.uv};
}

Point Lerp(const Point& a, const Point& b, float t) {
    return {a.p + (b.p - a.p) * t, a.c + (b.c - a.c) * t, a.uv + (b.uv - a.uv) * t};
}

// Edges count as inside, so geometry that reaches just up to the clip rectangle is kept uncut; z
// is ignored.
bool Inside(const glm::vec3& p, const UiRect& r) {
    return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y;
}

// The tolerance grows with the first value, as float spacing does: 1e-6 for UVs up to 1, 1e-5 for
// a value of 10.
bool Near(glm::vec2 a, glm::vec2 b) {
    const glm::vec2 d = glm::abs(a - b);
    const float scale = std::max({1.0f, std::abs(a.x), std::abs(a.y)});
    return d.x <= 1e-6f * scale && d.y <= 1e-6f * scale;
}

// Appends the visible part of one mesh to another. It holds references only, so all four arguments
// must outlive it, out must be a different mesh from in, and remap needs one entry of -1 per input
// vertex before the first call.
class Clipper {
public:
    Clipper(const UIMesh& in, UIMesh& out, std::vector<int32_t>& remap, const UiRect& clip)
        : in_(in), out_(out), remap_(remap), clip_(clip) {}

    // The triangles starting at index t and t + 3 as a quad a, b, c, d (a and c opposite, corners in
    // order round it, the second triangle c, d, a as AddUIVertexQuad makes it), when they are an
    // axis-aligned rectangle whose UVs and colours change evenly across it, so that cutting it as one
    // rectangle draws exactly what cutting its triangles would.
    bool TryQuad(size_t t) {
        const std::vector<uint32_t>& idx = in_.indices;
        if (t + 5 >= idx.size()) return false;
        const UIVertex& a = in_.vertices[idx[t]];
        const UIVertex& b = in_.vertices[idx[t + 1]];
        const UIVertex& c = in_.vertices[idx[t + 2]];
        if (!(in_.vertices[idx[t + 3]] == c) || !(in_.vertices[idx[t + 5]] == a)) return false;
        const UIVertex& d = in_.vertices[idx[t + 4]];
        const glm::vec3 pa = a.position, pb = b.position, pc = c.position, pd = d.position;
        // Also rejects zero width or height, which keeps the divisions by pc - pa further down
        // from dividing by zero.
        if (pa.z != pb.z || pa.z != pc.z || pa.z != pd.z || pa.x == pc.x || pa.y == pc.y) return false;
        // b beside a vertically (AddQuad's order) or horizontally.
        const bool bAbove = pa.x == pb.x && pc.x == pd.x && pa.y == pd.y && pb.y == pc.y;
        const bool bBeside = pa.y == pb.y && pc.y == pd.y && pa.x == pd.x && pb.x == pc.x;
        if (!bAbove && !bBeside) return false;
        if (!Near(a.uv0 + c.uv0, b.uv0 + d.uv0)) return false;
        const Color32 ca = a.color, cb = b.color, cc = c.color, cd = d.color;
        // In an even gradient both pairs of opposite corners have equal sums; the channels add up
        // as int, so 255 + 255 does not wrap.
        if (ca.r + cc.r != cb.r + cd.r || ca.g + cc.g != cb.g + cd.g || ca.b + cc.b != cb.b + cd.b ||
            ca.a + cc.a != cb.a + cd.a)
            return false;

        if (Inside(pa, clip_) && Inside(pc, clip_)) {
            for (size_t k = 0; k < 6; ++k)
                out_.indices.push_back(Keep(idx[t + k]));
            return true;
        }
        const glm::vec2 lo = glm::max(glm::min(glm::vec2(pa), glm::vec2(pc)), clip_.min);
        const glm::vec2 hi = glm::min(glm::max(glm::vec2(pa), glm::vec2(pc)), clip_.max);
        // Returning true without output still uses up both triangles, so ClipMesh does not try
        // them singly.
        if (!(hi.x > lo.x) || !(hi.y > lo.y)) return true;  // nothing inside

        // x runs from a towards the corner level with a, y towards the corner in line with a.
        const Point A = Lift(a), X = Lift(bAbove ? d : b), Y = Lift(bAbove ? b : d);
        const auto at = [&](const UIVertex& v) {
            // The overlap has area here, so clamping moves each corner onto a corner of it. A quad
            // over 0 to 100 cut at x = 50 takes c to fx = 0.5, and its colour and UV stop halfway
            // along x.
            const glm::vec2 p = glm::clamp(glm::vec2(v.position), clip_.min, clip_.max);
            const float fx = (p.x - pa.x) / (pc.x - pa.x), fy = (p.y - pa.y) / (pc.y - pa.y);
            Point q{glm::vec3(p, pa.z), A.c + (X.c - A.c) * fx + (Y.c - A.c) * fy,
                    A.uv + (X.uv - A.uv) * fx + (Y.uv - A.uv) * fy};
            return Add(Lower(q));
        };
        // The four must be added in this order and back to back, as the indices count on from
        // first; the order also keeps the winding.
        const uint32_t first = at(a);
        at(b);
        at(c);
        at(d);
        for (uint32_t k : {0u, 1u, 2u, 2u, 3u, 0u})
            out_.indices.push_back(first + k);
        return true;
    }

    void Triangle(size_t t) {
        const std::vector<uint32_t>& idx = in_.indices;
        const glm::vec3 p0 = in_.vertices[idx[t]].position, p1 = in_.vertices[idx[t + 1]].position,
                        p2 = in_.vertices[idx[t + 2]].position;
        if (Inside(p0, clip_) && Inside(p1, clip_) && Inside(p2, clip_)) {
            for (size_t k = 0; k < 3; ++k)
                out_.indices.push_back(Keep(idx[t + k]));
            return;
        }
        const glm::vec2 lo = glm::min(glm::min(glm::vec2(p0), glm::vec2(p1)), glm::vec2(p2));
        const glm::vec2 hi = glm::max(glm::max(glm::vec2(p0), glm::vec2(p1)), glm::vec2(p2));
        if (hi.x < clip_.min.x || lo.x > clip_.max.x || hi.y < clip_.min.y || lo.y > clip_.max.y) return;

        // Cut by each edge in turn; a convex polygon gains at most one corner per cut.
        Point poly[8], next[8];
        // Three corners plus one for each of the four cuts make at most 7, within the 8 slots.
        int n = 3;
        for (int k = 0; k < 3; ++k)
            poly[k] = Lift(in_.vertices[idx[t + static_cast<size_t>(k)]]);
        for (int edge = 0; edge < 4 && n >= 3; ++edge) {
            const int axis = edge / 2;
            const bool isMin = edge % 2 == 0;
            const float bound = isMin ? clip_.min[axis] : clip_.max[axis];
            const auto inside = [&](const Point& q) { return isMin ? q.p[axis] - bound : bound - q.p[axis]; };
            int m = 0;
            for (int k = 0; k < n; ++k) {
                const Point& cur = poly[k];
                const Point& nxt = poly[(k + 1) % n];
                const float dc = inside(cur), dn = inside(nxt);
                if (dc >= 0.0f) next[m++] = cur;
                // Only a true crossing makes a point; a corner exactly on the edge was already
                // added above and would be doubled. Distances 30 and -10 give t = 30 / 40 = 0.75.
                if ((dc > 0.0f && dn < 0.0f) || (dc < 0.0f && dn > 0.0f))
                    next[m++] = Lerp(cur, nxt, dc / (dc - dn));
            }
            std::copy(next, next + m, poly);
            n = m;
        }
        if (n < 3) return;
        // Twice the signed area by the shoelace sum; a triangle that only touches the rectangle
        // can leave a flat polygon, which is dropped.
        float area2 = 0.0f;
        for (int k = 0; k < n; ++k) {
            const glm::vec3 &u = poly[k].p, &w = poly[(k + 1) % n].p;
            area2 += u.x * w.y - w.x * u.y;
        }
        if (area2 == 0.0f) return;
        const uint32_t first = Add(Lower(poly[0]));
        for (int k = 1; k < n; ++k)
            Add(Lower(poly[k]));
        // A fan from the first corner covers the polygon because cutting keeps it convex: 5
        // corners make 3 triangles.
        for (uint32_t k = 1; k + 1 < static_cast<uint32_t>(n); ++k) {
            out_.indices.push_back(first);
            out_.indices.push_back(first + k);
            out_.indices.push_back(first + k + 1);
        }
    }

private:
    uint32_t Keep(uint32_t i) {
        // Copies a vertex at its first use and hands out the same index afterwards, so shared
        // vertices stay shared and unused ones are left behind.
        int32_t& slot = remap_[i];
        if (slot < 0) {
            slot = static_cast<int32_t>(out_.vertices.size());
            out_.vertices.push_back(in_.vertices[i]);
        }
        return static_cast<uint32_t>(slot);
    }
    uint32_t Add(const UIVertex& v) {
        out_.vertices.push_back(v);
        return static_cast<uint32_t>(out_.vertices.size() - 1);
    }

    const UIMesh& in_;
    UIMesh& out_;
    std::vector<int32_t>& remap_;
    const UiRect& clip_;
};

}  // namespace

UiRect RectMask::rect() const {
    const auto* rt = GetComponent<RectTransform>();
    return rt ? rt->CanvasRect() : UiRect{};
}

bool RectMask::ClipRectFor(const Component& c, UiRect& clip) {
    bool any = false;
    for (const Transform* t = &c.transform(); t; t = t->parent()) {
        const SceneObject& o = t->sceneObject();
        // A mask cuts what is below it, not graphics on its own object. The canvas test still runs
        // for that object, and masks on a canvas object further up count before the walk stops.
        if (t != &c.transform())
            for (const auto& comp : o.components())
                if (const auto* mask = dynamic_cast<const RectMask*>(comp.get());
                    mask && mask->isActiveAndEnabled()) {
                    const UiRect r = mask->rect();
                    if (!any) {
                        clip = r;
                        any = true;
                    } else {
                        // Keeps the intersection: masks over x 0 to 100 and 60 to 150 leave 60 to
                        // 100.
                        clip.min = glm::max(clip.min, r.min);
                        clip.max = glm::min(clip.max, r.max);
                    }
                }
        if (o.GetComponent<Canvas>()) break;
    }
    // Masks that do not overlap leave nothing: an empty rectangle rather than an inverted one.
    if (any) clip.max = glm::max(clip.max, clip.min);
    return any;
}

void ClipMesh(UIMesh& mesh, const UiRect& clip) {
    if (mesh.indices.empty()) return;
    bool allInside = true;
    for (const UIVertex& v : mesh.vertices)
        if (!Inside(v.position, clip)) {
            allInside = false;
            break;
        }
    if (allInside) return;

    // Never re-entered, so one scratch mesh per thread serves every graphic and keeps its size.
    static thread_local UIMesh out;
    static thread_local std::vector<int32_t> remap;
    out.Clear();
    remap.assign(mesh.vertices.size(), -1);
    Clipper clipper(mesh, out, remap, clip);
    size_t t = 0;
    // One or two indices left over at the end make no triangle and are dropped.
    while (t + 2 < mesh.indices.size()) {
        if (clipper.TryQuad(t)) {
            t += 6;
        } else {
            clipper.Triangle(t);
            t += 3;
        }
    }
    mesh.vertices.assign(out.vertices.begin(), out.vertices.end());
    mesh.indices.assign(out.indices.begin(), out.indices.end());
}

}  // namespace cattery
