#include "pets/JellyMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/Log.h"
#include "platform/render/RendererMesh.h"
#include "platform/scene/SceneObject.h"

namespace cattery {
namespace {

// Below this the placement has (nearly) lost a dimension, about a uniform scale of 1/1000: the springs
// could not be taken back into local space without dividing by (nearly) zero.
constexpr float kMinDeterminant = 1e-9f;
// A spring on its target still moving faster than this (per step) keeps the wobble awake.
constexpr float kStillSpeed = 1e-3f;

// One step's values shared by every spring, and where the springs and the shown vertices are.
struct StepIn {
    const float *restX, *restY, *restZ;
    float *posX, *posY, *posZ, *velX, *velY, *velZ, *forX, *forY, *forZ;
    float* out;  // the shown vertices, x y z after one another
    glm::vec3 w0, w1, w2, w3;
    glm::mat3 toLocal;
    float top, perUnit, k, d, reach, pull, stillSq;
};

// W floats side by side, and a comparison's lanes (all ones or zero).
template <int W>
struct Lanes;
template <>
struct Lanes<4> {
    typedef float Floats __attribute__((vector_size(16)));
    typedef int32_t Mask __attribute__((vector_size(16)));
};
template <>
struct Lanes<8> {
    typedef float Floats __attribute__((vector_size(32)));
    typedef int32_t Mask __attribute__((vector_size(32)));
};

// Steps springs from .. to - 1, W side by side in the lanes of one vector (to - from a multiple of W);
// true when one of them is still moving. Each spring does JellyVertex::Shake's arithmetic in the same
// order, so the results are the same to the bit whatever the width.
template <int W>
[[gnu::always_inline]] inline bool StepSprings(const StepIn& in, size_t from, size_t to) {
    using V = typename Lanes<W>::Floats;
    using Mask = typename Lanes<W>::Mask;
    using Four = typename Lanes<4>::Floats;
    const glm::vec3 w0 = in.w0, w1 = in.w1, w2 = in.w2, w3 = in.w3;
    const glm::mat3 toLocal = in.toLocal;
    const float top = in.top, perUnit = in.perUnit, k = in.k, d = in.d, reach = in.reach, pull = in.pull,
                stillSq = in.stillSq;
    Mask moving{};
    for (size_t b = from; b < to; b += W) {
        V rx, ry, rz, px0, py0, pz0, vx0, vy0, vz0;
        std::memcpy(&rx, in.restX + b, sizeof rx), std::memcpy(&ry, in.restY + b, sizeof ry);
        std::memcpy(&rz, in.restZ + b, sizeof rz);
        std::memcpy(&px0, in.posX + b, sizeof px0), std::memcpy(&py0, in.posY + b, sizeof py0);
        std::memcpy(&pz0, in.posZ + b, sizeof pz0);
        std::memcpy(&vx0, in.velX + b, sizeof vx0), std::memcpy(&vy0, in.velY + b, sizeof vy0);
        std::memcpy(&vz0, in.velZ + b, sizeof vz0);

        const V tx = w0.x * rx + w1.x * ry + w2.x * rz + w3.x;
        const V ty = w0.y * rx + w1.y * ry + w2.y * rz + w3.y;
        const V tz = w0.z * rx + w1.z * ry + w2.z * rz + w3.z;
        V t = reach - (top - ty) * perUnit;
        t = t < 0.0f ? V{} : t;
        t = t > 1.0f ? V{} + 1.0f : t;

        const V fx = (tx - px0) * k, fy = (ty - py0) * k, fz = (tz - pz0) * k;
        const V ax = fx * pull, ay = fy * pull, az = fz * pull;
        const V vx = (vx0 + ax) * d, vy = (vy0 + ay) * d, vz = (vz0 + az) * d;
        const V sx = vx + fx + ax, sy = vy + fy + ay, sz = vz + fz + az;
        const Mask snap = sx * sx + sy * sy + sz * sz < 0.001f * 0.001f;
        const V px = snap ? tx : px0 + vx, py = snap ? ty : py0 + vy, pz = snap ? tz : pz0 + vz;

        const V lx = px - tx, ly = py - ty, lz = pz - tz;
        const V ox = rx + (toLocal[0].x * lx + toLocal[1].x * ly + toLocal[2].x * lz) * t;
        const V oy = ry + (toLocal[0].y * lx + toLocal[1].y * ly + toLocal[2].y * lz) * t;
        const V oz = rz + (toLocal[0].z * lx + toLocal[1].z * ly + toLocal[2].z * lz) * t;
        moving |= lx != 0.0f || ly != 0.0f || lz != 0.0f || vx * vx + vy * vy + vz * vz >= stillSq;
        std::memcpy(in.forX + b, &fx, sizeof fx), std::memcpy(in.forY + b, &fy, sizeof fy);
        std::memcpy(in.forZ + b, &fz, sizeof fz);
        std::memcpy(in.velX + b, &vx, sizeof vx), std::memcpy(in.velY + b, &vy, sizeof vy);
        std::memcpy(in.velZ + b, &vz, sizeof vz);
        std::memcpy(in.posX + b, &px, sizeof px), std::memcpy(in.posY + b, &py, sizeof py);
        std::memcpy(in.posZ + b, &pz, sizeof pz);
        // Four points at a time as twelve floats x0 y0 z0 x1 ... z3.
        float* o = in.out + 3 * b;
        for (int g = 0; g < W; g += 4, o += 12) {
            const Four p0{ox[g], oy[g], oz[g], ox[g + 1]}, p1{oy[g + 1], oz[g + 1], ox[g + 2], oy[g + 2]},
                p2{oz[g + 2], ox[g + 3], oy[g + 3], oz[g + 3]};
            std::memcpy(o, &p0, sizeof p0), std::memcpy(o + 4, &p1, sizeof p1);
            std::memcpy(o + 8, &p2, sizeof p2);
        }
    }
    bool any = false;
    for (int i = 0; i < W; ++i)
        any = any || moving[i] != 0;
    return any;
}

// Every spring in whole groups of four; true when one is still moving.
bool StepFours(const StepIn& in, size_t n) {
    return StepSprings<4>(in, 0, n / 4 * 4);
}

#if defined(__x86_64__) || defined(__i386__)
#define CATTERY_JELLY_WIDE 1
// The same eight at a time where the processor has the instructions for it, then the last group of four.
[[gnu::target("avx2")]] bool StepEights(const StepIn& in, size_t n) {
    const size_t eights = n / 8 * 8;
    const bool a = StepSprings<8>(in, 0, eights);
    const bool b = StepSprings<4>(in, eights, n / 4 * 4);
    return a || b;
}

bool HaveWide() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}
#endif

bool Usable(const glm::mat3& linear) {
    const float det = glm::determinant(linear);
    return std::isfinite(det) && std::abs(det) >= kMinDeterminant;
}

}  // namespace

void JellyMesh::Describe(TypeInfo<JellyMesh>& t) {
    t.Field("Instensity", &JellyMesh::Instensity)
        .Field("Mass", &JellyMesh::Mass)
        .Field("stiffness", &JellyMesh::stiffness)
        .Field("damping", &JellyMesh::damping);
}

void JellyMesh::Start() {
    ren = GetComponent<MeshRenderer>();
    OriginalMesh = ren ? SharedMeshOf(*ren) : nullptr;
    const char* problem = nullptr;
    if (!ren)
        problem = "no renderer on the object";
    else if (!OriginalMesh)
        problem = "the renderer has no mesh";
    else if (!(Mass > 0.0f) || !std::isfinite(Mass) || !std::isfinite(stiffness) || !std::isfinite(damping) ||
             !std::isfinite(Instensity))
        problem = "Mass must be above 0 and every value finite";
    if (problem) {
        // Bad model data: say so once and leave the model still, rather than fill its mesh with NaNs.
        Log::Error("JellyMesh on \"{}\": {}; it stays off", sceneObject().Path(), problem);
        SetEnabled(false);
        return;
    }
    MeshClone = OriginalMesh->Clone();
    SetSharedMesh(*ren, MeshClone);

    const size_t n = OriginalMesh->vertexCount();
    jv.Reset(n);
    vertexArray.reserve(n);
    CopyRest();
    placed_ = transform().localToWorldMatrix();
    seated_ = Usable(glm::mat3(placed_));
    if (seated_) Seat(placed_);
}

void JellyMesh::CopyRest() {
    const std::vector<glm::vec3>& rest = OriginalMesh->vertices();
    const size_t stride = (rest.size() + 3) / 4 * 4;
    rest_.assign(stride * 3, 0.0f);
    for (size_t i = 0; i < rest.size(); ++i) {
        rest_[i] = rest[i].x;
        rest_[stride + i] = rest[i].y;
        rest_[2 * stride + i] = rest[i].z;
    }
    restVersion_ = OriginalMesh->version();
}

void JellyMesh::Seat(const glm::mat4& toWorld) {
    const std::vector<glm::vec3>& rest = OriginalMesh->vertices();
    for (size_t i = 0; i < jv.size(); ++i)
        jv.Set(i, JellyVertex(int32_t(i), glm::vec3(toWorld * glm::vec4(rest[i], 1.0f))));
}

void JellyMesh::Sleep() {
    // Springs that sit on their targets only keep a residual velocity below kStillSpeed, which decays
    // anyway; dropping it lets a wake-up start exactly from rest.
    for (JellySprings::Array a : {JellySprings::kVx, JellySprings::kVy, JellySprings::kVz, JellySprings::kFx,
                                  JellySprings::kFy, JellySprings::kFz})
        std::fill_n(jv.at(a), jv.size(), 0.0f);
    MeshClone->SetVertices(OriginalMesh->vertices());
    asleep_ = true;
    stillSteps_ = 0;
}

void JellyMesh::FixedUpdate() {
    if (!MeshClone || !ren) return;
    const std::vector<glm::vec3>& rest = OriginalMesh->vertices();
    // The springs index the rest shape; a shared mesh rewritten by someone else is a broken contract.
    if (rest.size() != jv.size()) return;

    const glm::mat4& toWorld = transform().localToWorldMatrix();
    if (asleep_) {
        if (toWorld == placed_) return;
        asleep_ = false;
    }
    placed_ = toWorld;
    const glm::mat3 linear(toWorld);
    if (!Usable(linear)) {
        seated_ = false;
        Sleep();
        return;
    }
    if (!seated_) {
        Seat(toWorld);
        seated_ = true;
    }
    if (OriginalMesh->version() != restVersion_) CopyRest();
    // A spring's point in local space minus its rest vertex is the local image of its world lag, so only
    // the linear part of the inverse is needed; a spring on its target gives its rest vertex exactly.
    const glm::mat3 toLocal = glm::inverse(linear);
    const size_t n = jv.size();
    vertexArray.resize(n);
    // The box is the same for every vertex of the step: the shown mesh is only rewritten at its end.
    const Bounds box = MeshClone->bounds().Transformed(toWorld);
    const float top = box.max.y;
    const float height = box.size().y;
    // t = Instensity x (1 - (top - y) / height), with the division done once; a vertex at the very top
    // gets exactly Instensity. A flat box has every vertex at its top (and no height to divide by).
    const float perUnit = height > 0.0f ? Instensity / height : 0.0f;
    // Copies: the loop's writes are floats too, so the compiler could not keep members in registers.
    const float m = Mass, k = stiffness, d = damping, reach = Instensity;
    const glm::vec3 w0(toWorld[0]), w1(toWorld[1]), w2(toWorld[2]), w3(toWorld[3]);
    // The springs in whole groups of four, then any left over one by one, all as JellyVertex::Shake
    // steps them.
    const float pull = 1.0f / m, stillSq = kStillSpeed * kStillSpeed;
    const size_t blocks = n / 4 * 4, stride = rest_.size() / 3;
    StepIn in;
    in.restX = rest_.data(), in.restY = in.restX + stride, in.restZ = in.restY + stride;
    in.posX = jv.at(JellySprings::kPx), in.posY = jv.at(JellySprings::kPy),
    in.posZ = jv.at(JellySprings::kPz);
    in.velX = jv.at(JellySprings::kVx), in.velY = jv.at(JellySprings::kVy),
    in.velZ = jv.at(JellySprings::kVz);
    in.forX = jv.at(JellySprings::kFx), in.forY = jv.at(JellySprings::kFy),
    in.forZ = jv.at(JellySprings::kFz);
    in.out = reinterpret_cast<float*>(vertexArray.data());
    in.w0 = w0, in.w1 = w1, in.w2 = w2, in.w3 = w3;
    in.toLocal = toLocal;
    in.top = top, in.perUnit = perUnit, in.k = k, in.d = d, in.reach = reach, in.pull = pull,
    in.stillSq = stillSq;
#ifdef CATTERY_JELLY_WIDE
    bool still = !(HaveWide() ? StepEights(in, n) : StepFours(in, n));
#else
    bool still = !StepFours(in, n);
#endif
    for (size_t i = blocks; i < n; ++i) {
        JellyVertex s = jv[i];
        glm::vec3 r = rest[i];
        const glm::vec3 target = w0 * r.x + w1 * r.y + w2 * r.z + w3;  // an affine placement
        const float t = std::clamp(reach - (top - target.y) * perUnit, 0.0f, 1.0f);
        s.Shake(target, m, k, d);
        jv.Set(i, s);
        const glm::vec3 lag = s.Position - target;
        vertexArray[i] = r + (toLocal * lag) * t;
        still = still && lag == glm::vec3(0.0f) && glm::dot(s.velocity, s.velocity) < stillSq;
    }
    MeshClone->SetVertices(vertexArray);
    if (!still)
        stillSteps_ = 0;
    else if (++stillSteps_ >= kStillSteps)
        Sleep();
}

}  // namespace cattery
