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
    bool still = true;
    for (JellyVertex& s : jv) {
        const size_t v = static_cast<size_t>(s.ID);
        const glm::vec3& r = vertexArray[v];
        const glm::vec3 target = w0 * r.x + w1 * r.y + w2 * r.z + w3;  // an affine placement
        const float t = std::clamp(reach - (top - target.y) * perUnit, 0.0f, 1.0f);
        s.Shake(target, m, k, d);
        const glm::vec3 lag = s.Position - target;
        vertexArray[v] += (toLocal * lag) * t;
        still =
            still && lag == glm::vec3(0.0f) && glm::dot(s.velocity, s.velocity) < kStillSpeed * kStillSpeed;
    }
    MeshClone->SetVertices(vertexArray);
    if (!still)
        stillSteps_ = 0;
    else if (++stillSteps_ >= kStillSteps)
        Sleep();
}

}  // namespace cattery
