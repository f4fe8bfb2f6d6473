// The main scene loads with every registered type and runs headless.
#include <gtest/gtest.h>

#include "app/CommandLine.h"
#include "app/PlayerInput.h"
#include "app/Registration.h"
#include "app/Script.h"
#include "core/GameManager.h"
#include "core/SaveManager.h"
#include "customers/BedManager.h"
#include "customers/CustomerManager.h"
#include "expansion/UnlockManager.h"
#include "expansion/UnlockRoomManager.h"
#include "expansion/UnlockUI.h"
#include "pets/AIPet.h"
#include "pets/Bed.h"
#include "pets/PetRoom.h"
#include "platform/app/Engine.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshFilter.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Template.h"
#include "platform/time/Time.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "player/PlayerController.h"
#include "support/ModelFootprint.h"

#include <fmt/format.h>
#include <unistd.h>
#include <cmath>
#include <filesystem>
#include <glm/gtc/matrix_inverse.hpp>
#include <map>
#include <set>
#include <tuple>

namespace cattery {
namespace {

TEST(MainScene, LoadsAndBringsItsKittensToLife) {
    RegisterAllTypes();
    auto store = PrefsStore::OpenMemory();
    Engine engine(*store);
    ASSERT_NO_THROW(engine.LoadScene(MainScenePath()));
    struct Kitten {
        const char* path;
        AIPet* pet = nullptr;
        float startYaw = 0.0f;
    };
    Kitten kittens[] = {{"Shop/Decor/Rug/Kittens/Kitten1"}, {"Shop/Decor/Rug/Kittens/Kitten2"}};
    for (Kitten& k : kittens) {
        SceneObject* o = engine.scene().Find(k.path);
        ASSERT_NE(o, nullptr) << k.path;
        k.pet = o->GetComponent<AIPet>();
        ASSERT_NE(k.pet, nullptr) << k.path;
        k.startYaw = o->transform().localEulerAngles().y;
    }
    // Idle starts 1.2 s in with a delayed call, turns the pet with a tween and sets its action on the
    // animator.
    for (int i = 0; i < 120 * 2; ++i)
        engine.RunFrame(1.0f / 120.0f);
    for (const Kitten& k : kittens) {
        ASSERT_TRUE(k.pet->AUTO()) << k.path;
        ASSERT_GE(k.pet->curType, 1) << k.path;
        EXPECT_TRUE(k.pet->anim->GetBool(std::to_string(k.pet->curType))) << k.path;
        const float turned = std::remainder(k.pet->transform().localEulerAngles().y - k.startYaw, 360.0f);
        EXPECT_GT(std::abs(turned), 1.0f) << k.path << ": the turn tween ran";
        const glm::vec3 p = k.pet->transform().localPosition();
        EXPECT_LE(std::abs(p.x), 1.4f) << k.path << " stays in its pool";
    }
}

std::map<std::string, std::string> Snapshot(const PrefsStore& store) {
    std::map<std::string, std::string> out;
    store.ForEach([&](const std::string& k, const PrefValue& v) {
        out[k] = std::string(PrefKindName(v.kind)) + ":" +
                 (v.kind == PrefKind::Int     ? std::to_string(v.intValue)
                  : v.kind == PrefKind::Float ? std::to_string(v.floatValue)
                                              : v.text);
    });
    return out;
}

void RunMainScene(const std::filesystem::path& save, int frames) {
    auto store = PrefsStore::Open(save);
    Engine engine(*store);
    engine.LoadScene(MainScenePath());
    for (int i = 0; i < frames; ++i)
        engine.RunFrame(1.0f / 120.0f);
}

TEST(MainScene, FirstStartWritesExactlyTheFirstRunKeysAndASecondStartChangesNone) {
    RegisterAllTypes();
    const auto dir = std::filesystem::temp_directory_path() / ("cattery-main-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    const auto save = dir / "save.db";
    RunMainScene(save, 240);
    std::map<std::string, std::string> first;
    {
        auto store = PrefsStore::Open(save);
        first = Snapshot(*store);
    }
    const std::map<std::string, std::string> expected = {
        {"Level", "int:1"},
        {"Money", "text:200"},
        {"groundtex", "int:0"},
        // The staff counters: no helper, both levels at 1.
        {"helpernum", "int:0"},
        {"helperspeed", "int:1"},
        {"helpercarry", "int:1"},
        // Every catalogue code unlocked.
        {"cat_0", "int:1"},
        {"cat_1", "int:1"},
        {"cat_2", "int:1"},
        {"cat_8", "int:1"},
        {"cat_01", "int:1"},
        {"cat_08", "int:1"},
        {"cat_12", "int:1"},
        {"cat_18", "int:1"},
        {"cat_28", "int:1"},
        {"cat_012", "int:1"},
        {"cat_018", "int:1"},
        {"cat_128", "int:1"},
        {"un0", "int:0"},
        {"un1", "int:0"},
        {"un2", "int:0"},
        {"uns0", "int:0"},
        {"uns1", "int:0"},
        {"uns2", "int:0"},
        {"uns3", "int:0"},
        {"uns4", "int:0"},
        // The first sale is still to come.
        {"firstsale", "int:0"},
        // Every zone that has been created: the first room's zone, and the bed zones, which hide until
        // their reveal. The later rooms' zones wait inside hidden parts of the shop.
        {"currBuildValue_room1", "text:0"},
        {"currBuildValue_bed1", "text:0"},
        {"currBuildValue_bed2", "text:0"},
        {"currBuildValue_bed3", "text:0"},
        {"currBuildValue_bed4", "text:0"},
        {"currBuildValue_bed5", "text:0"},
        {"currBuildValue_bed6", "text:0"},
        // The player's authored pose.
        {"posx", "float:" + std::to_string(0.5f)},
        {"posz", "float:" + std::to_string(1.5f)},
        {"roty", "float:" + std::to_string(200.0f)},
        // The options: sound and haptics on.
        {"Sound", "int:1"},
        {"Haptic", "int:1"},
    };
    EXPECT_EQ(first, expected);
    RunMainScene(save, 240);
    auto store = PrefsStore::Open(save);
    EXPECT_EQ(Snapshot(*store), first);
    store.reset();
    std::filesystem::remove_all(dir);
}

TEST(MainScene, MoneyCounterShowsTheStoredMoneyBeforeTheFirstFrame) {
    RegisterAllTypes();
    auto store = PrefsStore::OpenMemory();
    store->SetString("Level", "x");  // a marker of another kind still counts as present
    store->SetString("Money", "1250");
    Engine engine(*store);
    engine.LoadScene(MainScenePath());
    engine.RunFrame(1.0f / 120.0f);
    SceneObject* label = engine.scene().Find("UIRoot/MoneyPanel/MoneyText");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetComponent<Text>()->text, "1.3K");
}

// Every unlock zone of the scene, hidden ones included, in scene order.
void CollectZones(SceneObject& o, std::vector<UnlockManager*>& out) {
    if (auto* z = o.GetComponent<UnlockManager>()) out.push_back(z);
    for (Transform* c : o.transform().children())
        CollectZones(c->sceneObject(), out);
}
std::vector<UnlockManager*> AllZones(const Scene& scene) {
    std::vector<UnlockManager*> out;
    for (SceneObject* root : scene.roots())
        CollectZones(*root, out);
    return out;
}

// A new player sees one zone, priced so that the first money pays it and the first bed after it; the bed
// zone waits for the first room; the director reaches the bed list and the customer spawner.
TEST(MainScene, FirstLoopStartsWithOneRoomZoneInViewAndItsLabelOnScreen) {
    RegisterAllTypes();
    auto store = PrefsStore::OpenMemory();
    Engine engine(*store);
    engine.LoadScene(MainScenePath());
    engine.RunFrame(1.0f / 120.0f);
    Scene& scene = engine.scene();

    const UnlockManager* room = nullptr;
    const UnlockManager* bed = nullptr;
    for (UnlockManager* z : AllZones(scene)) {
        if (z->sceneObject().activeInHierarchy()) {
            EXPECT_EQ(room, nullptr) << z->sceneObject().Path() << ": a second zone in view at the start";
            room = z;
        }
        if (z->savestr == "bed1") bed = z;
    }
    ASSERT_TRUE(room && bed);
    ASSERT_FALSE(room->isbed);
    ASSERT_TRUE(bed->isbed);
    for (const UnlockManager* z : {room, bed}) {
        SCOPED_TRACE(z->sceneObject().Path());
        const auto* trigger = z->GetComponent<BoxCollider>();
        ASSERT_NE(trigger, nullptr);
        EXPECT_TRUE(trigger->isTrigger);
        EXPECT_NE(z->GetComponent<MeshFilter>(), nullptr) << "a patch shows where to stand";
        EXPECT_TRUE(z->petroom && z->unlockuiPrefab && z->unlockEfx);
    }
    EXPECT_EQ(room->petroom, Resources::Load<Template>("Rooms/PetRoom"));
    EXPECT_EQ(bed->petroom, Resources::Load<Template>("Beds/Bed"));
    EXPECT_NE(room->savestr, bed->savestr);
    EXPECT_LE(room->needVale, 200);
    EXPECT_LE(bed->needVale, 200 - room->needVale) << "the first money pays the room and the first bed";
    // The first room reveals the bed zone as its optional part: the zone is gone once paid, while the
    // required part stays for the whole game.
    EXPECT_EQ(&bed->sceneObject(), GameManager::instance->unlockRoomManager->part55.get())
        << "the first room reveals the bed zone";
    EXPECT_NE(GameManager::instance->unlockRoomManager->part0.get(), &bed->sceneObject());
    EXPECT_TRUE(room->sceneObject().activeInHierarchy());
    EXPECT_FALSE(bed->sceneObject().activeSelf());

    ASSERT_TRUE(room->unlockuiLabel);
    EXPECT_FALSE(bed->unlockuiLabel) << "a hidden zone has no label yet";
    const auto* ui = room->unlockuiLabel->GetComponent<UnlockUI>();
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->textMesh->text, "$100");
    EXPECT_EQ(ui->fill->fillAmount, 0.0f);
    EXPECT_EQ(room->unlockuiLabel->transform().parent(), &scene.FindWithTag("UIRoot2")->transform());
    const UiRect r = room->unlockuiLabel->GetComponent<RectTransform>()->CanvasRect();
    EXPECT_GE(r.min.x, 0.0f);
    EXPECT_GE(r.min.y, 0.0f);
    EXPECT_LE(r.max.x, 720.0f);
    EXPECT_LE(r.max.y, 1280.0f) << "the label is on screen from the start";

    EXPECT_EQ(GameManager::instance->bedManager.get(), scene.Find("BedManager")->GetComponent<BedManager>());
    EXPECT_EQ(GameManager::instance->customerManager.get(),
              scene.Find("CustomerManager")->GetComponent<CustomerManager>());
    EXPECT_FALSE(GameManager::instance->customerManager->canSpawnCus);
}

// Standing in the room zone, then in the bed zone it reveals, from the first money; each run starts with the
// player where the last one left it, and a third finds everything again.
TEST(MainScene, TheFirstMoneyPaysTheRoomThenTheBedAndARestartKeepsBoth) {
    RegisterAllTypes();
    auto store = PrefsStore::OpenMemory();
    auto run = [&](glm::vec2 at, float seconds, auto&& check) {
        store->SetFloat("posx", at.x);
        store->SetFloat("posz", at.y);
        store->SetFloat("roty", 180.0f);
        Engine engine(*store);
        engine.LoadScene(MainScenePath());
        for (int i = 0; i < int(seconds * 120.0f); ++i)
            engine.RunFrame(1.0f / 120.0f);
        check(engine.scene());
    };
    auto zoneAt = [](Scene& scene, const char* savestr) -> UnlockManager* {
        for (UnlockManager* z : AllZones(scene))
            if (z->savestr == savestr) return z;
        return nullptr;
    };
    glm::vec2 roomZone, bedZone;
    {
        Engine engine(*store);
        engine.LoadScene(MainScenePath());
        const glm::vec3 r = zoneAt(engine.scene(), "room1")->transform().position();
        const glm::vec3 b = zoneAt(engine.scene(), "bed1")->transform().position();
        roomZone = {r.x, r.z};
        bedZone = {b.x, b.z};
    }
    run(roomZone, 2.0f, [&](Scene& scene) {
        EXPECT_EQ(zoneAt(scene, "room1"), nullptr);
        const PetRoom* room = scene.FindObjectOfType<PetRoom>();
        ASSERT_NE(room, nullptr);
        EXPECT_EQ(room->savestr, "room1");
        UnlockManager* bed = zoneAt(scene, "bed1");
        ASSERT_NE(bed, nullptr);
        EXPECT_TRUE(bed->sceneObject().activeInHierarchy()) << "revealed by the first room";
        ASSERT_TRUE(bed->unlockuiLabel);
        EXPECT_EQ(bed->unlockuiLabel->GetComponent<UnlockUI>()->textMesh->text, "$80");
        EXPECT_EQ(SaveManager::instance->MyMoney(), 100);
    });
    run(bedZone, 2.0f, [&](Scene& scene) {
        EXPECT_EQ(zoneAt(scene, "bed1"), nullptr);
        const Bed* bed = scene.FindObjectOfType<Bed>();
        ASSERT_NE(bed, nullptr);
        EXPECT_EQ(bed->savestr, "bed1");
        EXPECT_TRUE(GameManager::instance->customerManager->canSpawnCus);
        EXPECT_EQ(SaveManager::instance->MyMoney(), 20);
    });
    run({2.0f, -3.0f}, 0.5f, [&](Scene& scene) {
        EXPECT_NE(scene.FindObjectOfType<PetRoom>(), nullptr);
        EXPECT_NE(scene.FindObjectOfType<Bed>(), nullptr);
        EXPECT_EQ(zoneAt(scene, "room1"), nullptr);
        EXPECT_EQ(zoneAt(scene, "bed1"), nullptr);
        // The labels on show are those of the zones the first room and the first bed revealed.
        std::set<std::string> labelled;
        for (Transform* t : scene.FindWithTag("UIRoot2")->transform().children()) {
            const auto* ui = t->sceneObject().GetComponent<UnlockUI>();
            if (!ui || !t->sceneObject().activeSelf()) continue;
            ASSERT_TRUE(ui->unlockparent) << t->sceneObject().Path() << " follows no zone";
            labelled.insert(ui->unlockparent->GetComponent<UnlockManager>()->savestr);
        }
        EXPECT_EQ(labelled, (std::set<std::string>{"room2", "room3", "bed2"}));
        EXPECT_EQ(GameManager::instance->unlockcount, 1);
        EXPECT_EQ(GameManager::instance->unlockcount2, 1);
        EXPECT_TRUE(GameManager::instance->customerManager->canSpawnCus);
        EXPECT_EQ(SaveManager::instance->MyMoney(), 20);
    });
    EXPECT_EQ(store->GetInt("un0"), 1);
    EXPECT_EQ(store->GetInt("uns0"), 1);
    EXPECT_EQ(store->GetString("currBuildValue_room1"), "100");
    EXPECT_EQ(store->GetString("currBuildValue_bed1"), "80");
}

using test::Blocked;
using test::Footprint;
using test::FootprintOf;
using test::kWalkableHeight;

class MainSceneDecor : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterAllTypes();
        store = PrefsStore::OpenMemory();
        Prepare(*store);
        engine = std::make_unique<Engine>(*store);
        engine->LoadScene(MainScenePath());
        engine->RunFrame(1.0f / 120.0f);
    }
    // What the store holds before the scene loads.
    virtual void Prepare(PrefsStore&) {}

    std::unique_ptr<PrefsStore> store;
    std::unique_ptr<Engine> engine;
};

// Every model that stands on the floor is solid where the player would walk into it, unless it is
// walkable decor, which nothing solid covers. Solid means a collider at the height of the player's body: the
// capsule's round bottom slides up over anything lower than its radius.
void ExpectModelsOnTheFloorSolidOrWalkable(Scene& scene, int& standing, int& walkable) {
    SceneObject* player = scene.Find("Player");
    ASSERT_NE(player, nullptr);
    const auto* capsule = player->GetComponent<CapsuleCollider>();
    ASSERT_NE(capsule, nullptr);
    const float playerTop = capsule->center.y + capsule->height * 0.5f;
    const float climbs = capsule->radius;
    const uint32_t mask = Physics::LayerCollisionMask(player->layer);
    player->SetActive(false);  // its own capsule is not in the way
    PhysicsWorld& world = PhysicsWorld::Of(scene);

    standing = walkable = 0;
    for (const MeshFilter* f : MeshFilter::All(scene)) {
        if (!f->model || f->sceneObject().GetComponentInParent<RigidBody>())
            continue;  // actors bring their own
        const Footprint fp = FootprintOf(*f);
        if (std::abs(fp.lowest) > 0.05f) continue;  // the floor itself, or hung or carried
        const std::string path = f->sceneObject().Path();
        const bool isWalkable = fp.walkable();
        (isWalkable ? walkable : standing)++;
        int wrong = 0;
        std::string examples;
        for (const glm::vec3& p : fp.points) {
            if (!isWalkable && (p.y <= kWalkableHeight || p.y > playerTop)) continue;
            const bool blocked =
                Blocked(world, {p.x, p.z}, isWalkable ? kWalkableHeight : climbs, playerTop, mask);
            if (blocked == isWalkable && ++wrong <= 4)
                examples += fmt::format(" ({:.2f}, {:.2f}, {:.2f})", p.x, p.y, p.z);
        }
        EXPECT_EQ(wrong, 0) << path
                            << (isWalkable ? ": walkable decor has a solid collider over it at"
                                           : ": no solid collider where the model stands, at")
                            << examples << (wrong > 4 ? " ..." : "");
    }
}

TEST_F(MainSceneDecor, ModelsOnTheFloorAreSolidOverTheirFootprintAndRugsStayWalkable) {
    int standing = 0, walkable = 0;
    ExpectModelsOnTheFloorSolidOrWalkable(engine->scene(), standing, walkable);
    EXPECT_GE(standing, 9) << "walls, shelves, plants and the counter";
    EXPECT_GE(walkable, 3) << "the rug, the door mat and the room zone's patch";
}

// What the shop shows is drawn by the main camera, whatever layer physics wants it on, and the portrait
// cats, which stand far below the shop, are drawn only by their own cameras.
TEST_F(MainSceneDecor, TheMainCameraDrawsEverythingTheShopMakesButThePortraitCats) {
    Scene& scene = engine->scene();
    const Camera* main = Camera::main(scene);
    ASSERT_NE(main, nullptr);
    auto drawnBy = [](const Camera& cam, const SceneObject& o) { return (cam.cullingMask >> o.layer) & 1; };
    Transform* shop = &scene.Find("Shop")->transform();
    for (const char* path : {"Pickups/cash", "Pickups/bundle", "Pets/baby", "Pets/bedpet", "Rooms/PetRoom",
                             "Beds/Bed", "Expansion/UnlockZone", "Expansion/UnlockEfx"}) {
        auto t = Resources::Load<Template>(path);
        ASSERT_TRUE(t) << path;
        SceneObject* made = scene.Instantiate(*t, shop);
        int drawn = 0;
        for (const MeshFilter* f : MeshFilter::All(scene)) {
            if (!f->sceneObject().transform().IsChildOf(made->transform())) continue;
            ++drawn;
            EXPECT_TRUE(drawnBy(*main, f->sceneObject()))
                << path << ": " << f->sceneObject().Path() << " on layer " << f->sceneObject().layer
                << " is not drawn";
        }
        EXPECT_GT(drawn, 0) << path;
    }
    auto cam = Resources::Load<Template>("Genetics/RenderCam");
    ASSERT_TRUE(cam);
    SceneObject* portrait = scene.Instantiate(*cam, &scene.Find("RenderCam")->transform());
    const Camera* own = portrait->GetComponentInChildren<Camera>();
    ASSERT_NE(own, nullptr);
    for (const MeshFilter* f : MeshFilter::All(scene)) {
        if (!f->sceneObject().transform().IsChildOf(portrait->transform())) continue;
        EXPECT_FALSE(drawnBy(*main, f->sceneObject())) << f->sceneObject().Path();
        EXPECT_TRUE(drawnBy(*own, f->sceneObject())) << f->sceneObject().Path();
    }
}

// The first room and the first bed paid in an earlier run: both stand where their zones were.
class MainScenePaid : public MainSceneDecor {
protected:
    void Prepare(PrefsStore& s) override {
        s.SetString("currBuildValue_room1", "100");
        s.SetString("currBuildValue_bed1", "80");
    }
};

TEST_F(MainScenePaid, TheRoomAndTheBedAreSolidToo) {
    int standing = 0, walkable = 0;
    ExpectModelsOnTheFloorSolidOrWalkable(engine->scene(), standing, walkable);
    EXPECT_GE(standing, 12)
        << "walls, shelves, plants, the counter, the room, the bed and the plant beside it";
    EXPECT_GE(walkable, 2) << "the rug and the door mat; the zones are gone";
}

struct WalkCase {
    const char* name;
    glm::vec2 start;  // x, z on the floor, from the room's centre
    glm::vec2 stick;
};

void PrintTo(const WalkCase& c, std::ostream* os) {
    *os << c.name;
}

// Where a capsule of `radius` walking from `start` along `axis` (0: x, 2: z) the `way` it faces comes to rest
// against the solid boxes of `root`'s subtree that reach above `climbs`: the face ahead, or, for a box beside
// the line, its edge. Boxes must stand square to the axes; NaN when nothing is in the way.
void NearestStop(const SceneObject& o, glm::vec3 start, int axis, float way, float radius, float climbs,
                 float& stop) {
    std::vector<BoxCollider*> boxes;
    o.GetComponents<BoxCollider>(boxes);
    const int side = axis == 0 ? 2 : 0;
    for (const BoxCollider* b : boxes) {
        if (b->isTrigger || !b->isActiveAndEnabled()) continue;
        const Transform& t = b->transform();
        const float yaw = std::remainder(t.eulerAngles().y, 90.0f);
        ASSERT_NEAR(yaw, 0.0f, 0.01f) << b->sceneObject().Path() << " is turned";
        glm::vec3 lo = t.TransformPoint(b->center - b->size * 0.5f);
        glm::vec3 hi = t.TransformPoint(b->center + b->size * 0.5f);
        std::tie(lo, hi) = std::pair(glm::min(lo, hi), glm::max(lo, hi));
        if (hi.y <= climbs) continue;
        const float near = way > 0 ? lo[axis] : hi[axis];
        if ((near - start[axis]) * way <= 0.0f) continue;  // behind or around the start
        const float off = std::max({lo[side] - start[side], start[side] - hi[side], 0.0f});
        if (off >= radius) continue;
        const float at = near - way * std::sqrt(radius * radius - off * off);
        if (std::isnan(stop) || (at - stop) * way < 0.0f) stop = at;
    }
    for (const Transform* c : o.transform().children())
        NearestStop(c->sceneObject(), start, axis, way, radius, climbs, stop);
}

class WalkIntoTheRoom : public MainSceneDecor, public ::testing::WithParamInterface<WalkCase> {
protected:
    // The room was paid in an earlier run and stands where its zone is; the saved pose puts the player where
    // the walk starts.
    void Prepare(PrefsStore& s) override {
        s.SetString("currBuildValue_room1", "100");
        s.SetFloat("posx", kRoomAt.x + GetParam().start.x);
        s.SetFloat("posz", kRoomAt.y + GetParam().start.y);
        s.SetFloat("roty", 0.0f);
    }
    static constexpr glm::vec2 kRoomAt{-2.7f, 0.0f};
};

// Two seconds of full stick straight at the room, scripted as the sim command's --script would feed it.
TEST_P(WalkIntoTheRoom, StopsAtTheFenceOrTheBed) {
    const WalkCase& c = GetParam();
    const PetRoom* room = engine->scene().FindObjectOfType<PetRoom>();
    ASSERT_NE(room, nullptr);
    ASSERT_NEAR(
        glm::distance(glm::vec2(room->transform().position().x, room->transform().position().z), kRoomAt),
        0.0f, 1e-4f)
        << "the room stands where its zone was";
    const std::string script = fmt::format(
        "{{\"at\": 0.1, \"stick\": [{}, {}]}}\n{{\"at\": 2.1, \"release\": true}}\n", c.stick.x, c.stick.y);
    ScriptPlayer events(ParseScript(script, "walk.jsonl"));
    PlayerInputFor<PlayerController> input;
    ASSERT_TRUE(PlayerController::instance);
    const Transform& t = PlayerController::instance->transform();
    const auto* capsule = t.sceneObject().GetComponent<CapsuleCollider>();
    ASSERT_NE(capsule, nullptr);
    const int axis = c.stick.x != 0.0f ? 0 : 2;
    const float way = c.stick.x + c.stick.y > 0.0f ? 1.0f : -1.0f;
    float stopsAt = std::numeric_limits<float>::quiet_NaN();
    NearestStop(*engine->scene().Find("Shop"), t.position(), axis, way, capsule->radius, capsule->radius,
                stopsAt);
    NearestStop(room->sceneObject(), t.position(), axis, way, capsule->radius, capsule->radius, stopsAt);
    ASSERT_FALSE(std::isnan(stopsAt)) << "something solid is in the way";

    const float start = t.position()[axis];
    float furthest = start;
    constexpr float dt = 1.0f / 120.0f;
    for (int i = 0; i < 120 * 3; ++i) {
        events.Deliver(Time::frameTime() + dt, input);
        engine->RunFrame(dt);
        furthest = way > 0 ? std::max(furthest, t.position()[axis]) : std::min(furthest, t.position()[axis]);
    }
    EXPECT_NEAR(furthest, stopsAt, 0.05f) << "the walk ends against the collider, not past it";
    EXPECT_NEAR(t.position()[axis], stopsAt, 0.05f);
    EXPECT_GT(std::abs(start - stopsAt), 0.5f) << "the walk is long enough to show anything";
}

// Around the room and into it: the fence on each side (beside the gate at the front) and the bed inside.
INSTANTIATE_TEST_SUITE_P(Main, WalkIntoTheRoom,
                         ::testing::Values(WalkCase{"FromTheRightIntoTheRightSide", {4.7f, 0.5f}, {-1, 0}},
                                           WalkCase{"UpIntoTheFrontBesideTheGate", {1.3f, -4.0f}, {0, 1}},
                                           WalkCase{"DownIntoTheBack", {1.5f, 4.0f}, {0, -1}},
                                           WalkCase{"RightIntoTheLeftSide", {-4.0f, 0.5f}, {1, 0}},
                                           WalkCase{"InsideUpOntoTheBed", {0.9f, -1.2f}, {0, 1}}),
                         [](const ::testing::TestParamInfo<WalkCase>& i) {
                             return std::string(i.param.name);
                         });

}  // namespace
}  // namespace cattery
