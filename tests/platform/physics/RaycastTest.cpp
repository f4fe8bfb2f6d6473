// Physics::Raycast against one small range, each case looking down +z from the origin.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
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
    // Each change seen by queries, by probes (as the customers' ground rays make them), and by a probe
    // after the fixed geometry's report (the navmesh stage), which sees every change made before the
    // report, fields included, though the report itself only looks at what can change that geometry.
    enum class Look { Query, Probe, ProbeAfterReport };
    const std::pair<Look, const char*> looks[] = {{Look::Query, "query: "},
                                                  {Look::Probe, "probe: "},
                                                  {Look::ProbeAfterReport, "probe after the report: "}};
    for (const auto& [look, label] : looks) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(label) + c.what);
            Range r;
            SceneObject* box = r.Box("Box", {0, 0, 5}, glm::vec3(2));
            Wall(r);
            if (c.build) c.build(r, *box);
            r.scene.RunFrame(0.02f);
            Scene::SetCurrent(&r.scene);
            RaycastHit hit;
            auto expect = [&](std::string_view collider, float distance, const char* when) {
                SCOPED_TRACE(when);
                ASSERT_TRUE(look == Look::Query ? Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, c.mask, &hit)
                                                : Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, c.mask, &hit,
                                                                   QueryTriggers::Ignore, QuerySync::Moves));
                ASSERT_NE(hit.collider, nullptr);
                EXPECT_EQ(hit.collider->name(), collider);
                EXPECT_NEAR(hit.distance, distance, 1e-3f);
            };
            expect("Box", 4.0f, "before the change");
            c.change(r, *box);
            switch (look) {
                case Look::Query:
                    expect(c.expectCollider, c.expectDistance, "first query");
                    expect(c.expectCollider, c.expectDistance, "second query");
                    break;
                case Look::Probe:
                    // A probe sees moves at once; a change of fields only from the next frame.
                    expect(c.fieldOnly ? "Box" : c.expectCollider, c.fieldOnly ? 4.0f : c.expectDistance,
                           "the same frame");
                    r.scene.RunFrame(0.02f);
                    expect(c.expectCollider, c.expectDistance, "the next frame");
                    break;
                case Look::ProbeAfterReport: {
                    std::vector<PhysicsWorld::StaticChange> changes;
                    PhysicsWorld::Of(r.scene).TakeStaticChanges(changes);
                    expect(c.expectCollider, c.expectDistance, "after the report");
                    break;
                }
            }
            Scene::SetCurrent(nullptr);
        }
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

// Rays along an axis take their own walk through Bullet's trees; it must find exactly what Bullet's own
// ray test finds: the same collider (ties between boxes with the same top included), point, normal and
// distance, bit for bit. A floor of tiles whose edges the rays run along, boxes turned and not, spheres,
// capsules, triggers, a kinematic body with an off-centre box, turned walls and bodies still falling
// (both of Bullet's trees hold something).
TEST(RaycastAlongAnAxis, FindsWhatBulletsOwnTestFinds) {
    Range r;
    for (int x = -3; x < 3; ++x)
        for (int z = -3; z < 3; ++z)
            r.Box("Tile", {x + 0.5f, -0.5f, z + 0.5f}, {1, 1, 1});
    // Under some tiles a second, narrower box with the same top: rays through both tops meet them at the
    // same distance, and the first met is reported.
    for (int x = -3; x < 3; x += 2)
        for (int z = -3; z < 3; z += 2)
            r.Box("Under", {x + 0.5f, -1.0f, z + 0.5f}, {0.6f, 2, 0.6f});
    std::mt19937 random(7);
    auto in = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    for (int i = 0; i < 12; ++i) {
        SceneObject* b =
            r.Box("Block", {in(-3, 3), in(0, 1.5f), in(-3, 3)}, {in(0.2f, 1), in(0.2f, 1), in(0.2f, 1)});
        if (i % 3 == 0)
            b->transform().SetRotation(
                glm::angleAxis(in(0, 3), glm::normalize(glm::vec3(in(-1, 1), 1, in(-1, 1)))));
        if (i % 4 == 1) b->GetComponent<BoxCollider>()->isTrigger = true;
        if (i % 5 == 2) b->layer = kPetLayer;
    }
    for (int i = 0; i < 6; ++i) {
        SceneObject* o = r.scene.CreateObject("Round");
        o->transform().SetPosition({in(-3, 3), in(0.3f, 2), in(-3, 3)});
        if (i % 2)
            o->AddComponent<SphereCollider>()->radius = in(0.1f, 0.5f);
        else
            o->AddComponent<CapsuleCollider>()->direction = i % 3;
    }
    SceneObject* lift = r.scene.CreateObject("Lift");
    lift->transform().SetPosition({1, 0.25f, -1});
    lift->AddComponent<RigidBody>()->isKinematic = true;
    lift->AddComponent<BoxCollider>()->center = {0.5f, 0, 0};
    for (int i = 0; i < 6; ++i) {
        SceneObject* o = r.Box("Falling", {in(-2.5f, 2.5f), in(1, 4), in(-2.5f, 2.5f)}, glm::vec3(0.4f));
        o->AddComponent<RigidBody>();
    }
    // Walls turned a quarter round, as the shop's wings have them: their bounds come out of the turn a
    // rounding away from where the walls are, and the rays below run down their faces to the last bit.
    std::vector<glm::vec3> onFaces;
    for (int i = 0; i < 4; ++i) {
        const float x = -2.7f + 1.3f * static_cast<float>(i), z = -2.2f + 0.9f * static_cast<float>(i);
        SceneObject* w = r.Box("Wall", {x, 0.7f, z}, {1.2f, 1.4f, 0.3f});
        w->transform().SetRotation(
            glm::angleAxis(glm::radians(90.0f * static_cast<float>(i + 1)), glm::vec3(0, 1, 0)));
        for (float face : {x - 0.15f, x + 0.15f}) {
            float f = face;
            for (int k = 0; k < 4; ++k)
                f = std::nextafter(f, -10.0f);
            for (int k = 0; k < 9; ++k, f = std::nextafter(f, 10.0f))
                onFaces.push_back({f, 2.5f, z + 0.1f});
        }
    }
    // A block alone (x 5 to 6, y 0 to 2, z 5 to 6) whose bounds are its faces to a rounding: Bullet's
    // slab test takes a ray along the low face of the bounds and not one along the high face. The rays
    // run along each face a few bits either side, some from high above.
    r.Box("Edge", {5.5f, 1, 5.5f}, {1, 2, 1});
    auto around = [](float v, auto&& add) {
        float f = v;
        for (int k = 0; k < 3; ++k)
            f = std::nextafter(f, -100.0f);
        for (int k = 0; k < 7; ++k, f = std::nextafter(f, 100.0f))
            add(f);
    };
    for (float face : {5.0f, 6.0f}) {
        around(face, [&](float f) {
            onFaces.push_back({f, 3, 5.5f});
            onFaces.push_back({f, 50, 5.5f});
            onFaces.push_back({5.5f, 50, f});
            onFaces.push_back({f, -1, 5.5f});
        });
    }
    around(2.0f, [&](float f) { onFaces.push_back({4, f, 5.5f}); });
    // A thin bound as the shop's walls have, and rays down its sides from high above: along the high
    // side Bullet's own test finds nothing, though its convex cast would meet the face.
    r.Box("Bound", {-11.2f, 1.5f, 0}, {0.3f, 3, 30});
    for (float face : {-11.35f, -11.05f})
        around(face, [&](float f) {
            onFaces.push_back({f, 50, -3.0f});
            onFaces.push_back({f, 50, 2.6f});
        });
    PhysicsWorld& physics = PhysicsWorld::Of(r.scene);
    const glm::vec3 axes[] = {{0, -1, 0}, {0, 1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
    const QueryTriggers triggerModes[] = {QueryTriggers::Ignore, QueryTriggers::Collide};
    const uint32_t masks[] = {Physics::kAllLayers, 1u};
    for (int frame = 0; frame < 40; frame += 8) {
        for (int f = 0; f < 8; ++f)
            r.scene.RunFrame(0.02f);
        // Tile edges and corners (on the grid and half way), then anywhere.
        std::vector<glm::vec3> starts;
        for (float x = -3.0f; x <= 3.0f; x += 0.5f)
            for (float z = -3.0f; z <= 3.0f; z += 0.5f)
                starts.push_back({x, 1.0f, z});
        for (int i = 0; i < 150; ++i)
            starts.push_back({in(-3.5f, 3.5f), in(-0.5f, 3), in(-3.5f, 3.5f)});
        starts.insert(starts.end(), onFaces.begin(), onFaces.end());
        for (const glm::vec3& start : starts)
            for (const glm::vec3& axis : axes)
                for (QueryTriggers triggers : triggerModes)
                    for (uint32_t mask : masks) {
                        RaycastHit own, bullets;
                        const float reach = start.y > 10 ? 60.0f : 3.0f;
                        physics.UseBulletRaysOnly(false);
                        const bool hit = physics.Raycast(start, axis, reach, mask, &own, triggers);
                        physics.UseBulletRaysOnly(true);
                        const bool bulletHit = physics.Raycast(start, axis, reach, mask, &bullets, triggers);
                        SCOPED_TRACE(::testing::Message()
                                     << "frame " << frame << " from " << start.x << ", " << start.y << ", "
                                     << start.z << " along " << axis.x << ", " << axis.y << ", " << axis.z);
                        ASSERT_EQ(hit, bulletHit);
                        if (!hit) continue;
                        EXPECT_EQ(own.collider, bullets.collider);
                        EXPECT_EQ(own.point, bullets.point);
                        EXPECT_EQ(own.normal, bullets.normal);
                        EXPECT_EQ(own.distance, bullets.distance);
                    }
    }
}

}  // namespace
}  // namespace cattery
