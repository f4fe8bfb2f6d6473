// The main scene loads with every registered type and runs headless.
#include <gtest/gtest.h>

#include "app/CommandLine.h"
#include "app/Registration.h"
#include "pets/AIPet.h"
#include "platform/app/Engine.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Text.h"

#include <unistd.h>
#include <cmath>
#include <filesystem>
#include <map>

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
    Kitten kittens[] = {{"Shop/Pen/Pool/Kitten1"}, {"Shop/Pen/Pool/Kitten2"}};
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
        {"un0", "int:0"},
        {"un1", "int:0"},
        {"un2", "int:0"},
        {"uns0", "int:0"},
        {"uns1", "int:0"},
        {"uns2", "int:0"},
        {"uns3", "int:0"},
        {"uns4", "int:0"},
        // The player's authored pose.
        {"posx", "float:" + std::to_string(0.5f)},
        {"posz", "float:" + std::to_string(1.5f)},
        {"roty", "float:" + std::to_string(200.0f)},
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

}  // namespace
}  // namespace cattery
