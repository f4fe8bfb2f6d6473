// The scene's part of the run's dump: carried pets, unlock zones, rooms, beds, the genetics panel,
// customers and lying cash, read from objects whose fields are set by hand (none of them brought to
// life), and the dump's shape from a run of the main scene.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "RunCattery.h"
#include "app/Commands.h"
#include "app/SceneDump.h"
#include "customers/CustomerManager.h"
#include "customers/CustumerAI.h"
#include "expansion/UnlockManager.h"
#include "genetics/GeneticSave.h"
#include "pets/AIPet.h"
#include "pets/Bed.h"
#include "pets/PetRoom.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/scene/Scene.h"
#include "player/Money.h"
#include "player/PickManager.h"
#include "player/PlayerController.h"
#include "support/TestWorld.h"

namespace cattery {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Hand-built objects and a PrefsStore in memory are turned into JSON text by DumpScene and
// DumpState, and the parsed result is compared with literal JSON. The fixture holds store, world
// and scene together, because a dump joins both sources: what a zone has been paid and the money
// come from the store, the rest from component fields and transforms. Tests set the fields first
// and dump afterwards, and may change the scene and dump again. The last test instead runs the
// program as a child process and checks the shape and start values of the dump file it writes.
class SceneDumpTest : public ::testing::Test {
protected:
    // The position is local to the parent, while the dump reports world positions: a child of Shop
    // at (10, 0, 0) placed at (1, 0, 2) is expected at (11, 0, 2).
    SceneObject* Object(const std::string& name, SceneObject* parent = nullptr,
                        glm::vec3 at = glm::vec3(0.0f)) {
        SceneObject* o = scene.CreateObject(name, parent ? &parent->transform() : nullptr, false);
        o->transform().SetLocalPosition(at);
        return o;
    }
    // Each call looks at the scene afresh: emplace destroys the SceneDump of an earlier call and
    // builds a new one in its place. The pointer handed to DumpState refers to the object inside
    // the optional, so it stays valid for the whole call.
    Json Dump() { return Json::parse(DumpState(*store, &dumped.emplace(DumpScene(scene, *store)))); }

    // Must stay above the world, which takes the store's pointer: members are built in the order
    // they are declared and destroyed in reverse, so the store is there first and outlives its
    // user.
    std::unique_ptr<PrefsStore> store = PrefsStore::OpenMemory();
    test::TestWorld world{store.get()};
    Scene scene;
    std::optional<SceneDump> dumped;
};

TEST_F(SceneDumpTest, ShowsEveryZoneRoomBedCarriedPetAndThePanel) {
    store->SetString("Money", "1234");
    store->SetString("currBuildValue_room1", "60");
    store->SetString("currBuildValue_bed1", "250");
    // Not a whole number. The zone that reads this key is expected to count as paid 0, while the
    // store's own part of the dump keeps the text unchanged.
    store->SetString("currBuildValue_bad", "12abc");

    SceneObject* player = Object("Player", nullptr, {1, 0, 2});
    player->transform().SetEulerAngles({0, 90, 0});
    player->AddComponent<PlayerController>();
    auto* pick = player->AddComponent<PickManager>();
    SceneObject* hand = Object("hand", player);
    // The empty gene makes a carried object without an AIPet. It must appear as null and not be
    // skipped, so that the list keeps the height of the stack and the place of each pet in it.
    for (const char* gene : {"01", "128", ""}) {
        SceneObject* pet = Object(std::string("pet") + gene, hand);
        if (*gene) pet->AddComponent<AIPet>()->babygen = gene;
        pick->petCarryList.push_back(pet);
    }

    SceneObject* shop = Object("Shop", nullptr, {10, 0, 0});
    // The savestr ties a zone to its store key, "currBuildValue_" plus savestr. With 60 stored
    // against a price of 100 room1 is still locked, with 250 against 250 bed1 is unlocked, and a
    // zone without a key has paid 0.
    auto zone = [&](const char* name, const char* savestr, bool isbed, int64_t price, glm::vec3 at) {
        auto* z = Object(name, shop, at)->AddComponent<UnlockManager>();
        z->savestr = savestr;
        z->isbed = isbed;
        z->needVale = price;
        return z;
    };
    zone("RoomZone", "room1", false, 100, {1, 0, 2});
    // A bed zone waiting for the area reveal: hidden, and paid in full in an earlier run.
    zone("BedZone", "bed1", true, 250, {-3, 0, 4})->sceneObject().SetActive(false);
    zone("BadZone", "bad", false, 50, {0, 0, -5});
    zone("NewZone", "new", true, 80, {5, 0, 5});

    auto* room = Object("Room", shop, {-4, 0, 0})->AddComponent<PetRoom>();
    room->savestr = "room0";
    room->state = PetRoom::State::LOVE;
    room->curBabyNum = 3;
    auto* bed = Object("Bed", nullptr, {2, 0, -6})->AddComponent<Bed>();
    bed->savestr = "bed0";
    // The two counts differ on purpose here: with equal values a dump that mixed them up would
    // still pass.
    bed->curPetCounts = 5;
    bed->cauPetCount = 4;

    auto* genetics = Object("GeneticSave")->AddComponent<GeneticSave>();
    // The inner call creates UIRoot first, as the parent. The chain of names from there down gives
    // the cell paths expected below, and these have the form a script's tap event takes.
    SceneObject* panel = Object("GeneticPanel", Object("UIRoot"));
    genetics->基因显示_Panel = panel;
    SceneObject* content = Object("Content", Object("List", panel));
    for (const char* cell : {"Cell0", "Cell1"})
        genetics->allCell.push_back(Object(cell, content));

    const Json d = Dump();
    EXPECT_EQ(d["money"], "1234");
    // nlohmann::json compares integers and floats by value, so the whole numbers in these literals
    // match whether the dump writes 1 or 1.0.
    EXPECT_EQ(d["player"]["position"], Json::parse("[1, 0, 2]"));
    EXPECT_NEAR(d["player"]["heading"].get<float>(), 90.0f, 1e-3f);
    EXPECT_EQ(d["carried"], Json::parse(R"(["01", "128", null])"))
        << "bottom first; the last pet has no AIPet";
    EXPECT_EQ(d["zones"], Json::parse(R"([
        {"savestr": "room1", "isbed": false, "position": [11, 0, 2], "price": 100, "paid": 60,
         "unlocked": false, "shown": true},
        {"savestr": "bed1", "isbed": true, "position": [7, 0, 4], "price": 250, "paid": 250,
         "unlocked": true, "shown": false},
        {"savestr": "bad", "isbed": false, "position": [10, 0, -5], "price": 50, "paid": 0,
         "unlocked": false, "shown": true},
        {"savestr": "new", "isbed": true, "position": [15, 0, 5], "price": 80, "paid": 0,
         "unlocked": false, "shown": true}])"));
    EXPECT_EQ(d["rooms"], Json::parse(R"([{"savestr": "room0", "state": "LOVE", "babies": 3,
                                            "position": [6, 0, 0]}])"));
    EXPECT_EQ(d["beds"], Json::parse(R"([{"savestr": "bed0", "curPetCounts": 5, "cauPetCount": 4,
                                           "position": [2, 0, -6]}])"));
    EXPECT_EQ(d["panel"], Json::parse(R"({"open": true, "cells": ["UIRoot/GeneticPanel/List/Content/Cell0",
                                                                   "UIRoot/GeneticPanel/List/Content/Cell1"]})"));
    EXPECT_EQ(d["store"]["currBuildValue_bad"]["value"], "12abc") << "the store's part is the store as it is";

    // The panel hidden with its root's parent, the room breeding, the carried pets handed on.
    panel->transform().parent()->sceneObject().SetActive(false);
    room->state = PetRoom::State::BORN;
    pick->petCarryList.clear();
    const Json after = Dump();
    // The panel's own object was never switched off, just UIRoot above it, so the flag has to
    // follow activity through the whole hierarchy.
    EXPECT_EQ(after["panel"]["open"], false);
    EXPECT_EQ(after["rooms"][0]["state"], "BORN");
    EXPECT_EQ(after["carried"], Json::array());
}

TEST_F(SceneDumpTest, AnEmptySceneHasEmptyListsAndNoPanelPlayerOrMoney) {
    Object("Floor");
    const Json d = Dump();
    // The player's key is left out altogether, so it is asked for with contains: operator[] on a
    // const json needs the key to exist. Money and panel are different, their keys are there and
    // hold null.
    EXPECT_FALSE(d.contains("player"));
    EXPECT_EQ(d["money"], nullptr);
    for (const char* list : {"carried", "zones", "rooms", "beds", "customers", "cash"})
        EXPECT_EQ(d[list], Json::array()) << list;
    EXPECT_EQ(d["panel"], nullptr);
}

// Customers in the spawner's order (not the scene's), then one the spawner does not know; cash lying,
// not the pickups already on their way to the player nor those being destroyed.
TEST_F(SceneDumpTest, ListsCustomersInTheSpawnersOrderAndOnlyTheCashLying) {
    SceneObject* spawner = Object("CustomerManager");
    auto* manager = spawner->AddComponent<CustomerManager>();
    struct Customer {
        const char* name;
        glm::vec3 at;
        CustumerAI::State state;
        bool havepet, buying;
    };
    const Customer made[] = {
        {"顾客_101", {1, 0, 2}, CustumerAI::State::gotobuy, false, false},
        {"顾客_202", {-3, 0, 4}, CustumerAI::State::gotobuy, true, true},
        {"顾客_303", {0, 0, -9}, CustumerAI::State::goout, true, false},
    };
    std::vector<CustumerAI*> ais;
    for (const Customer& c : made) {
        auto* ai = Object(c.name, nullptr, c.at)->AddComponent<CustumerAI>();
        ai->state = c.state;
        ai->havepet = c.havepet;
        ai->buying = c.buying;
        ais.push_back(ai);
    }
    // The spawner's list is its arrival order: the third came first.
    manager->custumerAIs = {ais[2], ais[0]};

    // The flag goes into canadd, which marks a pickup already on its way to the player; such a one
    // must not be listed.
    auto lying = [&](glm::vec3 at, bool collecting) {
        auto* m = Object("cash", nullptr, at)->AddComponent<Money>();
        m->canadd = collecting;
        return m;
    };
    lying({1.5f, 0.07f, 2}, false);
    lying({9, 4, 9}, true);
    lying({-1, 0.07f, -1}, false);
    Money* gone = lying({5, 0, 5}, false);
    // No frame runs between this call and the dump, so the pickup has to drop out of the list at
    // once and not after the next frame.
    scene.Destroy(&gone->sceneObject());

    const Json d = Dump();
    ASSERT_EQ(d["customers"].size(), 3u) << d["customers"].dump(2);
    // Indices into made: 2 and 0 as the spawner's list has them, then 1, which that list does not
    // hold.
    const int order[] = {2, 0, 1};
    for (size_t i = 0; i < 3; ++i) {
        const Customer& c = made[order[i]];
        const Json& got = d["customers"][i];
        EXPECT_EQ(got["name"], c.name) << i;
        EXPECT_EQ(got["state"], c.state == CustumerAI::State::goout ? "goout" : "gotobuy") << i;
        EXPECT_EQ(got["havepet"], c.havepet) << i;
        EXPECT_EQ(got["buying"], c.buying) << i;
        // Exact comparison works here because the coordinates are small whole numbers. The cash
        // below lies at 0.07f, which has no exact binary form, and so gets a tolerance.
        EXPECT_EQ(got["position"], Json::array({c.at.x, c.at.y, c.at.z})) << i;
    }
    const glm::vec3 cash[] = {{1.5f, 0.07f, 2}, {-1, 0.07f, -1}};
    ASSERT_EQ(d["cash"].size(), 2u) << d["cash"].dump();
    for (size_t i = 0; i < 2; ++i)
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(d["cash"][i][axis].get<double>(), cash[i][axis], 1e-6) << i << " " << axis;
}

TEST(SceneDumpRun, TheSimsDumpHasTheSceneBesideTheStore) {
    // The process id keeps test processes running at the same time from writing to the same file.
    const fs::path dump =
        fs::temp_directory_path() / ("cattery-scene-dump-" + std::to_string(::getpid()) + ".json");
    const testing::RunResult r = testing::Cattery("sim --memory --frames 30 --dump " + dump.string());
    ASSERT_EQ(r.status, 0) << r.out;
    // ordered_json keeps the keys in the order of the file; plain json sorts them, and the check
    // of the order below would mean nothing. With exceptions switched off, a broken file gives a
    // discarded value, which then fails is_object.
    const nlohmann::ordered_json d = nlohmann::ordered_json::parse(std::ifstream(dump), nullptr, false);
    fs::remove(dump);
    ASSERT_TRUE(d.is_object());
    std::vector<std::string> keys;
    for (auto it = d.begin(); it != d.end(); ++it)
        keys.push_back(it.key());
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into further macro arguments.
    EXPECT_EQ(keys, (std::vector<std::string>{"store", "player", "money", "carried", "zones", "rooms", "beds",
                                              "panel", "customers", "cash"}));
    EXPECT_EQ(d["money"], "200") << "the first run's money";
    EXPECT_EQ(d["store"]["Money"]["value"], "200");
    for (const char* list : {"carried", "zones", "rooms", "beds", "customers", "cash"})
        EXPECT_TRUE(d[list].is_array()) << list;
    for (const auto& z : d["zones"]) {
        EXPECT_TRUE(z["savestr"].is_string() && z["isbed"].is_boolean() && z["position"].size() == 3 &&
                    z["price"].is_number_integer() && z["paid"].is_number_integer() &&
                    z["unlocked"].is_boolean() && z["shown"].is_boolean())
            << z;
    }
    ASSERT_TRUE(d["panel"].is_object()) << "the main scene has the genetics panel";
    EXPECT_TRUE(d["panel"]["open"].is_boolean());
    EXPECT_TRUE(d["panel"]["cells"].is_array());
}

}  // namespace
}  // namespace cattery
