#pragma once
// A small shop for the customers' tests, built in code into any scene: a floor the navmesh walks on, the
// director with its bed list, spawner, ring layer and exit, beds with customer spots, and the templates a
// customer loads ("waiting", "petbox", a cash pickup and numbered customer templates). The templates are
// added to the current world's resource store, so call RegisterCustomerTemplates inside the test's world.
#include <memory>
#include <string>
#include <vector>

#include "core/GameManager.h"
#include "customers/AvoidanceAgent.h"
#include "customers/BedManager.h"
#include "customers/CustomerManager.h"
#include "customers/CustumerAI.h"
#include "customers/Waiting.h"
#include "expansion/UnlockRoomManager.h"
#include "pets/Bed.h"
#include "pets/BedPos.h"
#include "platform/physics/BoxCollider.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Template.h"

namespace cattery::test {

inline constexpr const char* kWaitingJson = R"({
  "name": "waiting",
  "components": [{"type": "RectTransform"}, {"type": "Waiting", "fillImg": {"ref": "Fill"}}],
  "children": [{"name": "Fill", "components": [{"type": "RectTransform"}, {"type": "Image", "fillMethod": 5, "fillAmount": 0}]}]
})";

inline constexpr const char* kPetboxJson = R"({ "name": "petbox" })";

inline constexpr const char* kCashJson = R"({
  "name": "cash",
  "tag": "Money",
  "layer": 8,
  "components": [
    {"type": "RigidBody", "mass": 0.2},
    {"type": "BoxCollider", "size": [0.5, 0.14, 0.28], "center": [0, 0.07, 0]},
    {"type": "Money", "col": {"ref": "Touch"}, "rig": {"ref": ""}}
  ],
  "children": [{"name": "Touch", "tag": "Money", "layer": 10,
                "components": [{"type": "SphereCollider", "isTrigger": true, "radius": 0.45}]}]
})";

// Customer template k; its tag tells the copies of different templates apart.
inline std::string CustomerJson(int k) {
    return R"({
  "name": "customer", "tag": "kind)" +
           std::to_string(k) + R"(", "layer": 11, "position": [7, 0, 7],
  "components": [
    {"type": "CustumerAI", "cashPrefab": {"template": "Pickups/testcash"}, "loveEfx": {"ref": "LoveEfx"},
     "handpos": {"ref": "handpos"}},
    {"type": "AvoidanceAgent"}, {"type": "Seeker"}, {"type": "RVOController"}, {"type": "Animator"}
  ],
  "children": [{"name": "handpos", "position": [0, 1, 0.45]}, {"name": "LoveEfx", "active": false}]
})";
}

inline std::shared_ptr<Template> AddTemplate(const std::string& json, const std::string& path) {
    auto t = SceneLoader::LoadTemplateFromString(json, path + ".json", path);
    Resources::Add<Template>(path, t);
    return t;
}

// The ring, the box, the cash and customer templates 1 .. kinds.
inline void RegisterCustomerTemplates(int kinds = 8) {
    AddTemplate(kWaitingJson, "waiting");
    AddTemplate(kPetboxJson, "petbox");
    AddTemplate(kCashJson, "Pickups/testcash");
    for (int k = 1; k <= kinds; ++k)
        AddTemplate(CustomerJson(k), "Customers/顾客_prefab " + std::to_string(k));
}

struct Shop {
    Scene* scene = nullptr;
    GameManager* game = nullptr;
    BedManager* beds = nullptr;
    CustomerManager* spawner = nullptr;
    SceneObject* pool = nullptr;
    SceneObject* exit = nullptr;
    SceneObject* infoParent = nullptr;
    std::shared_ptr<Template> pet;

    BoxCollider* Box(const std::string& name, const glm::vec3& at, const glm::vec3& size) const {
        SceneObject* o = scene->CreateObject(name);
        o->transform().SetPosition(at);
        auto* c = o->AddComponent<BoxCollider>();
        c->size = size;
        return c;
    }

    // A bed at `at` with its spots on a ring of radius 1.5 around it (spot i at angle i × 45°), not yet
    // in the bed list. Pets come with Stock.
    Bed* MakeBed(const glm::vec3& at, int spots = 8, const std::string& name = "Bed") const {
        SceneObject* root = scene->CreateObject(name);
        root->transform().SetPosition(at);
        Bed* bed = root->AddComponent<Bed>();
        bed->catpos = scene->CreateObject("CatPos", &root->transform());
        bed->centerlook = scene->CreateObject("CenterLook", &root->transform());
        for (int i = 0; i < spots; ++i) {
            SceneObject* s = scene->CreateObject("Spot" + std::to_string(i), &root->transform());
            const float a = glm::radians(45.0f * static_cast<float>(i));
            s->transform().SetLocalPosition({1.5f * std::sin(a), 0.0f, 1.5f * std::cos(a)});
            bed->aroundpos.emplace_back(s->AddComponent<BedPos>());
        }
        return bed;
    }
    Bed* AddBed(const glm::vec3& at, int pets, int spots = 8, const std::string& name = "Bed") const {
        Bed* bed = MakeBed(at, spots, name);
        Stock(*bed, pets);
        beds->AddBed(bed);
        return bed;
    }
    void Stock(Bed& bed, int pets) const {
        for (int i = 0; i < pets; ++i)
            bed.FlyToBed(scene->Instantiate(*pet, &bed.catpos->transform()), false);
    }
    // A customer as the spawner makes one: from template k, at the pool, Init called.
    CustumerAI* Spawn(int k = 1) const {
        auto t = Resources::Load<Template>("Customers/顾客_prefab " + std::to_string(k));
        SceneObject* o = scene->Instantiate(*t);
        o->transform().SetParent(&pool->transform(), true);
        o->transform().SetLocalPosition(glm::vec3(0.0f));
        auto* ai = o->GetComponent<CustumerAI>();
        spawner->custumerAIs.emplace_back(ai);
        ai->Init(spawner, o->transform().position());
        return ai;
    }
};

// Floor 30 × 30 with its top at y = 0, the director and its references. The spawner is off.
inline Shop MakeShop(Scene& scene) {
    Shop s;
    s.scene = &scene;
    s.Box("Floor", {0, -0.1f, 0}, {30, 0.2f, 30});
    SceneObject* gm = scene.CreateObject("GameManager", nullptr, false);
    s.game = gm->AddComponent<GameManager>();
    gm->AddComponent<UnlockRoomManager>();
    scene.GoLive({gm});
    s.beds = scene.CreateObject("BedManager")->AddComponent<BedManager>();
    s.pool = scene.CreateObject("Pool");
    s.pool->transform().SetPosition({0, 0, -13});
    s.spawner = scene.CreateObject("CustomerManager")->AddComponent<CustomerManager>();
    s.spawner->curtomerPool = s.pool;
    s.exit = scene.CreateObject("CustomerExit");
    s.exit->transform().SetPosition({0, 0, -12});
    s.infoParent = scene.CreateObject("InfoParent");
    s.game->bedManager = s.beds;
    s.game->customerManager = s.spawner;
    s.game->infoParent = s.infoParent;
    s.game->顾客离开位置 = s.exit;
    s.pet = SceneLoader::LoadTemplateFromString(R"({ "name": "soldpet" })", "soldpet.json", "");
    return s;
}

}  // namespace cattery::test
