// Keyboard shortcuts on the options panel and a staff button that may be missing: O toggles the panel,
// H taps the staff button when the scene has one, Esc closes whichever panel is open and is left to the
// window (pause) when none is. A key's tap is a click: it plays the click sound.
#include <gtest/gtest.h>

#include <string>

#include "app/Registration.h"
#include "platform/input/InputRouter.h"
#include "platform/input/KeyShortcut.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneLoader.h"
#include "platform/ui/CanvasPointer.h"
#include "platform/ui/Text.h"
#include "settings/OptionManager.h"
#include "support/TestWorld.h"

namespace cattery {
namespace {

std::string Scene(bool withStaff) {
    const std::string staff = R"(,
      { "name": "StaffButton", "components": [ { "type": "RectTransform", "sizeDelta": [116, 116] },
          { "type": "Image" }, { "type": "Button" } ] },
      { "name": "StaffPanel", "active": false, "components": [ { "type": "RectTransform" } ],
        "children": [ { "name": "Close", "components": [ { "type": "RectTransform" }, { "type": "Image" },
            { "type": "Button" } ] } ] })";
    return std::string(R"({ "objects": [
  { "name": "UIRoot", "components": [ { "type": "Canvas", "size": [720, 1280] }, { "type": "RectTransform" } ],
    "children": [
      { "name": "OptionButton", "components": [
          { "type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
            "sizeDelta": [116, 116], "screenEdges": true },
          { "type": "Image" },
          { "type": "Button", "onClick": [ { "ref": "OptionManager", "component": "OptionManager",
                                             "method": "OnClickOption" } ] } ] },
      { "name": "OptionPanel", "components": [
          { "type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
            "anchoredPosition": [200, -160], "sizeDelta": [148, 290], "screenEdges": true },
          { "type": "Image" } ] })") +
           (withStaff ? staff : "") + R"( ] },
  { "name": "OptionManager", "components": [
      { "type": "OptionManager", "popDownPanel": { "ref": "UIRoot/OptionPanel" },
        "as_other": { "ref": "OptionManager/Effects" }, "ac_click": { "resource": "Audio/click" },
        "Img_sound": { "ref": "UIRoot/OptionPanel" }, "Img_haptic": { "ref": "UIRoot/OptionPanel" },
        "sp_sound": [ { "resource": "UI/sound_on" }, { "resource": "UI/sound_off" } ],
        "sp_haptic": [ { "resource": "UI/haptic_on" }, { "resource": "UI/haptic_off" } ] },
      { "type": "SceneEventListener", "event": "ButtonClick",
        "onRaised": [ { "ref": "OptionManager", "component": "OptionManager", "method": "OnClick" } ] },
      { "type": "KeyShortcut", "key": "O", "button": "UIRoot/OptionButton" },
      { "type": "KeyShortcut", "key": "H", "button": "UIRoot/StaffButton" },
      { "type": "KeyShortcut", "key": "Escape", "button": "UIRoot/StaffPanel/Close", "showCap": false },
      { "type": "KeyShortcut", "key": "Escape", "button": "UIRoot/OptionButton",
        "whenShown": "UIRoot/OptionPanel", "showCap": false } ],
    "children": [ { "name": "Effects", "components": [ { "type": "AudioSource" } ] } ] } ] })";
}

class OptionKeys : public ::testing::Test {
protected:
    void Load(bool withStaff) {
        RegisterAllTypes();
        SceneLoader::LoadSceneFromString(scene, Scene(withStaff), "keys.json");
        scene.RunFrame(0.02f);  // Start: the key caps
        om = OptionManager::instance.get();
        om->as_other->ClearRecord();
    }
    void Settle() {
        for (int i = 0; i < 15; ++i)
            scene.RunFrame(0.02f);
    }
    uint64_t Clicks() const { return om->as_other->record().requested; }
    std::string CapOn(const char* button) const {
        const SceneObject* key = scene.Find(std::string(button) + "/KeyCap/Key");
        return key ? key->GetComponent<Text>()->text : "(no cap)";
    }

    std::unique_ptr<PrefsStore> store = PrefsStore::OpenMemory();
    test::TestWorld world{store.get()};
    cattery::Scene scene;
    OptionManager* om = nullptr;
};

TEST_F(OptionKeys, OTogglesThePanelAndEscClosesItOnlyWhileOpen) {
    Load(false);
    EXPECT_EQ(CapOn("UIRoot/OptionButton"), "O");
    EXPECT_FALSE(KeyShortcut::Press(scene, "Escape")) << "nothing open: Esc is the window's";
    EXPECT_EQ(om->PanelX(), 200.0f);

    EXPECT_TRUE(KeyShortcut::Press(scene, "o"));
    EXPECT_EQ(Clicks(), 1u) << "a shortcut's tap is a click, with its sound";
    // Sliding in: not wholly on screen yet, so Esc does not act on it.
    scene.RunFrame(0.02f);
    EXPECT_FALSE(KeyShortcut::Press(scene, "Escape"));
    Settle();
    EXPECT_EQ(om->PanelX(), 0.0f);

    EXPECT_TRUE(KeyShortcut::Press(scene, "Escape"));
    Settle();
    EXPECT_EQ(om->PanelX(), 200.0f);
    EXPECT_EQ(Clicks(), 2u);
    EXPECT_FALSE(KeyShortcut::Press(scene, "Escape"));

    EXPECT_TRUE(KeyShortcut::Press(scene, "O"));
    Settle();
    EXPECT_TRUE(KeyShortcut::Press(scene, "O"));
    Settle();
    EXPECT_EQ(om->PanelX(), 200.0f) << "O closes what O opened";
}

TEST_F(OptionKeys, HDoesNothingWithoutAStaffButton) {
    Load(false);
    EXPECT_FALSE(KeyShortcut::Press(scene, "H"));
    EXPECT_EQ(Clicks(), 0u);
    EXPECT_FALSE(KeyShortcut::Press(scene, "Q")) << "an unbound key";
    EXPECT_FALSE(KeyShortcut::Press(scene, ""));
}

TEST_F(OptionKeys, HTapsTheStaffButtonAndEscClosesTheStaffPanelFirst) {
    Load(true);
    EXPECT_EQ(CapOn("UIRoot/StaffButton"), "H");
    EXPECT_EQ(CapOn("UIRoot/StaffPanel/Close"), "(no cap)");
    EXPECT_TRUE(KeyShortcut::Press(scene, "H"));
    EXPECT_EQ(Clicks(), 1u);
    // The staff panel hidden: its close button cannot be tapped, so Esc has nothing to do.
    EXPECT_FALSE(KeyShortcut::Press(scene, "Escape"));

    scene.Find("UIRoot/StaffPanel")->SetActive(true);
    KeyShortcut::Press(scene, "O");
    Settle();
    ASSERT_EQ(om->PanelX(), 0.0f);
    om->as_other->ClearRecord();
    // Both open: one press, one panel; the staff panel's close comes first in the scene's order.
    EXPECT_TRUE(KeyShortcut::Press(scene, "Escape"));
    EXPECT_EQ(Clicks(), 1u);
    Settle();
    EXPECT_EQ(om->PanelX(), 0.0f);
}

// The gear and the switches take the mouse and fingers alike, in a landscape window where both sit at
// the window's right edge, beside the portrait canvas.
TEST_F(OptionKeys, MouseAndFingerTapsReachTheButtonsAtTheWindowsEdge) {
    Load(false);
    const glm::vec2 window(1920, 1080);
    InputRouter router;
    router.SetWindowSize(int(window.x), int(window.y));
    CanvasPointer pointer(scene);
    router.SetInterfacePointer(&pointer);
    // 40 pixels in from the window's top right corner: the gear (116 units at 1080 / 1280 a unit).
    const glm::vec2 gear(window.x - 60, 60);
    auto mouse = [](uint32_t type, glm::vec2 p) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = int(p.x);
        e.button.y = int(p.y);
        return e;
    };
    auto finger = [&](uint32_t type, glm::vec2 p) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = 3;
        e.tfinger.x = p.x / window.x;
        e.tfinger.y = p.y / window.y;
        return e;
    };
    EXPECT_TRUE(router.HandleEvent(mouse(SDL_MOUSEBUTTONDOWN, gear)));
    EXPECT_TRUE(router.HandleEvent(mouse(SDL_MOUSEBUTTONUP, gear)));
    Settle();
    EXPECT_EQ(om->PanelX(), 0.0f);
    EXPECT_TRUE(router.HandleEvent(finger(SDL_FINGERDOWN, gear)));
    EXPECT_TRUE(router.HandleEvent(finger(SDL_FINGERUP, gear)));
    Settle();
    EXPECT_EQ(om->PanelX(), 200.0f);
    EXPECT_EQ(Clicks(), 2u);
    router.SetInterfacePointer(nullptr);
}

}  // namespace
}  // namespace cattery
