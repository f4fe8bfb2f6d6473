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

TEST(JellyVertex, ShakeStepsTheSpringAndSnapsWhenStill) {
    JellyVertex s(3, {0, 0, 0});
    EXPECT_EQ(s.ID, 3);
    EXPECT_EQ(s.velocity, glm::vec3(0.0f));
    s.Shake({1, 0, 0}, 5, 2, 0.75f);
    EXPECT_EQ(s.Force, glm::vec3(2, 0, 0));
    EXPECT_NEAR(s.velocity.x, 0.3f, 1e-6f);
    EXPECT_NEAR(s.Position.x, 0.3f, 1e-6f);

    JellyVertex near(0, {1.0001f, 2, 3});
    near.Shake({1, 2, 3}, 5, 2, 0.75f);
    EXPECT_EQ(near.Position, glm::vec3(1, 2, 3)) << "a spring that has all but stopped lands on its target";
}

// A box 1 wide, 2 high (y from 0 to 2) and 1 deep, with enough rows to see the blend near the bottom.
std::shared_ptr<Mesh> Column() {
    auto m = Mesh::Box({1, 2, 1}, 10);
    std::vector<glm::vec3> v = m->vertices();
    for (glm::vec3& p : v)
        p.y += 1.0f;
    m->SetVertices(v);
    m->path = "test/column";
    return m;
}

class JellyMeshTest : public ::testing::Test {
protected:
    void SetUp() override { scene = std::make_unique<Scene>(); }
    JellyMesh* MakeModel(std::shared_ptr<Mesh> mesh, float instensity = 10.0f) {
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
    static float MaxDeviation(const Mesh& a, const Mesh& b) {
        float d = 0.0f;
        for (size_t i = 0; i < a.vertexCount(); ++i)
            d = std::max(d, glm::length(a.vertices()[i] - b.vertices()[i]));
        return d;
    }
    test::TestWorld world;
    std::unique_ptr<Scene> scene;
};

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

TEST_F(JellyMeshTest, AStillModelKeepsItsRestShapeExactly) {
    JellyMesh* j = MakeModel(Column());
    Step();
    ASSERT_NE(j->MeshClone, nullptr);
    const uint32_t v0 = j->MeshClone->version();
    Steps(50);
    EXPECT_EQ(j->MeshClone->vertices(), j->OriginalMesh->vertices());
    EXPECT_GT(j->MeshClone->version(), v0) << "the clone is rewritten every step";
}

TEST_F(JellyMeshTest, AStillModelPlacedAnywhereKeepsItsRestShape) {
    SceneObject* parent = scene->CreateObject("pen");
    parent->transform().SetLocalPosition({4, 0.5f, -2});
    parent->transform().SetLocalEulerAngles({0, 37, 0});
    parent->transform().SetLocalScale(glm::vec3(0.5f));
    JellyMesh* j = MakeModel(Column());
    j->transform().SetParent(&parent->transform(), false);
    j->transform().SetLocalEulerAngles({10, 0, 5});
    Step();  // set-up at this placement
    Steps(50);
    EXPECT_LT(MaxDeviation(*j->MeshClone, *j->OriginalMesh), 1e-5f);
}

TEST_F(JellyMeshTest, AModelMovedSidewaysLeavesItsTopBehindThenSettles) {
    JellyMesh* j = MakeModel(Column());
    Steps(3);
    const size_t top = Extreme(*j->OriginalMesh, true);
    const size_t bottom = Extreme(*j->OriginalMesh, false);
    const glm::vec3 restTop = j->OriginalMesh->vertices()[top];

    j->transform().SetPosition({1, 0, 0});
    Step();
    // One spring step covers 0.3 of the jump (stiffness 2 / mass 5 x damping 0.75): the top lags by 0.7.
    EXPECT_NEAR(j->MeshClone->vertices()[top].x - restTop.x, -0.7f, 1e-4f);
    EXPECT_EQ(j->MeshClone->vertices()[bottom], j->OriginalMesh->vertices()[bottom])
        << "the bottom moves with the model at once";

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
        const float share = rest[i].y / 2.0f;
        ASSERT_NEAR(now[i].x - rest[i].x, -0.7f * share, 1e-4f) << "vertex " << i << " at y " << rest[i].y;
        ++checked;
    }
    EXPECT_GT(checked, 100);
    EXPECT_NEAR(now[Extreme(*j->OriginalMesh, true)].x - rest[Extreme(*j->OriginalMesh, true)].x, -0.7f,
                1e-4f)
        << "the very top follows fully for any Instensity of 1 or more";
}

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

struct BadModel {
    const char* name;
    bool renderer;
    bool filter;
    bool mesh;
    float mass;
    const char* message;
};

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
    j->Mass = c.mass;
    scene->GoLive({o});
    Step();
    o->transform().SetPosition({1, 0, 0});
    Steps(3);
    EXPECT_FALSE(j->enabled());
    EXPECT_EQ(j->MeshClone, nullptr);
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
