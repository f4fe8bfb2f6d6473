#pragma once
// Helpers at work in the customers' small shop (tests/customers/CustomerKit.h): a breeding room with its
// parents chosen and babies waiting, built in code on the open floor, a bed, and a helper template as the
// real one lays it out, without meshes. The templates go into the current world's resource store.
#include <memory>
#include <string>

#include "app/Registration.h"
#include "core/HelperAI.h"
#include "customers/CustomerKit.h"
#include "pets/AIPet.h"
#include "pets/PetRoom.h"
#include "platform/image/Texture.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/resources/Resources.h"
#include "platform/scene/SceneLoader.h"

namespace cattery::test {

inline constexpr const char* kStaffBabyJson = R"({
  "name": "baby",
  "components": [{"type": "Animator"}, {"type": "AIPet", "ren": {"ref": "Body"}}],
  "children": [{"name": "Body", "components": [{"type": "SkinnedMeshRenderer"}]}]
})";

inline constexpr const char* kHelperJson = R"({
  "name": "helper", "layer": 13,
  "components": [
    {"type": "HelperAI", "handpos": {"ref": "handpos"}, "carryPetPrefab": {"template": "Pets/staffbaby"}},
    {"type": "AvoidanceAgent"}, {"type": "Seeker"}, {"type": "RVOController", "radius": 0.4},
    {"type": "Animator"}
  ],
  "children": [{"name": "handpos", "position": [0, 1, 0.5]}]
})";

struct StaffShop {
    Shop shop;
    std::shared_ptr<Template> baby;
    std::shared_ptr<Template> helper;

    // A room at `at` whose parents were chosen, with `babies` waiting under save string s; no litters
    // come during a test (the courting lasts far longer).
    PetRoom* Room(const glm::vec3& at, int babies, const std::string& s = "r", bool chosen = true) {
        if (chosen) {
            PlayerPrefs::SetInt("选主" + s, 1);
            PlayerPrefs::SetString("雌性" + s, "0");
            PlayerPrefs::SetString("雄性" + s, "1");
            PlayerPrefs::SetString("babytex" + s, "01");
            PlayerPrefs::SetInt("崽子数量" + s, babies);
        }
        Scene& scene = *shop.scene;
        SceneObject* root = scene.CreateObject("Room" + s);
        root->transform().SetPosition(at);
        auto* room = root->AddComponent<PetRoom>();
        room->babycatpool = scene.CreateObject("BabyPool", &root->transform());
        SceneObject* rear = scene.CreateObject("Rear", &root->transform());
        rear->transform().SetLocalPosition({0, 0.2f, 1.0f});
        room->母屁股位置 = rear;
        room->babyCatPrefab = baby;
        room->loveTime = 1.0e6f;
        room->Init(s);
        return room;
    }
    // A bed at `at` with customer spots round it, set up under save string s and in the bed list.
    Bed* MakeBed(const glm::vec3& at, int maxPets = 8, const std::string& s = "b") {
        Bed* bed = shop.MakeBed(at, 8, "Bed" + s);
        bed->maxPets = maxPets;
        bed->petPrefab = baby;
        bed->Init(s);
        return bed;
    }
    // A helper as SaveManager makes one: from the template at `at`, set up with its creation index.
    HelperAI* Hire(const glm::vec3& at, int index) {
        SceneObject* o = shop.scene->Instantiate(*helper, at, glm::quat(1, 0, 0, 0));
        auto* h = o->GetComponent<HelperAI>();
        h->Init(index);
        return h;
    }
};

// Types, textures and templates in the current world; the shop in `scene`.
inline StaffShop MakeStaffShop(Scene& scene) {
    static bool registered = false;
    if (!registered) {
        RegisterAllTypes();
        registered = true;
    }
    RegisterCustomerTemplates(1);
    StaffShop s;
    s.shop = MakeShop(scene);
    for (const char* g : {"0", "1", "01"})
        Resources::Add<Texture>(std::string("PetTexures/cat_") + g, std::make_shared<Texture>(1, 1));
    s.baby = AddTemplate(kStaffBabyJson, "Pets/staffbaby");
    s.helper = AddTemplate(kHelperJson, "Staff/testhelper");
    return s;
}

}  // namespace cattery::test
