#include "pets/JellyMesh.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/render/RendererMesh.h"
#include "platform/scene/SceneObject.h"

namespace cattery {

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

    const std::vector<glm::vec3>& rest = OriginalMesh->vertices();
    const glm::mat4& toWorld = transform().localToWorldMatrix();
    jv.clear();
    jv.reserve(rest.size());
    for (size_t i = 0; i < rest.size(); ++i)
        jv.emplace_back(static_cast<int32_t>(i), glm::vec3(toWorld * glm::vec4(rest[i], 1.0f)));
    vertexArray.reserve(rest.size());
}

void JellyMesh::FixedUpdate() {
    if (!MeshClone || !ren) return;
    const std::vector<glm::vec3>& rest = OriginalMesh->vertices();
    // The springs index the rest shape; a shared mesh rewritten by someone else is a broken contract.
    if (rest.size() != jv.size()) return;
    vertexArray.assign(rest.begin(), rest.end());

    const glm::mat4 toWorld = transform().localToWorldMatrix();
    const glm::mat4 toLocal = glm::inverse(toWorld);
    // The box is the same for every vertex of the step: the shown mesh is only rewritten at its end.
    const Bounds box = WorldBounds(*ren);
    const float top = box.max.y;
    const float height = box.size().y;
    for (JellyVertex& s : jv) {
        const size_t v = static_cast<size_t>(s.ID);
        const glm::vec3 target(toWorld * glm::vec4(vertexArray[v], 1.0f));
        // A flat box has every vertex at its top; dividing by its zero height would give NaN.
        float t = height > 0.0f ? Instensity * (1.0f - (top - target.y) / height) : Instensity;
        t = std::clamp(t, 0.0f, 1.0f);
        s.Shake(target, Mass, stiffness, damping);
        const glm::vec3 p(toLocal * glm::vec4(s.Position, 1.0f));
        vertexArray[v] += (p - vertexArray[v]) * t;
    }
    MeshClone->SetVertices(vertexArray);
}

}  // namespace cattery
