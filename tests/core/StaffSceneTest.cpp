// The staff in the shop's own scene: the helper template as authored, the helpers of an earlier run back
// at the spawn point with their stacks, and the panel opened, used and closed by taps as a player does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Registration.h"
#include "app/Script.h"
#include "app/ScriptedInput.h"
#include "app/Startup.h"
#include "core/HelperAI.h"
#include "customers/AvoidanceAgent.h"
#include "platform/anim/Animator.h"
#include "platform/app/Engine.h"
#include "platform/nav/RVOController.h"
#include "platform/nav/Seeker.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/Camera.h"
#include "platform/time/Time.h"
#include "platform/ui/Text.h"

namespace cattery {
namespace {

// Runs the main scene from an in-memory store: the staff counters written before loading decide
// which helpers come back, and scripted taps on the panel then buy more. The checks sit between
// the taps in game time, so each state is seen before the next tap changes it. Store and scene are
// read side by side, since a purchase must show in both. Frames last 1/120 s.
constexpr float kDt = 1.0f / 120.0f;

// Looks at root objects only, where spawned helpers stand. The result keeps the order of the
// roots, which the index check below relies on.
std::vector<HelperAI*> Helpers(const Scene& scene) {
    std::vector<HelperAI*> out;
    for (SceneObject* o : scene.roots())
        if (HelperAI* h = o->GetComponent<HelperAI>()) out.push_back(h);
    return out;
}

// A missing object or Text gives a marker with the path, so a comparison fails with a readable
// message instead of a null dereference.
std::string Label(const Scene& scene, const std::string& path) {
    SceneObject* o = scene.Find(path);
    const Text* t = o ? o->GetComponent<Text>() : nullptr;
    return t ? t->text : "<no label at " + path + ">";
}

TEST(StaffScene, HelpersOfAnEarlierRunComeBackWithTheirStacksAndThePanelHiresAnother) {
    RegisterAllTypes();
    auto store = PrefsStore::OpenMemory();
    store->SetInt("Level", 1);
    store->SetString("Money", "5000");
    store->SetInt("helpernum", 2);
    store->SetInt("helperspeed", 3);
    store->SetInt("helpercarry", 1);
    // Helper 1 carries two babies, one for each comma-separated entry; helper 0 has no such key
    // and comes back with empty hands.
    store->SetString("staffpets1", "01,0");
    Engine engine(*store);
    engine.LoadScene(MainScenePath());
    Scene& scene = engine.scene();
    SceneObject* panel = scene.Find("UIRoot/StaffPanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->activeSelf()) << "closed at start";

    // Taps fall at 0.5, 0.7, 0.9 and 1.1 s. The runs below stop at 0.3, 0.6, 1.0 and 1.2 s, so the
    // scene is checked before the panel opens, once it is open, after both purchases and after
    // closing.
    ScriptPlayer script(ParseScript(R"({"at": 0.5, "tap": "UIRoot/StaffButton"}
{"at": 0.7, "tap": "UIRoot/StaffPanel/Hire/Button"}
{"at": 0.9, "tap": "UIRoot/StaffPanel/Carry/Button"}
{"at": 1.1, "tap": "UIRoot/StaffPanel/Close"}
)",
                                    "staff.jsonl"),
                        "staff.jsonl");
    ScriptedInput input(scene, {720, 1280});
    // Runs up to an absolute game time, not for a duration. Due taps are delivered before the
    // frame so that the same frame can handle them.
    auto run = [&](float until) {
        while (Time::time() < until) {
            script.Deliver(Time::frameTime(), input);
            engine.RunFrame(kDt);
        }
    };

    run(0.3f);
    const std::vector<HelperAI*> back = Helpers(scene);
    ASSERT_EQ(back.size(), 2u);
    const Camera* cam = Camera::main(scene);
    ASSERT_NE(cam, nullptr);
    SceneObject* spawn = scene.Find("Shop/HelperSpawn");
    ASSERT_NE(spawn, nullptr);
    for (size_t i = 0; i < back.size(); ++i) {
        SCOPED_TRACE(i);
        const SceneObject& o = back[i]->sceneObject();
        EXPECT_EQ(back[i]->index, static_cast<int32_t>(i));
        EXPECT_EQ(back[i]->home, spawn->transform().position());
        EXPECT_EQ(o.layer, 13);
        std::vector<const Transform*> parts{&o.transform()};
        // Walks the whole hierarchy of the helper: children are appended while the loop runs, so
        // it goes by index, as push_back can invalidate iterators.
        for (size_t k = 0; k < parts.size(); ++k) {
            EXPECT_NE(cam->cullingMask & (1 << parts[k]->sceneObject().layer), 0)
                << parts[k]->sceneObject().Path() << ": the main camera does not draw it";
            for (const Transform* c : parts[k]->children())
                parts.push_back(c);
        }
        EXPECT_NE(o.tag, "Player") << "rooms and zones must not take it for the player";
        ASSERT_NE(o.GetComponent<AvoidanceAgent>(), nullptr);
        ASSERT_NE(o.GetComponent<Seeker>(), nullptr);
        ASSERT_NE(o.GetComponent<RVOController>(), nullptr);
        EXPECT_FLOAT_EQ(o.GetComponent<RVOController>()->radius, 0.4f);
        EXPECT_NE(o.GetComponent<Animator>(), nullptr);
        ASSERT_TRUE(back[i]->handpos);
        EXPECT_TRUE(back[i]->carryPetPrefab);
        EXPECT_FLOAT_EQ(o.GetComponent<AvoidanceAgent>()->maxSpeed, HelperAI::WalkSpeed(3));
    }
    EXPECT_EQ(back[0]->currentCount, 0);
    EXPECT_EQ(back[1]->currentCount, 2);
    EXPECT_TRUE(back[1]->hold);

    run(0.6f);
    EXPECT_TRUE(panel->activeSelf()) << "the staff button opens it";
    EXPECT_EQ(Label(scene, "UIRoot/StaffPanel/Hire/State"), "2/5");
    // The price is for the third helper: 800 * 3 = 2400.
    EXPECT_EQ(Label(scene, "UIRoot/StaffPanel/Hire/Button/Price"), "2.4K");
    EXPECT_EQ(Label(scene, "UIRoot/StaffPanel/Speed/State"), "Level 3");
    run(1.0f);
    EXPECT_EQ(Helpers(scene).size(), 3u);
    EXPECT_EQ(store->GetInt("helpernum"), 3);
    EXPECT_EQ(store->GetInt("helpercarry"), 2);
    EXPECT_EQ(store->GetString("Money"), "1100");  // 5000 - 2400 - 1500
    EXPECT_EQ(Label(scene, "UIRoot/StaffPanel/Hire/State"), "3/5");
    EXPECT_EQ(Label(scene, "UIRoot/StaffPanel/Carry/Button/Price"), "2.3K");
    run(1.2f);
    EXPECT_FALSE(panel->activeSelf()) << "the close button shuts it";
    EXPECT_TRUE(script.done());
}

}  // namespace
}  // namespace cattery
