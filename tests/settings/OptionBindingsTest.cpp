// The shop's scene data binds every sound effect: each thing the game does that should be heard plays
// its clip once on the effects source, through the game's named events, the buttons' click event and
// the cues on templates. Runs the main scene with its first room and bed paid and two babies waiting.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/CommandLine.h"
#include "app/Registration.h"
#include "pets/Bed.h"
#include "pets/PetRoom.h"
#include "platform/app/Engine.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneEvents.h"
#include "platform/scene/Template.h"
#include "platform/ui/Button.h"
#include "player/Money.h"
#include "player/PickManager.h"
#include "settings/OptionManager.h"

namespace cattery {
namespace {

class OptionBindings : public ::testing::Test {
public:
    void SetUp() override {
        RegisterAllTypes();
        store = PrefsStore::OpenMemory();
        store->SetString("currBuildValue_room1", "100");
        store->SetString("currBuildValue_bed1", "80");
        store->SetInt("选主room1", 1);
        store->SetString("雌性room1", "0");
        store->SetString("雄性room1", "1");
        store->SetString("babytexroom1", "01");
        store->SetInt("崽子数量room1", 2);
        engine = std::make_unique<Engine>(*store);
        engine->LoadScene(MainScenePath());
        // The babies are free to be taken once their idle behaviour starts, 1.2 s in.
        Run(1.5f);
        om = OptionManager::instance.get();
        ASSERT_NE(om, nullptr);
        ASSERT_TRUE(om->as_other);
        om->as_other->ClearRecord();
    }
    Scene& scene() { return engine->scene(); }
    void Run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 120.0f + 0.5f); ++i)
            engine->RunFrame(1.0f / 120.0f);
    }
    SceneObject* Spawn(const char* templatePath) {
        const auto t = Resources::Load<Template>(templatePath);
        return t ? scene().Instantiate(*t) : nullptr;
    }

    std::unique_ptr<PrefsStore> store;
    std::unique_ptr<Engine> engine;
    OptionManager* om = nullptr;
};

struct Binding {
    const char* what;
    std::function<void(OptionBindings&, Scene&)> cause;
    std::shared_ptr<AudioClip> OptionManager::*clip;
    const char* clipPath;
    uint64_t times = 1;
};

TEST_F(OptionBindings, EachEventPlaysItsClipOnce) {
    const Binding rows[] = {
        {"a button press",
         [](OptionBindings&, Scene& s) { s.Find("UIRoot/OptionButton")->GetComponent<Button>()->Click(); },
         &OptionManager::ac_click, "Audio/click"},
        {"a pet landing on a bed",
         [](OptionBindings& t, Scene& s) {
             Bed* bed = s.FindObjectOfType<Bed>();
             ASSERT_NE(bed, nullptr);
             ASSERT_TRUE(bed->petPrefab);
             bed->FlyToBed(t.scene().Instantiate(*bed->petPrefab), true);
         },
         &OptionManager::ac_hold, "Audio/fall"},
        {"a pet put into the carried stack",
         [](OptionBindings&, Scene& s) {
             auto* pick = s.Find("Player")->GetComponent<PickManager>();
             PetRoom* room = s.FindObjectOfType<PetRoom>();
             ASSERT_NE(room, nullptr);
             pick->petRoom = room;
             pick->fillMePet = true;
         },
         &OptionManager::ac_packagept, "Audio/packageput", 2},  // both babies
        {"a gift box appearing", [](OptionBindings& t, Scene&) { ASSERT_NE(t.Spawn("petbox"), nullptr); },
         &OptionManager::ac_package, "Audio/package"},
        {"a cash pickup counted",
         [](OptionBindings& t, Scene& s) {
             SceneObject* cash = t.Spawn("Pickups/cash");
             ASSERT_NE(cash, nullptr);
             cash->GetComponent<Money>()->FlyToPlayer(&s.Find("Player")->transform());
         },
         &OptionManager::ac_money, "Audio/cash"},
        {"a zone unlocked (its effect shown)",
         [](OptionBindings& t, Scene&) { ASSERT_NE(t.Spawn("Expansion/UnlockEfx"), nullptr); },
         &OptionManager::ac_success, "Audio/success"},
        {"a staff purchase refused", [](OptionBindings&, Scene& s) { SceneEvents::Raise(s, "StaffRefused"); },
         &OptionManager::ac_failed, "Audio/failed"},
    };
    for (const Binding& row : rows) {
        SCOPED_TRACE(row.what);
        om->as_other->ClearRecord();
        row.cause(*this, scene());
        // The landing is heard when the pet comes down, a quarter second after its hop starts; the cash when
        // its flight is counted.
        Run(0.3f);
        ASSERT_TRUE(om->*row.clip);
        EXPECT_EQ((om->*row.clip)->path, row.clipPath);
        EXPECT_EQ(om->as_other->record().lastPlayed, om->*row.clip);
        EXPECT_EQ(om->as_other->record().requested, row.times) << "no other effect, none twice";
        scene().Find("Player")->GetComponent<PickManager>()->fillMePet = false;
    }
}

}  // namespace
}  // namespace cattery

namespace cattery {
namespace {

// Pets put back where they were at start-up make no sound: neither the carried stack nor a bed's pets.
TEST(OptionBindingsAtStart, RestoredPetsAreNotHeard) {
    RegisterAllTypes();
    auto store = PrefsStore::OpenMemory();
    store->SetString("currBuildValue_room1", "100");
    store->SetString("currBuildValue_bed1", "80");
    store->SetString(PickManager::kCarryKey, "01,01");
    store->SetInt("petnum_bed1", 2);
    store->SetString("pet_0bed1", "0");
    store->SetString("pet_1bed1", "1");
    Engine engine(*store);
    engine.LoadScene(MainScenePath());
    for (int i = 0; i < 60; ++i)
        engine.RunFrame(1.0f / 120.0f);
    ASSERT_TRUE(OptionManager::instance);
    ASSERT_EQ(engine.scene().Find("Player")->GetComponent<PickManager>()->currentCount, 2);
    ASSERT_EQ(engine.scene().FindObjectOfType<Bed>()->curPetCounts, 2);
    EXPECT_EQ(OptionManager::instance->as_other->record().requested, 0u);
}

}  // namespace
}  // namespace cattery
