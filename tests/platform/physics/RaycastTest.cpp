// Physics::Raycast against one small range, each case looking down +z from the origin.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"
#include "support/TestWorld.h"

namespace cattery {
namespace {

constexpr int kPetLayer = 8;

struct Range {
    test::TestWorld world;
    Scene scene;
    SceneObject* Box(const std::string& name, glm::vec3 pos, glm::vec3 size, Transform* parent = nullptr) {
        SceneObject* o = scene.CreateObject(name, parent);
        o->transform().SetLocalPosition(pos);
        o->AddComponent<BoxCollider>()->size = size;
        return o;
    }
};

struct RayCase {
    const char* name;
    std::function<void(Range&)> build;
    glm::vec3 direction;
    float maxDistance;
    uint32_t layerMask;
    QueryTriggers triggers;
    const char* expectCollider;  // null: no hit
    float expectDistance;
    glm::vec3 expectNormal;
};

void PrintTo(const RayCase& c, std::ostream* os) {
    *os << c.name;
}

// A 2 m box whose near face is at z = 4, and a wall whose near face is at z = 9.
void Target(Range& r) {
    r.Box("Box", {0, 0, 5}, glm::vec3(2));
}
void Wall(Range& r) {
    r.Box("Wall", {0, 0, 9.5f}, {10, 10, 1});
}

const RayCase kCases[] = {
    {"HitsTheNearFace",
     Target,
     {0, 0, 1},
     100,
     Physics::kAllLayers,
     QueryTriggers::Ignore,
     "Box",
     4,
     {0, 0, -1}},
    {"UnnormalisedDirection",
     Target,
     {0, 0, 10},
     100,
     Physics::kAllLayers,
     QueryTriggers::Ignore,
     "Box",
     4,
     {0, 0, -1}},
    {"TooShort", Target, {0, 0, 1}, 3.9f, Physics::kAllLayers, QueryTriggers::Ignore, nullptr, 0, {}},
    {"NoDirection", Target, {0, 0, 0}, 100, Physics::kAllLayers, QueryTriggers::Ignore, nullptr, 0, {}},
    {"MaskedLayerIsSeenThrough",
     [](Range& r) {
         Target(r);
         r.scene.Find("Box")->layer = kPetLayer;
         Wall(r);
     },
     {0, 0, 1},
     100,
     ~(1u << kPetLayer),
     QueryTriggers::Ignore,
     "Wall",
     9,
     {0, 0, -1}},
    {"OnlyTheMaskedLayer",
     [](Range& r) {
         Wall(r);
         Target(r);
         r.scene.Find("Box")->layer = kPetLayer;
         r.scene.Find("Wall")->layer = 3;
     },
     {0, 0, 1},
     100,
     1u << 3,
     QueryTriggers::Ignore,
     "Wall",
     9,
     {0, 0, -1}},
    {"TriggersAreSkipped",
     [](Range& r) {
         Target(r);
         r.scene.Find("Box")->GetComponent<BoxCollider>()->isTrigger = true;
         Wall(r);
     },
     {0, 0, 1},
     100,
     Physics::kAllLayers,
     QueryTriggers::Ignore,
     "Wall",
     9,
     {0, 0, -1}},
    {"TriggersWhenAsked",
     [](Range& r) {
         Target(r);
         r.scene.Find("Box")->GetComponent<BoxCollider>()->isTrigger = true;
         Wall(r);
     },
     {0, 0, 1},
     100,
     Physics::kAllLayers,
     QueryTriggers::Collide,
     "Box",
     4,
     {0, 0, -1}},
    {"ScaledBox",
     [](Range& r) {
         r.Box("Box", {0, 0, 6}, glm::vec3(1))->transform().SetLocalScale({1, 1, 4});
     },
     {0, 0, 1},
     100,
     Physics::kAllLayers,
     QueryTriggers::Ignore,
     "Box",
     4,
     {0, 0, -1}},
    {"OffsetCentre",
     [](Range& r) {
         r.Box("Box", {0, 0, 0}, glm::vec3(2))->GetComponent<BoxCollider>()->center = {0, 0, 7};
     },
     {0, 0, 1},
     100,
     Physics::kAllLayers,
     QueryTriggers::Ignore,
     "Box",
     6,
     {0, 0, -1}},
    {"RotatedBox",
     [](Range& r) {
         r.Box("Box", {0, 0, 5}, {2, 4, 2})->transform().SetEulerAngles({90, 0, 0});
     },
     {0, 0, 1},
     100,
     Physics::kAllLayers,
     QueryTriggers::Ignore,
     "Box",
     3,
     {0, 0, -1}},
    // A square turned 45°, its centre half a metre to the left of the ray: the ray meets its right front
    // face, whose normal points right and back.
    {"TurnedBoxFace",
     [](Range& r) {
         r.Box("Box", {-0.5f, 0, 5}, glm::vec3(2))->transform().SetEulerAngles({0, 45, 0});
     },
     {0, 0, 1},
     100,
     Physics::kAllLayers,
     QueryTriggers::Ignore,
     "Box",
     5.0f - (std::sqrt(2.0f) - 0.5f),
     {1, 0, -1}},
    // A slanting ray onto a box stretched to 6 m wide meets the near face at (2, 0, 4).
    {"SlantingRayOnAStretchedBox",
     [](Range& r) {
         r.Box("Box", {0, 0, 5}, glm::vec3(2))->transform().SetLocalScale({3, 1, 1});
     },
     {1, 0, 2},
     100,
     Physics::kAllLayers,
     QueryTriggers::Ignore,
     "Box",
     std::sqrt(20.0f),
     {0, 0, -1}},
    {"NamesTheChildColliderOfACompoundBody",
     [](Range& r) {
         SceneObject* body = r.scene.CreateObject("Body");
         body->transform().SetPosition({0, 0, 5});
         body->AddComponent<RigidBody>()->isKinematic = true;
         r.Box("Left", {-2, 0, 0}, glm::vec3(1), &body->transform());
         r.Box("Middle", {0, 0, 1}, glm::vec3(1), &body->transform());
         r.Box("Right", {2, 0, 0}, glm::vec3(1), &body->transform());
     },
     {0, 0, 1},
     100,
     Physics::kAllLayers,
     QueryTriggers::Ignore,
     "Middle",
     5.5f,
     {0, 0, -1}},
    {"ClosestOfTwo",
     [](Range& r) {
         Wall(r);
         Target(r);
     },
     {0, 0, 1},
     100,
     Physics::kAllLayers,
     QueryTriggers::Ignore,
     "Box",
     4,
     {0, 0, -1}},
};

class Raycasts : public ::testing::TestWithParam<RayCase> {};

TEST_P(Raycasts, ClosestHit) {
    const RayCase& c = GetParam();
    Range r;
    c.build(r);
    r.scene.RunFrame(0.02f);
    Scene::SetCurrent(&r.scene);
    RaycastHit hit;
    const bool found = Physics::Raycast({0, 0, 0}, c.direction, c.maxDistance, c.layerMask, &hit, c.triggers);
    if (!c.expectCollider) {
        EXPECT_FALSE(found);
        return;
    }
    ASSERT_TRUE(found);
    ASSERT_NE(hit.collider, nullptr);
    EXPECT_EQ(hit.collider->name(), c.expectCollider);
    EXPECT_NEAR(hit.distance, c.expectDistance, 1e-3f);
    const glm::vec3 along = hit.distance * glm::normalize(c.direction);
    EXPECT_NEAR(glm::distance(hit.point, along), 0.0f, 1e-3f) << "the point at that distance along the ray";
    EXPECT_NEAR(glm::dot(hit.normal, glm::normalize(c.expectNormal)), 1.0f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Cases, Raycasts, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RayCase>& i) {
                             return std::string(i.param.name);
                         });

TEST(RaycastPlacement, SeesAColliderMovedThisFrameAndNotOneSwitchedOff) {
    Range r;
    SceneObject* box = r.Box("Box", {0, 0, 5}, glm::vec3(2));
    r.scene.RunFrame(0.02f);
    Scene::SetCurrent(&r.scene);
    box->transform().SetPosition({0, 0, 8});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, Physics::kAllLayers, &hit));
    EXPECT_NEAR(hit.distance, 7.0f, 1e-3f) << "placement is read at the query, not only at the next step";
    box->SetActive(false);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, Physics::kAllLayers, &hit));
    Scene::SetCurrent(nullptr);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, Physics::kAllLayers, &hit))
        << "no running scene";
}

// Between two queries with nothing done in between the world skips most of its bookkeeping; whatever is
// done between them must still reach the second. Each case casts once (the world now in line), makes one
// change, and casts twice more, as two customers probing the ground in one frame would.
TEST(RaycastPlacement, SeesEveryChangeMadeSinceTheLastQuery) {
    using Step = std::function<void(Range&, SceneObject & box)>;
    struct Case {
        const char* what;
        Step build;  // besides the 2 m box "Box" at z = 5, in front of the wall
        Step change;
        uint32_t mask;
        const char* expectCollider;
        float expectDistance;
        // A field of a collider that stayed put: a probe (QuerySync::Moves) in the same frame still sees
        // the old state, the next frame's probe the new one. Everything else a probe sees at once.
        bool fieldOnly = false;
    };
    auto collider = [](SceneObject& o) { return o.GetComponent<BoxCollider>(); };
    const Case cases[] = {
        {"moved", nullptr,
         [](Range&, SceneObject& b) {
             b.transform().SetPosition({0, 0, 7});
         },
         Physics::kAllLayers, "Box", 6},
        {"its parent moved",
         [](Range& r, SceneObject& b) {
             b.transform().SetParent(&r.scene.CreateObject("Holder")->transform());
         },
         [](Range&, SceneObject& b) {
             b.transform().parent()->SetPosition({0, 0, 2});
         },
         Physics::kAllLayers, "Box", 6},
        {"moved under a parent",
         [](Range& r, SceneObject&) {
             r.scene.CreateObject("Holder")->transform().SetPosition({0, 0, 2});
         },
         [](Range& r, SceneObject& b) {
             b.transform().SetParent(&r.scene.Find("Holder")->transform(), false);
         },
         Physics::kAllLayers, "Box", 6},
        {"scaled", nullptr,
         [](Range&, SceneObject& b) {
             b.transform().SetLocalScale({1, 1, 3});
         },
         Physics::kAllLayers, "Box", 2},
        {"resized", nullptr,
         [&](Range&, SceneObject& b) {
             collider(b)->size = {2, 2, 6};
         },
         Physics::kAllLayers, "Box", 2, true},
        {"centre moved", nullptr,
         [&](Range&, SceneObject& b) {
             collider(b)->center = {0, 0, 2};
         },
         Physics::kAllLayers, "Box", 6, true},
        {"made a trigger", nullptr, [&](Range&, SceneObject& b) { collider(b)->isTrigger = true; },
         Physics::kAllLayers, "Wall", 9, true},
        {"put on a masked layer", nullptr, [](Range&, SceneObject& b) { b.layer = kPetLayer; },
         ~(1u << kPetLayer), "Wall", 9, true},
        {"switched off", nullptr, [](Range&, SceneObject& b) { b.SetActive(false); }, Physics::kAllLayers,
         "Wall", 9},
        {"another made in front", nullptr,
         [](Range& r, SceneObject&) {
             r.Box("Near", {0, 0, 2}, glm::vec3(2));
         },
         Physics::kAllLayers, "Near", 1},
        {"a kinematic body moved",
         [](Range&, SceneObject& b) { b.AddComponent<RigidBody>()->isKinematic = true; },
         [](Range&, SceneObject& b) {
             b.transform().SetPosition({0, 0, 7});
         },
         Physics::kAllLayers, "Box", 6},
        {"a member of a body moved",
         [](Range& r, SceneObject& b) {
             SceneObject* body = r.scene.CreateObject("Body");
             body->AddComponent<RigidBody>()->isKinematic = true;
             b.transform().SetParent(&body->transform());
         },
         [](Range&, SceneObject& b) {
             b.transform().SetLocalPosition({0, 0, 7});
         },
         Physics::kAllLayers, "Box", 6},
        {"a kinematic body scaled",
         [](Range&, SceneObject& b) { b.AddComponent<RigidBody>()->isKinematic = true; },
         [](Range&, SceneObject& b) {
             b.transform().SetLocalScale({1, 1, 3});
         },
         Physics::kAllLayers, "Box", 2},
        {"a body's off-centre box scaled",
         [&](Range&, SceneObject& b) {
             b.AddComponent<RigidBody>()->isKinematic = true;
             collider(b)->center = {0, 0.5f, 0};
         },
         [](Range&, SceneObject& b) {
             b.transform().SetLocalScale({1, 1, 3});
         },
         Physics::kAllLayers, "Box", 2},
        {"a floating body scaled",
         [](Range&, SceneObject& b) { b.AddComponent<RigidBody>()->useGravity = false; },
         [](Range&, SceneObject& b) {
             b.transform().SetLocalScale({1, 1, 0.5f});
         },
         Physics::kAllLayers, "Box", 4.5f},
        {"a floating body resized",
         [](Range&, SceneObject& b) { b.AddComponent<RigidBody>()->useGravity = false; },
         [&](Range&, SceneObject& b) {
             collider(b)->size = {2, 2, 6};
         },
         Physics::kAllLayers, "Box", 2, true},
        {"a floating body made a trigger",
         [](Range&, SceneObject& b) { b.AddComponent<RigidBody>()->useGravity = false; },
         [&](Range&, SceneObject& b) { collider(b)->isTrigger = true; }, Physics::kAllLayers, "Wall", 9,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Range r;
        SceneObject* box = r.Box("Box", {0, 0, 5}, glm::vec3(2));
        Wall(r);
        if (c.build) c.build(r, *box);
        r.scene.RunFrame(0.02f);
        Scene::SetCurrent(&r.scene);
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, c.mask, &hit));
        ASSERT_NE(hit.collider, nullptr);
        EXPECT_EQ(hit.collider->name(), "Box");
        EXPECT_NEAR(hit.distance, 4.0f, 1e-3f);
        c.change(r, *box);
        for (int again = 0; again < 2; ++again) {
            SCOPED_TRACE(again ? "second query" : "first query");
            ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, c.mask, &hit));
            ASSERT_NE(hit.collider, nullptr);
            EXPECT_EQ(hit.collider->name(), c.expectCollider);
            EXPECT_NEAR(hit.distance, c.expectDistance, 1e-3f);
        }
        Scene::SetCurrent(nullptr);
    }
    // The same changes seen by probes, as the customers' ground rays make them.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("probe: ") + c.what);
        Range r;
        SceneObject* box = r.Box("Box", {0, 0, 5}, glm::vec3(2));
        Wall(r);
        if (c.build) c.build(r, *box);
        r.scene.RunFrame(0.02f);
        Scene::SetCurrent(&r.scene);
        RaycastHit hit;
        auto probe = [&] {
            return Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, c.mask, &hit, QueryTriggers::Ignore,
                                    QuerySync::Moves);
        };
        ASSERT_TRUE(probe());
        EXPECT_EQ(hit.collider->name(), "Box");
        c.change(r, *box);
        ASSERT_TRUE(probe());
        ASSERT_NE(hit.collider, nullptr);
        EXPECT_EQ(hit.collider->name(), c.fieldOnly ? "Box" : c.expectCollider);
        EXPECT_NEAR(hit.distance, c.fieldOnly ? 4.0f : c.expectDistance, 1e-3f);
        r.scene.RunFrame(0.02f);
        ASSERT_TRUE(probe());
        ASSERT_NE(hit.collider, nullptr);
        EXPECT_EQ(hit.collider->name(), c.expectCollider) << "the next frame";
        EXPECT_NEAR(hit.distance, c.expectDistance, 1e-3f);
        Scene::SetCurrent(nullptr);
    }
    // A probe after the fixed geometry's report (the navmesh stage) sees every change made before the
    // report, fields included, though the report itself only looks at what can change that geometry.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("probe after the report: ") + c.what);
        Range r;
        SceneObject* box = r.Box("Box", {0, 0, 5}, glm::vec3(2));
        Wall(r);
        if (c.build) c.build(r, *box);
        r.scene.RunFrame(0.02f);
        Scene::SetCurrent(&r.scene);
        RaycastHit hit;
        auto probe = [&] {
            return Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, c.mask, &hit, QueryTriggers::Ignore,
                                    QuerySync::Moves);
        };
        ASSERT_TRUE(probe());
        EXPECT_EQ(hit.collider->name(), "Box");
        c.change(r, *box);
        std::vector<PhysicsWorld::StaticChange> changes;
        PhysicsWorld::Of(r.scene).TakeStaticChanges(changes);
        ASSERT_TRUE(probe());
        ASSERT_NE(hit.collider, nullptr);
        EXPECT_EQ(hit.collider->name(), c.expectCollider);
        EXPECT_NEAR(hit.distance, c.expectDistance, 1e-3f);
        Scene::SetCurrent(nullptr);
    }
}

// A collider switched on after a query is seen by the next, and one switched off is not.
TEST(RaycastPlacement, SeesAColliderSwitchedOnSinceTheLastQuery) {
    Range r;
    Wall(r);
    SceneObject* box = r.Box("Box", {0, 0, 5}, glm::vec3(2));
    box->GetComponent<BoxCollider>()->SetEnabled(false);
    r.scene.RunFrame(0.02f);
    Scene::SetCurrent(&r.scene);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, Physics::kAllLayers, &hit));
    EXPECT_EQ(hit.collider->name(), "Wall");
    box->GetComponent<BoxCollider>()->SetEnabled(true);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, Physics::kAllLayers, &hit));
    EXPECT_EQ(hit.collider->name(), "Box");
    EXPECT_NEAR(hit.distance, 4.0f, 1e-3f);
    box->GetComponent<BoxCollider>()->SetEnabled(false);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, Physics::kAllLayers, &hit));
    EXPECT_EQ(hit.collider->name(), "Wall");
    Scene::SetCurrent(nullptr);
}

}  // namespace
}  // namespace cattery
