// The jelly wobble: the private clone, the rest shape of a still model, the lag and settling of a moved
// one, how far up the wobble reaches, and models it cannot run on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "pets/JellyMesh.h"
#include "platform/core/Log.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/RendererMesh.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"
#include "support/TestWorld.h"

namespace cattery {
namespace {

// One spring step in numbers: the target is 1 away, so the force is 1 x stiffness 2 = 2. From rest
// the velocity becomes 2 / mass 5 x damping 0.75 = 0.3, and the position moves by that much.
TEST(JellyVertex, ShakeStepsTheSpringAndSnapsWhenStill) {
    JellyVertex s(3, {0, 0, 0});
    EXPECT_EQ(s.ID, 3);
    EXPECT_EQ(s.velocity, glm::vec3(0.0f));
    s.Shake({1, 0, 0}, 5, 2, 0.75f);
    EXPECT_EQ(s.Force, glm::vec3(2, 0, 0));
    EXPECT_NEAR(s.velocity.x, 0.3f, 1e-6f);
    EXPECT_NEAR(s.Position.x, 0.3f, 1e-6f);

    // Only 0.0001 from its target and at rest, this spring would move by just 0.00003 in a plain
    // step. The exact comparison shows that it is put on the target instead.
    JellyVertex near(0, {1.0001f, 2, 3});
    near.Shake({1, 2, 3}, 5, 2, 0.75f);
    EXPECT_EQ(near.Position, glm::vec3(1, 2, 3)) << "a spring that has all but stopped lands on its target";
}

// A box 1 wide, 2 high (y from 0 to 2) and 1 deep, with enough rows to see the blend near the bottom.
std::shared_ptr<Mesh> Column() {
    auto m = Mesh::Box({1, 2, 1}, 10);
    std::vector<glm::vec3> v = m->vertices();
    // The box is centred on the origin, with y from -1 to 1. Lifting it by 1 puts the bottom at 0,
    // so that y / 2 is a vertex's share of the height.
    for (glm::vec3& p : v)
        p.y += 1.0f;
    m->SetVertices(v);
    m->path = "test/column";
    return m;
}

// Gives each test a scene and models that are stepped by hand. A frame of 0.02 s makes one physics
// step, so the number of Step() calls is the number of spring steps.
class JellyMeshTest : public ::testing::Test {
protected:
    void SetUp() override { scene = std::make_unique<Scene>(); }
    JellyMesh* MakeModel(std::shared_ptr<Mesh> mesh, float instensity = 10.0f) {
        // Made with false as the last argument and brought live at the end, so that the mesh and
        // Instensity are in place when JellyMesh sets itself up.
        SceneObject* o = scene->CreateObject("model", nullptr, false);
        o->AddComponent<SkinnedMeshRenderer>();
        o->AddComponent<MeshFilter>()->mesh = mesh;
        JellyMesh* j = o->AddComponent<JellyMesh>();
        j->Instensity = instensity;
        scene->GoLive({o});
        return j;
    }
    // One frame of exactly one physics step.
    void Step() { scene->RunFrame(0.02f); }
    void Steps(int n) {
        for (int i = 0; i < n; ++i)
            Step();
    }
    // Index of the vertex with the highest (or lowest) y, first found.
    static size_t Extreme(const Mesh& m, bool top) {
        const auto& v = m.vertices();
        size_t best = 0;
        for (size_t i = 1; i < v.size(); ++i)
            if (top ? v[i].y > v[best].y : v[i].y < v[best].y) best = i;
        return best;
    }
    // The greatest distance between vertices of the same index, in the model's own space and not
    // in the world. b must have at least as many vertices as a.
    static float MaxDeviation(const Mesh& a, const Mesh& b) {
        float d = 0.0f;
        for (size_t i = 0; i < a.vertexCount(); ++i)
            d = std::max(d, glm::length(a.vertices()[i] - b.vertices()[i]));
        return d;
    }
    // Comes before the scene, so that it is still there while the scene is being destroyed.
    test::TestWorld world;
    std::unique_ptr<Scene> scene;
};

// Two models start from one mesh and only the first is moved. Its wobble must show neither in the
// shared mesh nor in the clone of the second.
TEST_F(JellyMeshTest, ShowsAPrivateCloneAndNeverTouchesTheSharedMesh) {
    auto shared = Column();
    const std::vector<glm::vec3> authored = shared->vertices();
    JellyMesh* a = MakeModel(shared);
    JellyMesh* b = MakeModel(shared);
    Step();
    auto& renA = *a->GetComponent<SkinnedMeshRenderer>();
    ASSERT_NE(a->MeshClone, nullptr);
    EXPECT_EQ(a->OriginalMesh, shared);
    EXPECT_EQ(a->GetComponent<MeshFilter>()->mesh, a->MeshClone) << "the model shows its clone";
    EXPECT_NE(a->MeshClone, b->MeshClone);
    EXPECT_EQ(a->jv.size(), shared->vertexCount());
    EXPECT_EQ(a->ren.get(), &renA);

    a->transform().SetPosition({3, 0, 0});
    Steps(5);
    EXPECT_EQ(shared->vertices(), authored);
    EXPECT_EQ(b->MeshClone->vertices(), authored) << "the other model did not move";
    EXPECT_GT(MaxDeviation(*a->MeshClone, *shared), 0.1f);
}

// Sleep comes after kStillSteps still steps on top of the set-up step. A sleeping model shows the
// rest shape exactly and not just closely, hence the comparison without a tolerance.
TEST_F(JellyMeshTest, AStillModelFallsAsleepShowingItsRestShapeExactly) {
    JellyMesh* j = MakeModel(Column());
    Step();
    ASSERT_NE(j->MeshClone, nullptr);
    EXPECT_FALSE(j->asleep());
    Steps(JellyMesh::kStillSteps);
    EXPECT_TRUE(j->asleep());
    EXPECT_EQ(j->MeshClone->vertices(), j->OriginalMesh->vertices());
    // The version tells whether the clone has been written to. Rewriting the same vertices would
    // leave the shape alike but not the version, so this catches work that the shape would hide.
    const uint32_t v0 = j->MeshClone->version();
    j->transform().SetPosition(j->transform().position());  // written again, but the same place
    Steps(50);
    EXPECT_TRUE(j->asleep());
    EXPECT_EQ(j->MeshClone->version(), v0) << "a sleeping wobble leaves its clone alone";
}

// Parent offset, turn and half scale, together with a tilt of its own, send each vertex to world
// space and back. For a still model the two ways must cancel out, up to rounding.
TEST_F(JellyMeshTest, AStillModelPlacedAnywhereKeepsItsRestShape) {
    SceneObject* parent = scene->CreateObject("pen");
    parent->transform().SetLocalPosition({4, 0.5f, -2});
    parent->transform().SetLocalEulerAngles({0, 37, 0});
    parent->transform().SetLocalScale(glm::vec3(0.5f));
    JellyMesh* j = MakeModel(Column());
    // Placed before the first step, because the springs start at the vertices' world positions at
    // set-up. Placing it later would count as a move and set it wobbling.
    j->transform().SetParent(&parent->transform(), false);
    j->transform().SetLocalEulerAngles({10, 0, 5});
    Step();  // set-up at this placement
    Steps(50);
    EXPECT_LT(MaxDeviation(*j->MeshClone, *j->OriginalMesh), 1e-5f);
}

TEST_F(JellyMeshTest, AModelMovedSidewaysLeavesItsTopBehindThenSettles) {
    JellyMesh* j = MakeModel(Column());
    Steps(3);
    // Both indices come from the rest mesh, whose vertices stay put while those of the clone
    // swing.
    const size_t top = Extreme(*j->OriginalMesh, true);
    const size_t bottom = Extreme(*j->OriginalMesh, false);
    const glm::vec3 restTop = j->OriginalMesh->vertices()[top];

    j->transform().SetPosition({1, 0, 0});
    Step();
    // One spring step covers 0.3 of the jump (stiffness 2 / mass 5 x damping 0.75): the top lags by 0.7.
    EXPECT_NEAR(j->MeshClone->vertices()[top].x - restTop.x, -0.7f, 1e-4f);
    EXPECT_EQ(j->MeshClone->vertices()[bottom], j->OriginalMesh->vertices()[bottom])
        << "the bottom moves with the model at once";

    // The lag is negative while the top trails and positive once it swings past. Both start at 0,
    // so a top that only crept up to its place would leave highest at 0 and fail.
    float lowest = 0.0f, highest = 0.0f;
    for (int i = 0; i < 40; ++i) {
        Step();
        const float lag = j->MeshClone->vertices()[top].x - restTop.x;
        lowest = std::min(lowest, lag);
        highest = std::max(highest, lag);
    }
    EXPECT_LT(lowest, -0.1f) << "still behind for a few steps";
    EXPECT_GT(highest, 0.05f) << "then it swings back past the rest shape";
    Steps(200);
    EXPECT_LT(MaxDeviation(*j->MeshClone, *j->OriginalMesh), 1e-4f) << "and settles";
}

TEST_F(JellyMeshTest, TheWobbleBlendsInOverTheBottomOfTheBox) {
    // With Instensity 1 the follow share grows from 0 at the bottom to 1 at the top: height 2, so a
    // vertex at y = 0.5 follows a quarter of its spring's lag, one at y = 1.5 three quarters.
    JellyMesh* j = MakeModel(Column(), 1.0f);
    Steps(3);
    j->transform().SetPosition({1, 0, 0});
    Step();
    const auto& rest = j->OriginalMesh->vertices();
    const auto& now = j->MeshClone->vertices();
    int checked = 0;
    for (size_t i = 0; i < rest.size(); ++i) {
        // The rest height gives the share. At y = 0.5 it is 0.25, so the vertex lags by 0.175; at
        // y = 2 it is 1 and the vertex lags by the full 0.7.
        const float share = rest[i].y / 2.0f;
        ASSERT_NEAR(now[i].x - rest[i].x, -0.7f * share, 1e-4f) << "vertex " << i << " at y " << rest[i].y;
        ++checked;
    }
    // Makes sure that the loop has looked at a good number of vertices, as it would also pass on
    // an empty mesh.
    EXPECT_GT(checked, 100);
    EXPECT_NEAR(now[Extreme(*j->OriginalMesh, true)].x - rest[Extreme(*j->OriginalMesh, true)].x, -0.7f,
                1e-4f)
        << "the very top follows fully for any Instensity of 1 or more";
}

// All three vertices lie at y = 0, so the box has no height to take a share of. The model then
// follows its springs fully, and a move of 1 leaves each vertex 0.7 behind.
TEST_F(JellyMeshTest, AFlatModelFollowsItsSpringsInsteadOfTurningToNaN) {
    // A box with no height: (top - y) / height would be 0 / 0 for every vertex.
    auto flat = std::make_shared<Mesh>(std::vector<glm::vec3>{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}});
    JellyMesh* j = MakeModel(flat);
    Steps(2);
    j->transform().SetPosition({1, 0, 0});
    Step();
    for (const glm::vec3& p : j->MeshClone->vertices()) {
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }
    EXPECT_NEAR(j->MeshClone->vertices()[0].x, -0.7f, 1e-4f) << "every vertex is at the top of a flat box";
}

// The other models here use a skinned renderer. With a plain one the clone is shown through the
// MeshFilter just the same, and the lag of about 0.7 after one step clears the bound of 0.5.
TEST_F(JellyMeshTest, APlainMeshRendererWobblesToo) {
    SceneObject* o = scene->CreateObject("model", nullptr, false);
    o->AddComponent<MeshRenderer>();
    auto* filter = o->AddComponent<MeshFilter>();
    filter->mesh = Column();
    JellyMesh* j = o->AddComponent<JellyMesh>();
    scene->GoLive({o});
    Step();
    EXPECT_EQ(filter->mesh, j->MeshClone);
    o->transform().SetPosition({1, 0, 0});
    Step();
    EXPECT_GT(MaxDeviation(*j->MeshClone, *j->OriginalMesh), 0.5f);
}

// What wakes a sleeping wobble: any change of the model's placement in world space, its own or its
// holder's (the model starts under `holder`); `other` is an unrelated object, or a stack to carry it in.
// Each case starts asleep and is stepped once after the change.
struct Wake {
    const char* name;
    // A plain function pointer is enough, because the lambdas in the table capture nothing; what
    // they need comes in as arguments.
    void (*change)(SceneObject& model, SceneObject& holder, SceneObject& other);
    bool wakes;
};

// The rows that must not wake the model write to a transform too, but leave the model's world
// placement as it was. They tell a comparison of placements from a mere watch on writes.
const Wake kWakes[] = {
    {"OwnMove",
     [](SceneObject& m, SceneObject&, SceneObject&) {
         m.transform().SetPosition({0.5f, 0, 0});
     },
     true},
    {"OwnTurn",
     [](SceneObject& m, SceneObject&, SceneObject&) {
         m.transform().SetLocalEulerAngles({0, 30, 0});
     },
     true},
    {"OwnScale",
     [](SceneObject& m, SceneObject&, SceneObject&) { m.transform().SetLocalScale(glm::vec3(1.2f)); }, true},
    {"HolderMoves",
     [](SceneObject&, SceneObject& h, SceneObject&) {
         h.transform().SetLocalPosition({0, 0, 0.5f});
     },
     true},
    {"HolderTurns",
     [](SceneObject&, SceneObject& h, SceneObject&) {
         h.transform().SetLocalEulerAngles({0, 0, 20});
     },
     true},
    {"CarriedInAStack",
     [](SceneObject& m, SceneObject&, SceneObject& o) {
         // The new parent is moved first, and the model then joins it keeping its local position,
         // so it jumps to (2, 1, 0) in the world without its own position being written.
         o.transform().SetLocalPosition({2, 1, 0});
         m.transform().SetParent(&o.transform(), false);
     },
     true},
    {"SamePlaceWrittenAgain",
     [](SceneObject& m, SceneObject&, SceneObject&) {
         m.transform().SetLocalPosition(m.transform().localPosition());
         m.transform().SetLocalRotation(m.transform().localRotation());
     },
     false},
    {"ChildMoves",
     [](SceneObject& m, SceneObject&, SceneObject&) {
         // Child 0 is the "ear" that the test puts under the model.
         m.transform().children()[0]->SetLocalPosition({0, 3, 0});
     },
     false},
    {"SomethingElseMoves",
     [](SceneObject&, SceneObject&, SceneObject& o) {
         o.transform().SetLocalEulerAngles({0, 90, 0});
     },
     false},
};

class JellyMeshWake : public JellyMeshTest, public ::testing::WithParamInterface<Wake> {};

// Puts the model under its holder, lets it fall asleep, makes the row's change and takes a single
// step. One step has to be enough: a wobble that noticed the change later would miss the start of
// the lag.
TEST_P(JellyMeshWake, AnyChangeOfTheWorldPlacementWakesItAndNothingElse) {
    const Wake& c = GetParam();
    SceneObject* holder = scene->CreateObject("holder");
    SceneObject* other = scene->CreateObject("other");
    JellyMesh* j = MakeModel(Column());
    SceneObject& model = j->sceneObject();
    model.transform().SetParent(&holder->transform(), false);
    scene->CreateObject("ear", &model.transform());
    // One step for the set-up, kStillSteps to fall asleep and one to spare.
    Steps(JellyMesh::kStillSteps + 2);
    ASSERT_TRUE(j->asleep());

    c.change(model, *holder, *other);
    Step();
    EXPECT_EQ(j->asleep(), !c.wakes);
    // A model that sleeps on must still show its rest shape exactly; what follows is only for
    // those that woke.
    if (!c.wakes) {
        EXPECT_EQ(j->MeshClone->vertices(), j->OriginalMesh->vertices());
        return;
    }
    EXPECT_GT(MaxDeviation(*j->MeshClone, *j->OriginalMesh), 0.05f) << "the top trails the move";
    Steps(300);
    EXPECT_TRUE(j->asleep()) << "and it settles again";
    EXPECT_EQ(j->MeshClone->vertices(), j->OriginalMesh->vertices());
}

INSTANTIATE_TEST_SUITE_P(JellyMesh, JellyMeshWake, ::testing::ValuesIn(kWakes),
                         [](const auto& info) { return std::string(info.param.name); });

// The wobble as first written, without sleeping or shortcuts: springs in world space, the whole inverse
// for the way back, the box of the shown mesh. A model with sleep must look the same at every step.
struct PlainJelly {
    // The shape shown after the last step is kept, because its box, and not that of the rest
    // shape, gives the heights for the next step.
    std::vector<glm::vec3> rest, shown;
    std::vector<JellyVertex> jv;
    // Springs begin at the world positions of the rest vertices, so there is no lag to start with.
    PlainJelly(const Mesh& m, const glm::mat4& toWorld) : rest(m.vertices()), shown(m.vertices()) {
        for (size_t i = 0; i < rest.size(); ++i)
            jv.emplace_back(int32_t(i), glm::vec3(toWorld * glm::vec4(rest[i], 1.0f)));
    }
    // The default values have to agree with those the tested JellyMesh runs with, or the two
    // shapes would drift apart for a reason that has nothing to do with sleep.
    void Step(const glm::mat4& toWorld, float instensity = 10, float m = 5, float s = 2, float d = 0.75f) {
        Bounds local = Bounds::Empty();
        for (const glm::vec3& p : shown)
            local.Encapsulate(p);
        const Bounds box = local.Transformed(toWorld);
        const glm::mat4 toLocal = glm::inverse(toWorld);
        // Each step starts again from the rest shape. The motion lives in the springs alone, so
        // errors do not build up in the vertices.
        std::vector<glm::vec3> v = rest;
        for (JellyVertex& j : jv) {
            const glm::vec3 target(toWorld * glm::vec4(v[size_t(j.ID)], 1.0f));
            // The share by which a vertex follows its spring, from 0 at the bottom of the box to
            // 1. For a height of 2 and instensity 10, y = 0.1 gives 10 x (1 - 1.9 / 2) = 0.5, and
            // from y = 0.2 upwards the clamp holds it at 1.
            const float t =
                std::clamp(instensity * (1.0f - (box.max.y - target.y) / box.size().y), 0.0f, 1.0f);
            j.Shake(target, m, s, d);
            const glm::vec3 p(toLocal * glm::vec4(j.Position, 1.0f));
            // Moves the vertex from its rest place towards the spring by the share t, in local
            // space: 0 leaves it at rest and 1 puts it on the spring.
            v[size_t(j.ID)] += (p - v[size_t(j.ID)]) * t;
        }
        shown = v;
    }
};

// Runs the plain wobble beside the real one with the same matrices and compares the two shapes
// after each step, asleep or awake.
TEST_F(JellyMeshTest, SleepingChangesNothingOfTheLook) {
    SceneObject* stack = scene->CreateObject("stack");
    JellyMesh* j = MakeModel(Column());
    Transform& t = j->transform();
    t.SetParent(&stack->transform(), false);
    Step();
    // The plain model starts from the placement at which the real one was set up and takes one
    // step of its own, so both have done the same number of steps before the moves begin.
    PlainJelly plain(*j->OriginalMesh, t.localToWorldMatrix());
    plain.Step(t.localToWorldMatrix());
    // Moves, each followed by a long enough rest to fall asleep; the stack carries the model in the last.
    int slept = 0;
    // Six phases of 80 steps, 10 of them moving and 70 at rest. The first four move, turn, scale
    // and tilt the model itself; the last two move the stack. Phase 5 repeats phase 4, so it opens
    // by throwing the stack from (0, 0.9, -1.8) back to the origin, a sudden jump out of sleep.
    for (int i = 0; i < 6 * 80; ++i) {
        const int phase = i / 80, k = i % 80;
        if (k < 10) {
            if (phase == 0) t.SetLocalPosition({0.05f * float(k), 0, 0});
            if (phase == 1) t.SetLocalEulerAngles({0, 9.0f * float(k), 0});
            if (phase == 2) t.SetLocalScale(glm::vec3(1.0f + 0.03f * float(k)));
            if (phase == 3) t.SetLocalEulerAngles({4.0f * float(k), 90, 0});
            if (phase >= 4) stack->transform().SetLocalPosition({0, 0.1f * float(k), -0.2f * float(k)});
        }
        Step();
        plain.Step(t.localToWorldMatrix());
        slept += j->asleep() ? 1 : 0;
        float worst = 0.0f;
        for (size_t v = 0; v < plain.shown.size(); ++v)
            worst = std::max(worst, glm::length(j->MeshClone->vertices()[v] - plain.shown[v]));
        ASSERT_LT(worst, 1e-4f) << "step " << i;
    }
    // More than 120 of the 480 steps must have been spent asleep, or the comparison would say
    // little about sleeping.
    EXPECT_GT(slept, 6 * 20) << "it did sleep between the moves";
}

TEST_F(JellyMeshTest, EverySpringStepsExactlyAsShakeDoes) {
    // The step runs four springs at a time and the rest one by one; this mesh has some left over.
    auto mesh = Column();
    // With a vertex count divisible by 4 nothing would be left over, and the one-by-one part would
    // go untested.
    ASSERT_NE(mesh->vertexCount() % 4, 0u);
    JellyMesh* j = MakeModel(mesh);
    Transform& t = j->transform();
    Step();
    for (int i = 1; i <= 30; ++i) {
        // Moves and turns on every step, so the model stays awake and its springs keep working
        // throughout.
        t.SetLocalPosition({0.07f * float(i), 0.01f * float(i), 0});
        t.SetLocalEulerAngles({0, 5.0f * float(i), 2.0f});
        // Copies of the springs as they are before the step. Shake on these copies gives the state
        // that the real step has to reach.
        std::vector<JellyVertex> want;
        for (size_t v = 0; v < j->jv.size(); ++v)
            want.push_back(j->jv[v]);
        const glm::mat4 w = t.localToWorldMatrix();
        for (JellyVertex& s : want) {
            const glm::vec3 r = j->OriginalMesh->vertices()[size_t(s.ID)];
            // The position is summed column by column because the results are compared bit for
            // bit: another order of the same additions could round differently.
            s.Shake(glm::vec3(w[0]) * r.x + glm::vec3(w[1]) * r.y + glm::vec3(w[2]) * r.z + glm::vec3(w[3]),
                    j->Mass, j->stiffness, j->damping);
        }
        Step();
        // A sleeping model would leave its springs alone, and the comparison below would then fail
        // for the wrong reason.
        ASSERT_FALSE(j->asleep());
        for (size_t v = 0; v < want.size(); ++v) {
            ASSERT_EQ(j->jv[v].Position, want[v].Position) << "step " << i << ", spring " << v;
            ASSERT_EQ(j->jv[v].velocity, want[v].velocity) << "step " << i << ", spring " << v;
            ASSERT_EQ(j->jv[v].Force, want[v].Force) << "step " << i << ", spring " << v;
        }
    }
}

// A newborn starts at scale 0 and grows during its hop; a model can also shrink to nothing and back.
struct Degenerate {
    const char* name;
    glm::vec3 startScale;     // at set-up
    glm::vec3 collapseScale;  // held for a few steps after a wobbling start
};

// Where both scales are equal the model is collapsed from the set-up on; the others wobble at full
// size first. The last row keeps its width and depth and loses only its height.
const Degenerate kDegenerate[] = {
    {"BornAtZero", glm::vec3(0.0f), glm::vec3(0.0f)},
    {"ShrunkToZeroMidWobble", glm::vec3(1.0f), glm::vec3(0.0f)},
    {"FlattenedToNoHeight", glm::vec3(1.0f), glm::vec3(1, 0, 1)},
};

class JellyMeshDegenerate : public JellyMeshTest, public ::testing::WithParamInterface<Degenerate> {};

// Goes through collapse, growth and rest. At scale 0 the matrix has no inverse, and a box without
// height leaves nothing to divide by, so such steps have to be skipped or the vertices would stop
// being finite.
TEST_P(JellyMeshDegenerate, SkipsTheStepsAndGrowsBackFromItsRestShape) {
    const Degenerate& c = GetParam();
    SceneObject* o = scene->CreateObject("baby", nullptr, false);
    o->AddComponent<SkinnedMeshRenderer>();
    o->AddComponent<MeshFilter>()->mesh = Column();
    JellyMesh* j = o->AddComponent<JellyMesh>();
    // Set before the object goes live, so that the set-up itself already meets a scale of 0 in the
    // first row.
    o->transform().SetLocalScale(c.startScale);
    scene->GoLive({o});
    Step();
    if (c.startScale != c.collapseScale) {
        o->transform().SetPosition({1, 0, 0});  // wobbling when it collapses
        // Two steps after the jump the springs are still well behind. Growing back must not pick
        // up from that state.
        Steps(2);
        o->transform().SetLocalScale(c.collapseScale);
    }
    auto finite = [&] {
        for (const glm::vec3& p : j->MeshClone->vertices())
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
        return true;
    };
    for (int i = 0; i < 3; ++i) {
        o->transform().SetPosition({1.0f + 0.1f * float(i), 0, 0});  // moving while collapsed
        Step();
        ASSERT_TRUE(finite()) << "collapsed step " << i;
        // A collapsed model counts as asleep even though it is being moved, since its steps are
        // skipped.
        EXPECT_TRUE(j->asleep());
    }
    // Grows back over the next steps, as the hop scales the baby up, and then holds still.
    for (int i = 1; i <= 25; ++i) {
        // Grows by 0.04 a step and reaches full size at i = 25.
        o->transform().SetLocalScale(glm::vec3(std::min(1.0f, 0.04f * float(i))));
        Step();
        ASSERT_TRUE(finite()) << "growing step " << i;
        // At scale 0.04 a leftover lag of only 0.1 in the world would be 2.5 in the model's own
        // units, larger than the model itself. The springs therefore have to start afresh at the
        // first step with a usable size.
        if (i == 1) {
            EXPECT_LT(MaxDeviation(*j->MeshClone, *j->OriginalMesh), 1e-5f)
                << "it starts from its rest shape, not from where the springs were left";
        }
        // The lag in world units: a model that grows trails its own growth a little, as it trails a move.
        const glm::mat3 toWorld(o->transform().localToWorldMatrix());
        // The 3 x 3 matrix leaves out the translation, which must not be added to a difference
        // between two points.
        float lag = 0.0f;
        for (size_t v = 0; v < j->jv.size(); ++v)
            lag = std::max(
                lag, glm::length(toWorld * (j->MeshClone->vertices()[v] - j->OriginalMesh->vertices()[v])));
        ASSERT_LT(lag, 0.25f) << "growing step " << i << ": an eighth of the grown model's height";
    }
    Steps(300);
    EXPECT_TRUE(j->asleep());
    EXPECT_EQ(j->MeshClone->vertices(), j->OriginalMesh->vertices());
}

INSTANTIATE_TEST_SUITE_P(JellyMesh, JellyMeshDegenerate, ::testing::ValuesIn(kDegenerate),
                         [](const auto& info) { return std::string(info.param.name); });

// Says which parts the model gets and a piece of the error it must cause. filter decides whether
// there is a MeshFilter at all, mesh whether that filter holds anything.
struct BadModel {
    const char* name;
    bool renderer;
    bool filter;
    bool mesh;
    float mass;
    const char* message;
};

// Mass divides the spring force, so 0 cannot be used. NaN has a row of its own because a test such
// as Mass <= 0 is false for it and would let it through.
const BadModel kBadModels[] = {
    {"NoRenderer", false, true, true, 5, "no renderer"},    {"NoFilter", true, false, false, 5, "no mesh"},
    {"FilterWithoutMesh", true, true, false, 5, "no mesh"}, {"ZeroMass", true, true, true, 0, "Mass"},
    {"NaNMass", true, true, true, std::nanf(""), "Mass"},
};

class JellyMeshBadData : public JellyMeshTest, public ::testing::WithParamInterface<BadModel> {};

TEST_P(JellyMeshBadData, SaysWhyAndLeavesTheModelStill) {
    const BadModel& c = GetParam();
    Log::ClearRecent();
    SceneObject* o = scene->CreateObject("model", nullptr, false);
    auto mesh = Column();
    if (c.renderer) o->AddComponent<SkinnedMeshRenderer>();
    if (c.filter) o->AddComponent<MeshFilter>()->mesh = c.mesh ? mesh : nullptr;
    JellyMesh* j = o->AddComponent<JellyMesh>();
    // Written before the object goes live, so that the set-up finds the bad value.
    j->Mass = c.mass;
    scene->GoLive({o});
    Step();
    // Moves the model after the failed set-up to show that the wobble stays off and is not tried
    // again on the next change.
    o->transform().SetPosition({1, 0, 0});
    Steps(3);
    EXPECT_FALSE(j->enabled());
    EXPECT_EQ(j->MeshClone, nullptr);
    // One and the same log line has to name both the object and the reason; two lines with half of
    // it each do not count.
    bool logged = false;
    for (const LogLine& l : Log::Recent())
        logged |= l.level == LogLevel::Error && l.text.find("JellyMesh on \"model\"") != std::string::npos &&
                  l.text.find(c.message) != std::string::npos;
    EXPECT_TRUE(logged);
    if (c.mesh) {
        EXPECT_EQ(o->GetComponent<MeshFilter>()->mesh, mesh) << "the model keeps its mesh";
    }
}

INSTANTIATE_TEST_SUITE_P(JellyMesh, JellyMeshBadData, ::testing::ValuesIn(kBadModels),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cattery
