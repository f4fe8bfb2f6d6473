// The main shop as it grows: the order in which its zones come on offer, and the finished shop's
// walkable floor and solid models.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <algorithm>
#include <fstream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Registration.h"
#include "core/GameManager.h"
#include "core/SaveManager.h"
#include "expansion/UnlockManager.h"
#include "expansion/UnlockRoomManager.h"
#include "pets/Bed.h"
#include "pets/PetRoom.h"
#include "platform/app/Engine.h"
#include "platform/nav/NavMesh.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/MeshFilter.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "support/ModelFootprint.h"

namespace cattery {
namespace {

constexpr float kDt = 1.0f / 120.0f;

struct ZoneData {
    std::string savestr;
    int64_t price = 0;
    bool isbed = false;
};

// The zones as the scene file authors them, in file order, hidden ones included.
std::vector<ZoneData> ZonesInFile() {
    std::ifstream in(MainScenePath());
    const nlohmann::json doc = nlohmann::json::parse(in);
    std::vector<ZoneData> out;
    auto walk = [&](auto&& self, const nlohmann::json& o) -> void {
        for (const auto& c : o.value("components", nlohmann::json::array()))
            if (c.value("type", "") == "UnlockManager")
                out.push_back({c.at("savestr"), c.at("needVale"), c.value("isbed", false)});
        for (const auto& child : o.value("children", nlohmann::json::array()))
            self(self, child);
    };
    for (const auto& o : doc.at("objects"))
        walk(walk, o);
    return out;
}

template <class T>
void Collect(SceneObject& o, std::vector<T*>& out) {
    if (auto* c = o.GetComponent<T>()) out.push_back(c);
    for (Transform* c : o.transform().children())
        Collect(c->sceneObject(), out);
}
// Every component of the kind in the scene, on hidden objects too, in scene order.
template <class T>
std::vector<T*> All(const Scene& scene) {
    std::vector<T*> out;
    for (SceneObject* root : scene.roots())
        Collect(*root, out);
    return out;
}

// The zones on offer: shown and not yet paid, by save string.
std::map<std::string, UnlockManager*> OnOffer(const Scene& scene) {
    std::map<std::string, UnlockManager*> out;
    for (UnlockManager* z : All<UnlockManager>(scene))
        if (z->sceneObject().activeInHierarchy() && z->Paid() < z->needVale) out[z->savestr] = z;
    return out;
}

glm::vec3 At(const Scene& scene, const char* path) {
    SceneObject* o = scene.Find(path);
    EXPECT_NE(o, nullptr) << path;
    return o ? o->transform().position() : glm::vec3(0.0f);
}

// Where customers and helpers come in: just inside the front door.
constexpr const char* kDoor = "Shop/Decor/Doormat";

// Empty when `to` lies on the mesh and a whole path leads there from `from`; else what is wrong.
std::string Unreachable(NavMesh& nav, glm::vec3 from, glm::vec3 to) {
    glm::vec3 on;
    if (!nav.NearestPoint(to, on)) return "no navmesh near it";
    if (glm::distance(glm::vec2(on.x, on.z), glm::vec2(to.x, to.z)) > 0.05f)
        return fmt::format("off the navmesh, nearest mesh point ({:.2f}, {:.2f})", on.x, on.z);
    NavPath p;
    nav.ComputePath(from, to, p);
    if (p.error) return "no path";
    if (p.partial || glm::distance(p.vectorPath.back(), on) > 0.05f)
        return fmt::format("the path ends short, at ({:.2f}, {:.2f})", p.vectorPath.back().x,
                           p.vectorPath.back().z);
    return {};
}

NavMesh& FreshNavMesh(Scene& scene) {
    NavMesh& nav = NavMesh::Of(scene);
    nav.MarkDirty();
    EXPECT_TRUE(nav.EnsureBuilt());
    return nav;
}

// Paying the cheapest zone on offer each time, from a new game: which zones and which parts of the shop
// each payment brings, and that every zone on offer can be walked to from the door when it comes.
TEST(ShopLayout, PayingWhatIsOnOfferReachesEveryZoneAndPricesRise) {
    RegisterAllTypes();
    auto store = PrefsStore::OpenMemory();
    Engine engine(*store);
    engine.LoadScene(MainScenePath());
    engine.RunFrame(kDt);
    Scene& scene = engine.scene();
    auto* player = scene.Find("Player")->GetComponent<CapsuleCollider>();
    ASSERT_NE(player, nullptr);
    UnlockRoomManager& reveal = *GameManager::instance->unlockRoomManager;
    const std::pair<const char*, const SceneObject*> parts[] = {
        {"part0", reveal.part0.get()}, {"part1", reveal.part1.get()}, {"part2", reveal.part2.get()}};

    struct Step {
        std::string paid;
        std::set<std::string> offered;  // newly on offer after the payment
        std::string part;               // the room-count part it shows, if any
    };
    const std::vector<Step> expected = {
        {"", {"room1"}, ""},
        {"room1", {"bed1", "room2", "room3"}, "part0"},
        {"bed1", {"bed2"}, ""},
        {"bed2", {"bed3"}, ""},
        {"room2", {}, ""},
        {"bed3", {"bed4"}, ""},
        {"room3", {"room4", "room5"}, "part1"},
        {"bed4", {"bed5"}, ""},
        {"room4", {}, ""},
        {"bed5", {"bed6"}, ""},
        {"room5", {}, "part2"},
        {"bed6", {}, ""},
    };
    std::vector<Step> got;
    std::set<std::string> seen;
    std::map<bool, int64_t> lastPrice;  // by isbed
    auto record = [&](const std::string& paid) {
        Step s{paid, {}, ""};
        for (const auto& [savestr, z] : OnOffer(scene))
            if (seen.insert(savestr).second) s.offered.insert(savestr);
        for (const auto& [name, part] : parts)
            if (part->activeSelf() && seen.insert(name).second) s.part = name;
        got.push_back(s);
    };
    record("");
    NavMesh* nav = &FreshNavMesh(scene);
    for (int guard = 0; guard < 20; ++guard) {
        const auto offer = OnOffer(scene);
        if (offer.empty()) break;
        UnlockManager* next = nullptr;
        for (const auto& [savestr, z] : offer) {
            const std::string why =
                Unreachable(*nav, At(scene, kDoor), z->transform().position() + glm::vec3(0, 0.05f, 0));
            EXPECT_EQ(why, "") << savestr << " at " << z->transform().position().x << ", "
                               << z->transform().position().z;
            if (!next || z->needVale < next->needVale) next = z;
        }
        const std::string savestr = next->savestr;
        EXPECT_GT(next->needVale, lastPrice[next->isbed]) << savestr << " costs less than the one before it";
        lastPrice[next->isbed] = next->needVale;
        // The player stands in the zone with the money for it, as long as it takes.
        SaveManager::instance->UpdateMoney(next->needVale - SaveManager::instance->MyMoney());
        next->OnTriggerEnter(*player);
        for (int i = 0; i < 240 && OnOffer(scene).count(savestr); ++i)
            engine.RunFrame(kDt);
        ASSERT_EQ(OnOffer(scene).count(savestr), 0u) << savestr << " was not paid off";
        engine.RunFrame(kDt);
        record(savestr);
        nav = &FreshNavMesh(scene);
    }
    EXPECT_TRUE(OnOffer(scene).empty());
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(fmt::format("payment {} ({})", i, expected[i].paid));
        EXPECT_EQ(got[i].paid, expected[i].paid);
        EXPECT_EQ(got[i].offered, expected[i].offered);
        EXPECT_EQ(got[i].part, expected[i].part);
    }
    EXPECT_EQ(store->GetInt("un2"), 1);
    EXPECT_EQ(store->GetInt("uns4"), 1);
    // Every zone of the file was on offer once.
    std::set<std::string> inFile;
    for (const ZoneData& z : ZonesInFile())
        inFile.insert(z.savestr);
    for (const char* name : {"part0", "part1", "part2"})
        seen.erase(name);
    EXPECT_EQ(seen, inFile);
}

// The shop with every zone paid in an earlier run: it starts finished.
class FinishedShop : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterAllTypes();
        store = PrefsStore::OpenMemory();
        zones = ZonesInFile();
        for (const ZoneData& z : zones)
            store->SetString("currBuildValue_" + z.savestr, std::to_string(z.price));
        engine = std::make_unique<Engine>(*store);
        engine->LoadScene(MainScenePath());
        engine->RunFrame(kDt);
    }
    Scene& scene() { return engine->scene(); }

    std::vector<ZoneData> zones;
    std::unique_ptr<PrefsStore> store;
    std::unique_ptr<Engine> engine;
};

// Everything a customer or a helper walks to lies on the navmesh, reached from the door by a whole path.
TEST_F(FinishedShop, EveryPlaceAnyoneWalksToIsReachedFromTheDoor) {
    ASSERT_TRUE(OnOffer(scene()).empty());
    NavMesh& nav = FreshNavMesh(scene());
    std::vector<std::pair<std::string, glm::vec3>> places;
    for (const char* p : {"CustomerManager/Pool", "Shop/CustomerExit", "Shop/HelperSpawn"})
        places.emplace_back(p, At(scene(), p));
    int beds = 0, rooms = 0;
    for (const Bed* bed : All<Bed>(scene())) {
        ++beds;
        for (size_t i = 0; i < bed->aroundpos.size(); ++i)
            places.emplace_back(fmt::format("{} spot {}", bed->savestr, i),
                                bed->aroundpos[i]->transform().position());
    }
    for (const PetRoom* room : All<PetRoom>(scene())) {
        ++rooms;
        // In front of the gate, and inside where the litter lands.
        places.emplace_back(room->savestr + " gate", room->transform().TransformPoint({0, 0, -2.6f}));
        places.emplace_back(room->savestr + " inside", room->transform().TransformPoint({0, 0, -0.5f}));
    }
    EXPECT_EQ(beds, 6);
    EXPECT_EQ(rooms, 5);
    const glm::vec3 door = At(scene(), kDoor);
    for (const auto& [name, p] : places)
        EXPECT_EQ(Unreachable(nav, door, p + glm::vec3(0, 0.05f, 0)), "")
            << name << " at " << p.x << ", " << p.z;
}

// The floor square, in x and z, that a static collider covers.
struct FloorBox {
    glm::vec2 min{std::numeric_limits<float>::max()}, max{std::numeric_limits<float>::lowest()};
    float DistanceTo(glm::vec2 p) const {
        return glm::length(glm::max(glm::max(min - p, p - max), glm::vec2(0.0f)));
    }
};
FloorBox FloorBoxOf(const Collider& c) {
    const ColliderShape s = c.shape();
    const Transform& t = c.transform();
    FloorBox b;
    auto add = [&b](glm::vec3 w) {
        b.min = glm::min(b.min, glm::vec2(w.x, w.z));
        b.max = glm::max(b.max, glm::vec2(w.x, w.z));
    };
    if (s.kind == ColliderShape::Box) {
        for (int k = 0; k < 8; ++k)
            add(t.TransformPoint(c.center +
                                 0.5f * s.size * glm::vec3(k & 1 ? 1 : -1, k & 2 ? 1 : -1, k & 4 ? 1 : -1)));
    } else {
        // Round shapes scale by their largest axis; the shop's stand upright.
        const glm::vec3 scale = t.lossyScale();
        const float r = s.radius * std::max({scale.x, scale.y, scale.z});
        const glm::vec3 at = t.TransformPoint(c.center);
        add(at - glm::vec3(r));
        add(at + glm::vec3(r));
    }
    return b;
}

// A customer's cash flies up and lands up to about this far from where the customer stands.
constexpr float kCashReach = 3.5f;

// What appears while customers already shop (the parts that three and five rooms reveal, and every bed)
// stands clear of where their cash can lie, so nothing solid comes down on a pickup. The rooms are the
// exception: they open wherever their zone is, and a pickup inside one is walked to through the gate.
TEST_F(FinishedShop, WhatAppearsWhileCustomersShopStandsClearOfTheirCash) {
    UnlockRoomManager& reveal = *GameManager::instance->unlockRoomManager;
    const std::vector<Bed*> beds = All<Bed>(scene());
    ASSERT_EQ(beds.size(), 6u);
    struct Solid {
        std::string path;
        FloorBox box;
        const Bed* own = nullptr;  // a bed's own spots stand round it by design
    };
    std::vector<Solid> solids;
    auto collect = [&](SceneObject& root, const Bed* own) {
        std::vector<Collider*> all;
        auto walk = [&](auto&& self, SceneObject& o) -> void {
            std::vector<Collider*> here;
            o.GetComponents<Collider>(here);
            all.insert(all.end(), here.begin(), here.end());
            for (Transform* c : o.transform().children())
                self(self, c->sceneObject());
        };
        walk(walk, root);
        for (const Collider* c : all)
            if (!c->isTrigger) solids.push_back({c->sceneObject().Path(), FloorBoxOf(*c), own});
    };
    collect(*reveal.part1, nullptr);
    collect(*reveal.part2, nullptr);
    for (const Bed* bed : beds)
        collect(bed->sceneObject(), bed);
    ASSERT_GT(solids.size(), beds.size());
    for (const Bed* bed : beds)
        for (size_t i = 0; i < bed->aroundpos.size(); ++i) {
            const glm::vec3 p = bed->aroundpos[i]->transform().position();
            for (const Solid& s : solids) {
                if (s.own == bed) continue;
                EXPECT_GE(s.box.DistanceTo({p.x, p.z}), kCashReach)
                    << s.path << " is near " << bed->savestr << "'s spot " << i << " at " << p.x << ", "
                    << p.z;
            }
        }
}

// Every model standing on the floor is solid over its footprint, so nobody walks through it; only flat
// decor of a few known kinds goes without a collider.
TEST_F(FinishedShop, EveryStandingModelIsSolidAndOnlyKnownFlatDecorIsNot) {
    const std::set<std::string> flat = {"models/floor_wing_mint", "models/floor_wing_lilac", "models/rug",
                                        "models/doormat"};
    SceneObject* playerObject = scene().Find("Player");
    ASSERT_NE(playerObject, nullptr);
    const auto* capsule = playerObject->GetComponent<CapsuleCollider>();
    const float playerTop = capsule->center.y + capsule->height * 0.5f;
    const uint32_t mask = Physics::LayerCollisionMask(playerObject->layer);
    playerObject->SetActive(false);
    PhysicsWorld& world = PhysicsWorld::Of(scene());
    int standing = 0;
    std::set<std::string> flatSeen;
    for (const MeshFilter* f : MeshFilter::All(scene())) {
        if (!f->model || f->sceneObject().GetComponentInParent<RigidBody>()) continue;
        const test::Footprint fp = test::FootprintOf(*f);
        if (std::abs(fp.lowest) > 0.05f) continue;  // the floor, or hung on a wall
        const std::string path = f->sceneObject().Path();
        if (fp.walkable()) {
            EXPECT_TRUE(flat.count(f->model->path)) << path << " (" << f->model->path << ") is flat decor";
            flatSeen.insert(f->model->path);
            continue;
        }
        ++standing;
        int open = 0;
        std::string examples;
        for (const glm::vec3& p : fp.points) {
            if (p.y <= test::kWalkableHeight || p.y > playerTop) continue;
            if (!test::Blocked(world, {p.x, p.z}, capsule->radius, playerTop, mask) && ++open <= 4)
                examples += fmt::format(" ({:.2f}, {:.2f}, {:.2f})", p.x, p.y, p.z);
        }
        EXPECT_EQ(open, 0) << path << " (" << f->model->path << "): nothing solid where it stands, at"
                           << examples;
    }
    EXPECT_EQ(flatSeen, flat) << "every kind of flat decor is in the finished shop";
    EXPECT_GE(standing, 30) << "rooms, beds, walls, shelves, cat trees, lamps and plants";
}

}  // namespace
}  // namespace cattery
