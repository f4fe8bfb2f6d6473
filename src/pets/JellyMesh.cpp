#include "pets/JellyMesh.h"

#include <algorithm>
#include <cmath>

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

// Four springs side by side, one float lane each: the step runs four springs per instruction.
typedef float Four __attribute__((vector_size(16)));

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
    jv.clear();
    jv.reserve(n);
    for (size_t i = 0; i < n; ++i)
        jv.emplace_back(static_cast<int32_t>(i), glm::vec3(0.0f));
    vertexArray.reserve(n);
    placed_ = transform().localToWorldMatrix();
    seated_ = Usable(glm::mat3(placed_));
    if (seated_) Seat(placed_);
}

void JellyMesh::Seat(const glm::mat4& toWorld) {
    const std::vector<glm::vec3>& rest = OriginalMesh->vertices();
    for (JellyVertex& s : jv) {
        s.Position = glm::vec3(toWorld * glm::vec4(rest[size_t(s.ID)], 1.0f));
        s.velocity = glm::vec3(0.0f);
        s.Force = glm::vec3(0.0f);
    }
}

void JellyMesh::Sleep() {
    // Springs that sit on their targets only keep a residual velocity below kStillSpeed, which decays
    // anyway; dropping it lets a wake-up start exactly from rest.
    for (JellyVertex& s : jv) {
        s.velocity = glm::vec3(0.0f);
        s.Force = glm::vec3(0.0f);
    }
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
    // A spring's point in local space minus its rest vertex is the local image of its world lag, so only
    // the linear part of the inverse is needed; a spring on its target gives its rest vertex exactly.
    const glm::mat3 toLocal = glm::inverse(linear);
    vertexArray.assign(rest.begin(), rest.end());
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
    // Each spring does JellyVertex::Shake's arithmetic in the same order, four at a time, then any left
    // over one by one; the results are the same to the bit.
    const float pull = 1.0f / m, stillSq = kStillSpeed * kStillSpeed;
    bool still = true;
    const size_t n = jv.size(), blocks = n / 4 * 4;
    for (size_t b = 0; b < blocks; b += 4) {
        JellyVertex* q = &jv[b];
        glm::vec3* r[4];
        for (int i = 0; i < 4; ++i)
            r[i] = &vertexArray[size_t(q[i].ID)];
        const Four rx{r[0]->x, r[1]->x, r[2]->x, r[3]->x}, ry{r[0]->y, r[1]->y, r[2]->y, r[3]->y},
            rz{r[0]->z, r[1]->z, r[2]->z, r[3]->z};
        const Four px0{q[0].Position.x, q[1].Position.x, q[2].Position.x, q[3].Position.x},
            py0{q[0].Position.y, q[1].Position.y, q[2].Position.y, q[3].Position.y},
            pz0{q[0].Position.z, q[1].Position.z, q[2].Position.z, q[3].Position.z};
        const Four vx0{q[0].velocity.x, q[1].velocity.x, q[2].velocity.x, q[3].velocity.x},
            vy0{q[0].velocity.y, q[1].velocity.y, q[2].velocity.y, q[3].velocity.y},
            vz0{q[0].velocity.z, q[1].velocity.z, q[2].velocity.z, q[3].velocity.z};

        const Four tx = w0.x * rx + w1.x * ry + w2.x * rz + w3.x;
        const Four ty = w0.y * rx + w1.y * ry + w2.y * rz + w3.y;
        const Four tz = w0.z * rx + w1.z * ry + w2.z * rz + w3.z;
        Four t = reach - (top - ty) * perUnit;
        t = t < 0.0f ? Four{} : t;
        t = t > 1.0f ? Four{1.0f, 1.0f, 1.0f, 1.0f} : t;

        const Four fx = (tx - px0) * k, fy = (ty - py0) * k, fz = (tz - pz0) * k;
        const Four ax = fx * pull, ay = fy * pull, az = fz * pull;
        const Four vx = (vx0 + ax) * d, vy = (vy0 + ay) * d, vz = (vz0 + az) * d;
        const Four sx = vx + fx + ax, sy = vy + fy + ay, sz = vz + fz + az;
        const auto snap = sx * sx + sy * sy + sz * sz < 0.001f * 0.001f;
        const Four px = snap ? tx : px0 + vx, py = snap ? ty : py0 + vy, pz = snap ? tz : pz0 + vz;

        const Four lx = px - tx, ly = py - ty, lz = pz - tz;
        const Four ox = rx + (toLocal[0].x * lx + toLocal[1].x * ly + toLocal[2].x * lz) * t;
        const Four oy = ry + (toLocal[0].y * lx + toLocal[1].y * ly + toLocal[2].y * lz) * t;
        const Four oz = rz + (toLocal[0].z * lx + toLocal[1].z * ly + toLocal[2].z * lz) * t;
        const auto moving = lx != 0.0f || ly != 0.0f || lz != 0.0f || vx * vx + vy * vy + vz * vz >= stillSq;
        for (int i = 0; i < 4; ++i) {
            q[i].Force = {fx[i], fy[i], fz[i]};
            q[i].velocity = {vx[i], vy[i], vz[i]};
            q[i].Position = {px[i], py[i], pz[i]};
            *r[i] = {ox[i], oy[i], oz[i]};
            still = still && !moving[i];
        }
    }
    for (size_t i = blocks; i < n; ++i) {
        JellyVertex& s = jv[i];
        glm::vec3& r = vertexArray[size_t(s.ID)];
        const glm::vec3 target = w0 * r.x + w1 * r.y + w2 * r.z + w3;  // an affine placement
        const float t = std::clamp(reach - (top - target.y) * perUnit, 0.0f, 1.0f);
        s.Shake(target, m, k, d);
        const glm::vec3 lag = s.Position - target;
        r += (toLocal * lag) * t;
        still = still && lag == glm::vec3(0.0f) && glm::dot(s.velocity, s.velocity) < stillSq;
    }
    MeshClone->SetVertices(vertexArray);
    if (!still)
        stillSteps_ = 0;
    else if (++stillSteps_ >= kStillSteps)
        Sleep();
}

}  // namespace cattery
