// The options panel: its two switches against the stored values, the slide and its automatic close, and
// the muted effects source. A small scene with the shop's structure, loaded from scene data.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "app/Registration.h"
#include "platform/device/RecordingJavaBackend.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/ui/Button.h"
#include "settings/OptionManager.h"
#include "support/TestWorld.h"

namespace cattery {
namespace {

// The panel's object paths are the shop's; `LEFT` is replaced by the side.
constexpr const char* kScene = R"({ "objects": [
  { "name": "UIRoot", "components": [ { "type": "Canvas", "size": [720, 1280] }, { "type": "RectTransform" } ],
    "children": [
      { "name": "OptionButton", "components": [
          { "type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
            "sizeDelta": [116, 116] },
          { "type": "Image" },
          { "type": "Button", "onClick": [ { "ref": "OptionManager", "component": "OptionManager",
                                             "method": "OnClickOption" } ] } ] },
      { "name": "OptionPanel", "components": [
          { "type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
            "anchoredPosition": [HIDDEN, -160], "sizeDelta": [148, 290] } ],
        "children": [
          { "name": "Sound", "components": [ { "type": "RectTransform" }, { "type": "Image" },
              { "type": "Button", "onClick": [ { "ref": "OptionManager", "component": "OptionManager",
                                                 "method": "OnClickSound" } ] } ] },
          { "name": "Haptic", "components": [ { "type": "RectTransform" }, { "type": "Image" },
              { "type": "Button", "onClick": [ { "ref": "OptionManager", "component": "OptionManager",
                                                 "method": "OnClickHaptic" } ] } ] } ] } ] },
  { "name": "OptionManager", "components": [
      { "type": "OptionManager", "左侧": LEFT,
        "popDownPanel": { "ref": "UIRoot/OptionPanel" },
        "Img_sound": { "ref": "UIRoot/OptionPanel/Sound" }, "Img_haptic": { "ref": "UIRoot/OptionPanel/Haptic" },
        "as_other": { "ref": "OptionManager/Effects" }, "as_back": { "ref": "OptionManager/Back" },
        "ac_click": { "resource": "Audio/click" }, "ac_hold": { "resource": "Audio/fall" },
        "ac_success": { "resource": "Audio/success" }, "ac_failed": { "resource": "Audio/failed" },
        "ac_package": { "resource": "Audio/package" }, "ac_packagept": { "resource": "Audio/packageput" },
        "ac_money": { "resource": "Audio/cash" },
        "sp_sound": [ { "resource": "UI/sound_on" }, { "resource": "UI/sound_off" } ],
        "sp_haptic": [ { "resource": "UI/haptic_on" }, { "resource": "UI/haptic_off" } ] } ],
    "children": [ { "name": "Effects", "components": [ { "type": "AudioSource" } ] },
                  { "name": "Back", "components": [ { "type": "AudioSource" } ] } ] } ] })";

// Fixture that loads the panel scene over an in-memory store and keeps handles into it. The test
// world is a member, so it is current before SetUp runs and before an object of the scene exists.
// Tests drive the panel through button clicks and simulated frames, then read the outcome from the
// store, the device recorder, the images and the audio records.
class OptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The scene text names its components by type, so the types have to be registered before a
        // test calls Load.
        RegisterAllTypes();
        // Replaces the recorder the test world brought with it, so that device calls end up in the
        // fixture's own member.
        JavaBridge::SetBackend(&device);
    }
    // Builds the scene for one side. Only the sign of the panel's hidden x changes with it: 200 on
    // the right, -200 on the left; the anchors stay the same. The pointers set here belong to the
    // scene's objects and are null until a test calls this.
    void Load(bool left = false) {
        std::string json = kScene;
        // Both placeholders stand unquoted in the text, so it is valid JSON only once each has
        // been replaced by a bare literal.
        json.replace(json.find("LEFT"), 4, left ? "true" : "false");
        json.replace(json.find("HIDDEN"), 6, left ? "-200" : "200");
        SceneLoader::LoadSceneFromString(scene, json, "options.json");
        om = scene.Find("OptionManager")->GetComponent<OptionManager>();
        panel = scene.Find("UIRoot/OptionPanel")->GetComponent<RectTransform>();
    }
    Button& ButtonAt(const char* path) { return *scene.Find(path)->GetComponent<Button>(); }
    Image& ImageAt(const char* path) { return *scene.Find(path)->GetComponent<Image>(); }
    AudioSource& Source(const char* name) {
        return *scene.Find(std::string("OptionManager/") + name)->GetComponent<AudioSource>();
    }
    std::vector<int64_t> Vibrations() const {
        std::vector<int64_t> out;
        for (const JavaCall& c : device.Calls())
            if (c.member == "vibrate") out.push_back(std::get<int64_t>(c.args.at(0)));
        return out;
    }
    // Frames of 0.02 s until `seconds` of game time have passed since the call.
    void RunFor(float seconds) {
        // Rounded rather than truncated: a quotient such as 0.1 / 0.02 may land just under 5 in
        // floating point, and truncating would then drop a frame. 0.1 s gives 5 frames, 0.22 s
        // gives 11.
        const int frames = static_cast<int>(std::lround(seconds / 0.02f));
        for (int i = 0; i < frames; ++i)
            scene.RunFrame(0.02f);
    }
    bool HideScheduled() const {
        // Pending delayed calls are looked up by the method's key. The result is also false when
        // no method of this name is registered, so a false answer means something only next to a
        // true one in the same test.
        const MethodInfo* m = om->typeInfo()->FindMethod("HidePanel");
        return m && om->IsInvokingKey(m->key);
    }

    // The order of these members matters. The world takes the store's pointer while it is being
    // built, and destruction runs backwards, so the scene's objects are gone before the world that
    // holds their life slots, and the world before the store.
    std::unique_ptr<PrefsStore> store = PrefsStore::OpenMemory();
    test::TestWorld world{store.get()};
    RecordingJavaBackend device;
    Scene scene;
    OptionManager* om = nullptr;
    RectTransform* panel = nullptr;
};

const std::string& SpritePath(const Image& i) {
    // Static because the function returns a reference, which has to stay valid after the call when
    // the image has no sprite.
    static const std::string none = "(none)";
    return i.sprite ? i.sprite->path : none;
}

// Each row fills the store, loads a new scene and checks what creation shows and writes back, then
// presses sound and haptic in that order. The second press starts from the store the first one
// left, so the expected pulses depend on this order.
TEST_F(OptionTest, SwitchesFollowTheStoredValues) {
    struct Case {
        const char* name;
        std::optional<int32_t> sound, haptic;  // nullopt: missing
        // At creation:
        int32_t storedSound;
        // nullopt means the key must still be absent after loading. With both keys missing,
        // creation writes 1 for both; with only "Haptic" missing, it is left out.
        std::optional<int32_t> storedHaptic;
        bool soundShownOn, muted, hapticShownOn;
        // After a press on the sound switch, then one on the haptic switch:
        int32_t soundAfter;
        bool mutedAfter;
        // Durations passed to vibrate during that press alone. The sound press pulses by the
        // haptic value in the store, the haptic press by the value it has just switched to: from 1
        // it goes to 0 and stays silent, from 0 or 2 it goes to 1 and gives {10}.
        std::vector<int64_t> soundPulse;
        int32_t hapticAfter;
        std::vector<int64_t> hapticPulse;
    };
    const Case cases[] = {
        {"FirstRun", std::nullopt, std::nullopt, 1, 1, true, false, true, 0, true, {10}, 0, {}},
        {"BothOn", 1, 1, 1, 1, true, false, true, 0, true, {10}, 0, {}},
        {"SoundOffHapticOn", 0, 1, 0, 1, false, true, true, 1, false, {10}, 0, {}},
        {"HapticOff", 1, 0, 1, 0, true, false, false, 0, true, {}, 1, {10}},
        // 2 counts as off on both switches, but the pulse fires for anything but 0.
        {"StoredTwos", 2, 2, 2, 2, false, true, false, 1, false, {10}, 1, {10}},
        // A store with "Sound" but no "Haptic" is not repaired: haptics show off and stay silent.
        {"HapticMissing", 1, std::nullopt, 1, std::nullopt, true, false, false, 0, true, {}, 1, {10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this a row would inherit keys from the one before: HapticMissing would find the
        // "Haptic" value that StoredTwos left behind.
        store->Reset();
        if (c.sound) PlayerPrefs::SetInt("Sound", *c.sound);
        if (c.haptic) PlayerPrefs::SetInt("Haptic", *c.haptic);
        // Loaded after the values are written, since the manager reads them at creation. It lives
        // for one row only; the fixture's own scene stays empty in this test.
        Scene fresh;
        std::string json = kScene;
        json.replace(json.find("LEFT"), 4, "false");
        json.replace(json.find("HIDDEN"), 6, "200");
        SceneLoader::LoadSceneFromString(fresh, json, "options.json");
        auto at = [&](const char* p) { return fresh.Find(p); };
        const Image& soundImg = *at("UIRoot/OptionPanel/Sound")->GetComponent<Image>();
        const Image& hapticImg = *at("UIRoot/OptionPanel/Haptic")->GetComponent<Image>();
        const AudioSource& effects = *at("OptionManager/Effects")->GetComponent<AudioSource>();
        const AudioSource& back = *at("OptionManager/Back")->GetComponent<AudioSource>();
        // Each load has to make its own manager the shared instance, even after the previous row's
        // scene took its manager with it.
        EXPECT_EQ(OptionManager::instance.get(), at("OptionManager")->GetComponent<OptionManager>());

        EXPECT_EQ(PlayerPrefs::GetInt("Sound"), c.storedSound);
        EXPECT_EQ(PlayerPrefs::HasKey("Haptic"), c.storedHaptic.has_value());
        // -99 appears nowhere in the table, so as the default it tells a missing key apart from a
        // stored 0.
        EXPECT_EQ(PlayerPrefs::GetInt("Haptic", -99), c.storedHaptic.value_or(-99));
        EXPECT_EQ(SpritePath(soundImg), c.soundShownOn ? "UI/sound_on" : "UI/sound_off");
        EXPECT_EQ(SpritePath(hapticImg), c.hapticShownOn ? "UI/haptic_on" : "UI/haptic_off");
        EXPECT_EQ(effects.mute(), c.muted);
        EXPECT_FALSE(back.mute());

        // A new recorder for each row, installed after loading, so that only the two presses are
        // counted.
        RecordingJavaBackend pulses;
        JavaBridge::SetBackend(&pulses);
        auto vibrations = [&] {
            std::vector<int64_t> out;
            for (const JavaCall& call : pulses.Calls())
                if (call.member == "vibrate") out.push_back(std::get<int64_t>(call.args.at(0)));
            return out;
        };
        at("UIRoot/OptionPanel/Sound")->GetComponent<Button>()->Click();
        EXPECT_EQ(PlayerPrefs::GetInt("Sound"), c.soundAfter);
        EXPECT_EQ(SpritePath(soundImg), c.soundAfter == 1 ? "UI/sound_on" : "UI/sound_off");
        EXPECT_EQ(effects.mute(), c.mutedAfter);
        EXPECT_FALSE(back.mute()) << "the second source is never touched";
        EXPECT_EQ(vibrations(), c.soundPulse);

        // Pulses so far come from the sound press; what follows this index belongs to the haptic
        // press. In StoredTwos the full list is {10, 10}, this is 1, and the slice is {10}.
        const size_t before = vibrations().size();
        at("UIRoot/OptionPanel/Haptic")->GetComponent<Button>()->Click();
        EXPECT_EQ(PlayerPrefs::GetInt("Haptic"), c.hapticAfter);
        EXPECT_EQ(SpritePath(hapticImg), c.hapticAfter == 1 ? "UI/haptic_on" : "UI/haptic_off");
        // Kept in a variable because the lambda builds a new vector on each call, and both
        // iterators below must come from the same one.
        const std::vector<int64_t> all = vibrations();
        EXPECT_EQ(std::vector<int64_t>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()),
                  c.hapticPulse);
        // The row's recorder is destroyed at the end of this pass, so the bridge must be pointed
        // back at the fixture's recorder first.
        JavaBridge::SetBackend(&device);
    }
}

// The restart is a second scene loaded over the same store; the first is still alive, so the
// stored 0 is the link under test.
TEST_F(OptionTest, SoundOffSurvivesARestart) {
    Load();
    ButtonAt("UIRoot/OptionPanel/Sound").Click();
    ASSERT_EQ(PlayerPrefs::GetInt("Sound"), 0);
    Scene again;
    std::string json = kScene;
    json.replace(json.find("LEFT"), 4, "false");
    json.replace(json.find("HIDDEN"), 6, "200");
    SceneLoader::LoadSceneFromString(again, json, "options.json");
    EXPECT_TRUE(again.Find("OptionManager/Effects")->GetComponent<AudioSource>()->mute());
    EXPECT_EQ(SpritePath(*again.Find("UIRoot/OptionPanel/Sound")->GetComponent<Image>()), "UI/sound_off");
}

// The parameter is the side: true for left, false for right.
class OptionSlideTest : public OptionTest, public ::testing::WithParamInterface<bool> {};

TEST_P(OptionSlideTest, OpensClosesByItselfAndCancels) {
    const bool left = GetParam();
    const float hidden = left ? -200.0f : 200.0f;
    Load(left);
    Button& option = ButtonAt("UIRoot/OptionButton");
    EXPECT_EQ(om->PanelX(), hidden);

    option.Click();
    EXPECT_TRUE(HideScheduled());
    RunFor(0.1f);
    // Halfway through the slide with the default easing (out-quad): three quarters of the way.
    EXPECT_NEAR(panel->anchoredPosition.x, hidden * 0.25f, 0.5f);
    // 0.22 s in all, one frame beyond the 0.2 s slide, so rounding in the summed frame times
    // cannot leave it unfinished and the exact comparison holds.
    RunFor(0.12f);
    EXPECT_EQ(panel->anchoredPosition.x, 0.0f);
    // Left alone, it slides away 5 s after it opened.
    RunFor(4.7f);
    // 4.92 s after opening, just short of the automatic close.
    EXPECT_EQ(panel->anchoredPosition.x, 0.0f);
    // Now 5.22 s: the delayed call has fired, so it is no longer pending.
    RunFor(0.3f);
    EXPECT_FALSE(HideScheduled());
    RunFor(0.22f);
    EXPECT_EQ(panel->anchoredPosition.x, hidden);

    // Opened and closed by the button before the 5 s: the automatic close is cancelled.
    option.Click();
    RunFor(1.0f);
    option.Click();
    EXPECT_FALSE(HideScheduled());
    RunFor(0.22f);
    EXPECT_EQ(panel->anchoredPosition.x, hidden);
    // Opened again 3 s later: a fresh 5 s, not what is left of the cancelled one.
    RunFor(3.0f);
    option.Click();
    // The second opening comes 4.22 s after the first. Had the first close survived, it would fire
    // 0.78 s into this wait and the panel would be gone by its end.
    RunFor(4.9f);
    EXPECT_EQ(panel->anchoredPosition.x, 0.0f);
    EXPECT_TRUE(HideScheduled());
    RunFor(0.4f);
    EXPECT_EQ(panel->anchoredPosition.x, hidden);
}

TEST_P(OptionSlideTest, APressMidSlideGoesByWhereThePanelIsNow) {
    const bool left = GetParam();
    const float hidden = left ? -200.0f : 200.0f;
    Load(left);
    Button& option = ButtonAt("UIRoot/OptionButton");
    option.Click();
    RunFor(0.1f);
    // Still partly hidden: the press opens it again, from where it is.
    option.Click();
    RunFor(0.04f);
    // The second slide starts at a quarter of the hidden offset, 50 on the right. Closing, or
    // starting over from 200, would put the panel beyond 50 after two frames, so both bounds are
    // needed.
    const float x = panel->anchoredPosition.x;
    EXPECT_TRUE(left ? (x > hidden * 0.25f && x < 0.0f) : (x < hidden * 0.25f && x > 0.0f)) << x;
    RunFor(0.2f);
    EXPECT_EQ(panel->anchoredPosition.x, 0.0f);
    // Closing mid-way: at 0.1 s of the closing slide the panel is out of place, so a press reopens it.
    option.Click();
    RunFor(0.1f);
    option.Click();
    // Closing had cancelled the automatic close, so the reopening press has to schedule it again.
    EXPECT_TRUE(HideScheduled());
    RunFor(0.22f);
    EXPECT_EQ(panel->anchoredPosition.x, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Sides, OptionSlideTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Left" : "Right"; });

TEST_F(OptionTest, MutedEffectsStillPlaySilentlyAndOverlap) {
    Load();
    AudioSource& effects = Source("Effects");
    // No frame runs between the two calls, and both must count as played: the second clip does not
    // replace the first.
    om->OnClick();
    om->OnCash();
    EXPECT_EQ(effects.record().requested, 2u);
    EXPECT_EQ(effects.record().played, 2u);
    EXPECT_EQ(effects.record().lastPlayed, om->ac_money);

    ButtonAt("UIRoot/OptionPanel/Sound").Click();
    // Clears the last clip along with the counts, so the null check below shows that a muted
    // request leaves it unset.
    effects.ClearRecord();
    om->OnSuccess();
    om->OnFailed();
    EXPECT_EQ(effects.record().requested, 2u);
    EXPECT_EQ(effects.record().played, 0u) << "muted: requested, not heard";
    EXPECT_EQ(effects.record().lastPlayed, nullptr);
    EXPECT_EQ(Source("Back").record().requested, 0u);

    ButtonAt("UIRoot/OptionPanel/Sound").Click();
    om->OnPackage();
    // The record was not cleared after unmuting, so exactly 1 also shows that the requests made
    // while muted are not played late.
    EXPECT_EQ(effects.record().played, 1u);
}

}  // namespace
}  // namespace cattery
