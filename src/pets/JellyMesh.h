#pragma once
// Makes a model wobble like jelly when it moves: every vertex of its mesh trails its rest position on a
// damped spring, fully near the top of the model and not at all at the bottom. Runs by itself once per
// physics step on a model with a mesh renderer (a SkinnedMeshRenderer, or a MeshRenderer with a
// MeshFilter).
//
// Set-up (Start) keeps the authored mesh as the rest shape and gives the renderer a private clone, which
// each step rewrites; the shared mesh is never changed, so other models using it stay still. How far
// up the wobble reaches is Instensity x (the vertex's height above the bottom of the renderer's world
// box / the box's height), clamped to 0..1: with Instensity 10 the upper 90 % of the box follows the
// springs fully and the bottom tenth blends into the pinned base.
#include <memory>
#include <vector>

#include "pets/JellyVertex.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/TypeInfo.h"

namespace cattery {

class JellyMesh : public Component {
public:
    float Instensity = 10.0f;            // scene
    float Mass = 5.0f;                   // scene
    float stiffness = 2.0f;              // scene
    float damping = 0.75f;               // scene: velocity factor per step
    std::shared_ptr<Mesh> OriginalMesh;  // the rest shape; never written
    std::shared_ptr<Mesh> MeshClone;     // what the model shows
    Ref<MeshRenderer> ren;
    std::vector<JellyVertex> jv;         // by vertex index
    std::vector<glm::vec3> vertexArray;  // this step's vertices, reused

    void Start() override;
    void FixedUpdate() override;

    static void Describe(TypeInfo<JellyMesh>& t);
};

}  // namespace cattery
