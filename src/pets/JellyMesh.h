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
//
// Sleep: once every spring has sat on its target for kStillSteps steps in a row, the clone shows the rest
// shape exactly and the steps stop; the next step that finds the model placed differently in world space
// (its own move, turn or scale, or any ancestor's) wakes it, and that step runs as if it had never slept.
// A model whose world scale is degenerate (a newborn at scale 0) does not step either: its springs cannot
// be taken back into its local space. They are put back on their targets, at rest, at the first step
// with a usable scale, so a model growing from nothing starts from its rest shape.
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
    JellySprings jv;                     // by vertex index
    std::vector<glm::vec3> vertexArray;  // this step's vertices, reused

    // Steps in a row with every spring on its target before the wobble sleeps.
    static constexpr int kStillSteps = 10;

    void Start() override;
    void FixedUpdate() override;

    // Not stepping: settled, or degenerate and waiting for its placement to change (tests, debug views).
    bool asleep() const { return asleep_; }

    static void Describe(TypeInfo<JellyMesh>& t);

private:
    // Puts every spring on its vertex's world position under toWorld, at rest.
    void Seat(const glm::mat4& toWorld);
    // Shows the rest shape and stops stepping until the placement differs from placed_.
    void Sleep();

    // The rest shape a component to an array (x, y, z, each padded to a multiple of four), refreshed
    // when OriginalMesh reports a change.
    void CopyRest();

    std::vector<float> rest_;
    uint32_t restVersion_ = 0;
    glm::mat4 placed_{1.0f};  // world placement at the last step
    int stillSteps_ = 0;
    bool asleep_ = false;
    bool seated_ = false;  // the springs hold world positions of a usable placement
};

}  // namespace cattery
