// The authored breeding room, display bed, baby and bed-pet templates: they load with every registered
// type, carry what the room and the bed need, stay inside their footprints, are solid where the player
// would walk into them and can be walked into where they should be, and come to life without errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_inverse.hpp>
#include <memory>
#include <string>
#include <vector>

#include "app/Registration.h"
#include "pets/AIPet.h"
#include "pets/Bed.h"
#include "pets/LoveHearts.h"
#include "pets/PetRoom.h"
#include "platform/core/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/random/Random.h"
#include "platform/render/MeshFilter.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/Template.h"
#include "platform/time/Time.h"
#include "support/TestWorld.h"

namespace cattery {
namespace {

// The player's capsule: radius 0.35 (it climbs over anything lower), top at 1.6.
constexpr float kClimbs = 0.35f;
constexpr float kPlayerTop = 1.6f;
// Model vertices at or below this height are skipped by ExpectSolidModels, so low parts may go
// without a collider.
constexpr float kWalkable = 0.12f;

// Lists the object itself first and then its descendants, depth first.
void Collect(SceneObject& o, std::vector<SceneObject*>& out) {
    out.push_back(&o);
    for (Transform* c : o.transform().children())
        Collect(c->sceneObject(), out);
}

// Gathers the components of one type from the root and everything below it. The root's own
// components count too, so an empty result means the whole tree has none.
template <class T>
std::vector<T*> AllIn(SceneObject& root) {
    std::vector<SceneObject*> objects;
    Collect(root, objects);
    std::vector<T*> out;
    for (SceneObject* o : objects)
        o->GetComponents<T>(out);
    return out;
}

// A solid collider stands in the vertical line through xz somewhere between bottom and top.
bool Blocked(PhysicsWorld& world, glm::vec2 xz, float bottom, float top) {
    // The downward ray starts this far up, above whatever the templates build, and its length is
    // cut so that it ends exactly at bottom: 49.65 units for a bottom of 0.35. A miss therefore
    // means nothing solid is above bottom.
    constexpr float kHigh = 50.0f;
    RaycastHit down;
    if (!world.Raycast({xz.x, kHigh, xz.y}, {0, -1, 0}, kHigh - bottom, ~0u, &down)) return false;
    // The highest surface lies between bottom and top, so the column is blocked there.
    if (down.point.y <= top) return true;
    RaycastHit up;
    // The highest surface is above top, which may be something overhead with free space below it,
    // so a second ray looks up from bottom. If that one meets nothing although something is above,
    // it started inside the solid, which counts as blocked.
    if (!world.Raycast({xz.x, bottom, xz.y}, {0, 1, 0}, kHigh - bottom, ~0u, &up)) return true;
    return up.point.y <= top;
}

// The fixture starts each test with an empty scene, a fixed random seed and preferences held in
// memory. Make places a template, RunFor advances the frames, and the two ray helpers test what is
// solid. The members are declared in order of dependence: the test world holds a pointer to the
// store, so it is destroyed before it, and the scene goes first of all.
class RoomAndBedTemplateTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterAllTypes();
        SceneLoader::RegisterResourceLoaders();
        Random::InitState(11);
        Log::ClearRecent();
        scene = std::make_unique<Scene>();
    }
    void TearDown() override {
        // The scene is torn down before the log is read, so errors logged during destruction fail
        // the test as well.
        scene.reset();
        for (const LogLine& l : Log::Recent())
            EXPECT_NE(l.level, LogLevel::Error) << l.text;
    }
    // Returns null when the template does not load. A fatal assertion cannot be used in a function
    // that returns a value, so callers assert on the result themselves.
    SceneObject* Make(const char* path, const glm::vec3& at) {
        auto t = Resources::Load<Template>(path);
        EXPECT_NE(t, nullptr) << path;
        if (!t) return nullptr;
        return scene->Instantiate(*t, at, glm::quat(1, 0, 0, 0));
    }
    void RunFor(float seconds) {
        // The half added before truncation rounds to the nearest frame: 0.04 s gives 2.5 and so 2
        // frames, even if the division comes out slightly below 2.
        for (int i = 0, n = int(seconds / 0.02f + 0.5f); i < n; ++i)
            scene->RunFrame(0.02f);
    }
    // Every model standing on the floor is solid at the player's height wherever it rises above the
    // walkable height: each vertex, pulled just inside along its normal, has a collider over it.
    void ExpectSolidModels(SceneObject& root) {
        PhysicsWorld& world = PhysicsWorld::Of(*scene);
        int checked = 0;
        for (MeshFilter* f : AllIn<MeshFilter>(root)) {
            if (!f->model) continue;
            const glm::mat4& m = f->transform().localToWorldMatrix();
            // The lowest vertex over all parts of the model decides whether it stands on the
            // floor, so this pass has to finish before any vertex is judged.
            float lowest = 1e9f;
            for (const ModelPart& part : f->model->parts)
                for (const ModelVertex& v : part.vertices)
                    lowest = std::min(lowest, glm::vec3(m * glm::vec4(v.position, 1.0f)).y);
            if (lowest > 0.05f) continue;  // hung above the floor (the hearts)
            // The inverse transpose keeps normals perpendicular to their surfaces when the object
            // is scaled unevenly.
            const glm::mat3 normals = glm::inverseTranspose(glm::mat3(m));
            int wrong = 0;
            std::string examples;
            for (const ModelPart& part : f->model->parts)
                for (const ModelVertex& v : part.vertices) {
                    // A vertex often lies right on a collider's edge, where a vertical ray could
                    // just miss it. Moving it 0.02 inwards puts the ray over the solid.
                    const glm::vec3 p = glm::vec3(m * glm::vec4(v.position, 1.0f)) -
                                        glm::normalize(normals * v.normal) * 0.02f;
                    // A vertex at 0.2 is still checked, although the search itself covers 0.35 to
                    // 1.6: whatever rises above the walkable height needs a collider that reaches
                    // the player's body in that column.
                    if (p.y <= kWalkable || p.y > kPlayerTop) continue;
                    ++checked;
                    // Every unblocked vertex is counted, but only the first three are spelled out,
                    // which keeps the failure message short.
                    if (!Blocked(world, {p.x, p.z}, kClimbs, kPlayerTop) && ++wrong <= 3)
                        examples += " " + part.name + "(" + std::to_string(p.x) + ", " + std::to_string(p.y) +
                                    ", " + std::to_string(p.z) + ")";
                }
            EXPECT_EQ(wrong, 0) << f->sceneObject().Path() << ": no solid collider at" << examples;
        }
        // Keeps the test from passing on nothing, for instance when no model stands on the floor.
        EXPECT_GT(checked, 50);
    }
    // Where a horizontal ray at knee height from `from` along +z first meets something solid.
    float FirstSolidAlongZ(const glm::vec3& from) {
        RaycastHit hit;
        // A miss returns a huge distance, so a check for free space passes and a check that
        // something stands in the way fails.
        if (!PhysicsWorld::Of(*scene).Raycast(from, {0, 0, 1}, 20.0f, ~0u, &hit)) return 1e9f;
        return hit.point.z;
    }

    std::unique_ptr<PrefsStore> store = PrefsStore::OpenMemory();
    test::TestWorld world{store.get()};
    std::unique_ptr<Scene> scene;
};

TEST_F(RoomAndBedTemplateTest, TheRoomCarriesWhatBreedingNeeds) {
    SceneObject* o = Make("Rooms/PetRoom", {20, 0, 0});
    ASSERT_NE(o, nullptr);
    auto* room = o->GetComponent<PetRoom>();
    ASSERT_NE(room, nullptr);
    // The references are all asserted at once, because the checks below dereference them and an
    // unset one would crash the test.
    ASSERT_TRUE(room->petpos1 && room->petpos2 && room->lookCamPos && room->babycatpool && room->母屁股位置 &&
                room->sk1 && room->sk2 && room->loveEfx && room->babyCatPrefab);
    EXPECT_GT(room->loveTime, 0.0f);
    EXPECT_GT(room->bornRate, 0.0f);
    EXPECT_EQ(room->maxBabyNum, 10);
    EXPECT_TRUE(room->sk1->transform().IsChildOf(room->petpos1->transform()));
    EXPECT_TRUE(room->sk2->transform().IsChildOf(room->petpos2->transform()));
    EXPECT_TRUE(room->母屁股位置->transform().IsChildOf(room->petpos2->transform()))
        << "turns with the mother";
    EXPECT_NEAR(room->petpos2->transform().localEulerAngles().y, 135.0f, 1e-3f);
    EXPECT_FALSE(room->petpos1->activeSelf()) << "the panel shows the parents as they are chosen";
    EXPECT_FALSE(room->petpos2->activeSelf());
    EXPECT_FALSE(room->loveEfx->activeSelf());
    EXPECT_TRUE(AllIn<AIPet>(*room->petpos1).empty()) << "parents do not wander";
    EXPECT_TRUE(AllIn<AIPet>(*room->petpos2).empty());
    EXPECT_GE(room->loveEfx->transform().children().size(), 3u);
    EXPECT_NE(room->loveEfx->GetComponent<LoveHearts>(), nullptr);

    // The trigger is on the root and covers the inside.
    std::vector<BoxCollider*> boxes;
    o->GetComponents<BoxCollider>(boxes);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0]->isTrigger);
    EXPECT_GE(boxes[0]->size.x, 4.5f);
    EXPECT_GE(boxes[0]->size.z, 3.4f);
    // The babies' floor lies inside the trigger.
    const glm::vec3 pool = room->babycatpool->transform().localPosition();
    // The two opposite corners of the babies' floor, relative to the pool. The vec2's y is used as
    // z, so the floor runs from -1.3 to 1.3 in x and from -1.2 to 0.2 in z.
    for (glm::vec2 corner : {glm::vec2(-1.3f, -1.2f), glm::vec2(1.3f, 0.2f)}) {
        EXPECT_LE(std::abs(pool.x + corner.x - boxes[0]->center.x), boxes[0]->size.x / 2);
        EXPECT_LE(std::abs(pool.z + corner.y - boxes[0]->center.z), boxes[0]->size.z / 2);
    }

    // Footprint within 6 x 5 about the root.
    for (MeshFilter* f : AllIn<MeshFilter>(*o)) {
        if (!f->model) continue;
        const glm::mat4& m = f->transform().localToWorldMatrix();
        for (const glm::vec3& c : {f->model->boundsMin, f->model->boundsMax}) {
            // The room stands at x 20, so that offset is taken off and the limits of 3 and 2.5 are
            // half the footprint about the root.
            const glm::vec3 w = glm::vec3(m * glm::vec4(c, 1.0f)) - glm::vec3(20, 0, 0);
            EXPECT_LE(std::abs(w.x), 3.0f) << f->sceneObject().Path();
            EXPECT_LE(std::abs(w.z), 2.5f) << f->sceneObject().Path();
        }
    }
}

TEST_F(RoomAndBedTemplateTest, TheRoomIsSolidButOpenAtTheFront) {
    SceneObject* o = Make("Rooms/PetRoom", {20, 0, 0});
    ASSERT_NE(o, nullptr);
    // Two frames pass before any ray is cast, so the queries see the room after it has come to
    // life.
    RunFor(0.04f);
    ExpectSolidModels(*o);
    // The ray runs down the room's middle line from 4 units in front. Meeting nothing before z 0.4
    // means that the way in is open.
    EXPECT_GT(FirstSolidAlongZ({20, 0.5f, -4}), 0.4f) << "the gate lets the player in up to the cushion";
    // The same ray 1.8 to the side must be stopped before it gets past z -1.8.
    EXPECT_LT(FirstSolidAlongZ({18.2f, 0.5f, -4}), -1.8f) << "the fence beside the gate";
    // This ray starts inside the room, behind the cushion, so that only the back can stop it.
    EXPECT_LT(FirstSolidAlongZ({20, 0.5f, 1.0f}), 2.2f) << "the back fence";
}

TEST_F(RoomAndBedTemplateTest, TheLookPointSeesTheParentsFromTheFrontAndAbove) {
    SceneObject* o = Make("Rooms/PetRoom", {0, 0, 0});
    ASSERT_NE(o, nullptr);
    auto* room = o->GetComponent<PetRoom>();
    const Transform& look = room->lookCamPos->transform();
    EXPECT_LT(look.position().z, -2.0f) << "in front of the room";
    EXPECT_GT(look.position().y, 4.0f);
    const glm::vec3 fwd = look.forward();
    EXPECT_LT(fwd.y, -0.5f) << "looking down";
    EXPECT_GT(fwd.z, 0.0f) << "into the room";
    // The parents sit above the view's centre (the panel covers the lower part of the screen), within
    // a 25-degree half field of view.
    for (const auto& parent : {room->petpos1, room->petpos2}) {
        const glm::vec3 d = glm::normalize(parent->transform().position() - look.position());
        // The dot product of the unit direction with the camera's up vector is the sine of the
        // angle above the view's centre. A value of 0.2 gives about 11.5 degrees, which lies
        // inside the 8 to 22 allowed.
        const float above = glm::degrees(std::asin(glm::dot(d, look.up())));
        EXPECT_GT(above, 8.0f);
        EXPECT_LT(above, 22.0f);
    }
}

TEST_F(RoomAndBedTemplateTest, ARoomSetUpWithChosenParentsBreedsAndShowsHearts) {
    // The keys end in the id that is passed to Init below, and they have to be stored before that
    // call for the room to start with them.
    PlayerPrefs::SetInt("选主t", 1);
    PlayerPrefs::SetString("雌性t", "02");
    PlayerPrefs::SetString("雄性t", "01");
    PlayerPrefs::SetString("babytex" + std::string("t"), "012");
    PlayerPrefs::SetInt("崽子数量t", 2);
    SceneObject* o = Make("Rooms/PetRoom", {0, 0, 0});
    ASSERT_NE(o, nullptr);
    auto* room = o->GetComponent<PetRoom>();
    room->Init("t");
    EXPECT_EQ(o->tag, "PetRoom");
    EXPECT_EQ(room->curBabyNum, 2);
    ASSERT_TRUE(room->loveEfx->activeInHierarchy());
    Transform* heart = room->loveEfx->transform().children()[0];
    // Kept as a copy, to be compared with the heart's position after half a second of frames.
    const glm::vec3 a = heart->localPosition();
    RunFor(0.5f);
    EXPECT_NE(heart->localPosition(), a) << "the hearts float";
    // The love time plus two birth intervals leaves room for at least one birth on top of the two
    // babies the room started with.
    RunFor(room->loveTime + room->bornRate * 2);
    EXPECT_GT(room->curBabyNum, 2);
    for (const auto& b : room->babylists) {
        ASSERT_TRUE(b);
        EXPECT_TRUE(AllIn<Collider>(*b).empty()) << "babies have no collider";
    }
}

TEST_F(RoomAndBedTemplateTest, TheBedCarriesWhatSellingNeeds) {
    SceneObject* o = Make("Beds/Bed", {-10, 0, 5});
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->tag, "Bed");
    auto* bed = o->GetComponent<Bed>();
    ASSERT_NE(bed, nullptr);
    EXPECT_EQ(bed->maxPets, 8);
    ASSERT_TRUE(bed->catpos && bed->centerlook && bed->petPrefab);
    ASSERT_EQ(bed->aroundpos.size(), 8u);
    const glm::vec3 centre = o->transform().position();
    for (const auto& spot : bed->aroundpos) {
        ASSERT_TRUE(spot);
        const glm::vec3 p = spot->transform().position() - centre;
        // Only the horizontal distance counts, so the spots form a ring 1.6 to 2.0 from the bed's
        // centre whatever their height.
        const float r = glm::length(glm::vec2(p.x, p.z));
        EXPECT_GE(r, 1.6f);
        EXPECT_LE(r, 2.0f);
        EXPECT_FALSE(spot->locked);
    }
    std::vector<BoxCollider*> boxes;
    o->GetComponents<BoxCollider>(boxes);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0]->isTrigger);
    EXPECT_NEAR(boxes[0]->size.x, 3.0f, 0.3f);
    EXPECT_NEAR(boxes[0]->size.z, 3.0f, 0.3f);

    RunFor(0.04f);
    ExpectSolidModels(*o);
    // The trigger reaches past the solid body by more than the player's radius, so standing against the
    // bed is standing in it.
    const float body = 5.0f - FirstSolidAlongZ({-10, 0.5f, -15.0f});
    // The bed stands at z 5, so 5 minus the hit is how far the solid body reaches towards the
    // front. A hit at z 3.9 would give 1.1, and a trigger 3.0 deep reaches 1.5, which leaves 0.4
    // and passes.
    EXPECT_GT(boxes[0]->size.z / 2 - body, 0.35f);

    // The bed is given its id before a pet is sent to it, and the second that follows gives the
    // pet time to land.
    bed->Init("tb");
    bed->FlyToBed(scene->Instantiate(*Resources::Load<Template>("Pets/baby")), true);
    RunFor(1.0f);
    const glm::vec3 l = bed->petsInBed[0]->transform().localPosition();
    // The height has to be exactly zero in the pet's local space, while x only has to stay within
    // 0.72 of the middle.
    EXPECT_EQ(l.y, 0.0f);
    EXPECT_LE(std::abs(l.x), 0.72f);
}

TEST_F(RoomAndBedTemplateTest, BabiesAndBedPetsAreThePetModelWithAnIdleBehaviourAndNoCollider) {
    for (const char* path : {"Pets/baby", "Pets/bedpet"}) {
        // Adds the template's path to any failure inside the loop, since both templates run
        // through the same checks.
        SCOPED_TRACE(path);
        SceneObject* o = Make(path, {0, 0, 0});
        ASSERT_NE(o, nullptr);
        auto* ai = o->GetComponent<AIPet>();
        ASSERT_NE(ai, nullptr);
        ASSERT_TRUE(ai->ren);
        EXPECT_GE(AllIn<MeshFilter>(*o).size(), 9u) << "body, head, ears, tail and legs";
        EXPECT_TRUE(AllIn<Collider>(*o).empty());
    }
}

}  // namespace
}  // namespace cattery
