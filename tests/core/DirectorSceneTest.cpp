// The director's object as the main scene lays it out, loaded from scene data: field names, references,
// the reveal's late order, and the two start-up waves.
#include <gtest/gtest.h>

#include <memory>

#include "GameTestSupport.h"
#include "app/Registration.h"
#include "platform/core/Log.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/SceneLoader.h"
#include "platform/ui/Button.h"

namespace cattery {
namespace {

using test::GameTest;

// Each "ref" is a path of object names from a top-level object down. The GameManager entry points
// into Shop and UIRoot, which stand later in the list, so a reference can only be resolved once
// those objects exist. Keys, type names and the onClick method are matched as text, so renaming
// one in the code breaks the load. The Reveal children and TipBanner start inactive, so finding
// one active later proves that code switched it on. The null part55 is a slot the load has to
// accept as empty.
constexpr const char* kScene = R"({
  "name": "director",
  "objects": [
    { "name": "GameManager",
      "components": [
        { "type": "GameManager", "购买速度": 1.5, "付款数量": 6,
          "infoParent": { "ref": "UIRoot/InfoParent" },
          "顾客离开位置": { "ref": "Shop/CustomerExit" },
          "meshGround": [ { "ref": "Shop/Floor" } ] },
        { "type": "SaveManager",
          "moneyText": { "ref": "UIRoot/MoneyPanel/MoneyText" },
          "efxx": { "ref": "UIRoot/MoneyPanel/efxx" } },
        { "type": "UnlockRoomManager",
          "part0": { "ref": "Shop/Reveal/Room1" }, "part1": { "ref": "Shop/Reveal/Room3" },
          "part2": { "ref": "Shop/Reveal/Room5" },
          "part00": { "ref": "Shop/Reveal/Bed1" }, "part11": { "ref": "Shop/Reveal/Bed2" },
          "part22": { "ref": "Shop/Reveal/Bed3" }, "part33": { "ref": "Shop/Reveal/Bed4" },
          "part44": { "ref": "Shop/Reveal/Bed5" }, "part55": null }
      ] },
    { "name": "Tip",
      "components": [ { "type": "Tip", "text": { "ref": "UIRoot/TipBanner/Label" },
                        "tipobj": { "ref": "UIRoot/TipBanner" } } ] },
    { "name": "Shop",
      "children": [
        { "name": "Floor", "scale": [30, 0.2, 30], "components": [ { "type": "MeshRenderer" } ] },
        { "name": "CustomerExit", "position": [0, 0, -12] },
        { "name": "Reveal",
          "children": [
            { "name": "Room1", "active": false }, { "name": "Room3", "active": false },
            { "name": "Room5", "active": false }, { "name": "Bed1", "active": false },
            { "name": "Bed2", "active": false }, { "name": "Bed3", "active": false },
            { "name": "Bed4", "active": false }, { "name": "Bed5", "active": false } ] } ] },
    { "name": "UIRoot", "tag": "UIRoot2",
      "components": [ { "type": "Canvas", "size": [1080, 1920] }, { "type": "RectTransform" } ],
      "children": [
        { "name": "InfoParent", "components": [ { "type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
                                                  "sizeDelta": [0, 0] } ] },
        { "name": "MoneyPanel",
          "components": [ { "type": "RectTransform", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1],
                            "pivot": [0.5, 1], "anchoredPosition": [0, -40], "sizeDelta": [360, 96] },
                          { "type": "Image", "color": [0, 0, 0, 0.5] } ],
          "children": [
            { "name": "MoneyText",
              "components": [ { "type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
                                "sizeDelta": [-24, 0] },
                              { "type": "Text", "fontSize": 48, "color": [1, 1, 1, 1] } ] },
            { "name": "efxx", "active": false } ] },
        { "name": "TipBanner", "active": false,
          "components": [ { "type": "RectTransform", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5],
                            "sizeDelta": [900, 120] } ],
          "children": [ { "name": "Label",
                          "components": [ { "type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
                                            "sizeDelta": [0, 0] },
                                          { "type": "Text", "fontSize": 40 } ] } ] },
        { "name": "AddMoney",
          "components": [ { "type": "Button",
                            "onClick": [ { "ref": "GameManager", "component": "SaveManager",
                                           "method": "UpdateMoneyText" } ] } ] } ] }
  ]
})";

using DirectorSceneTest = GameTest;

TEST_F(DirectorSceneTest, LoadsFromSceneDataAndStartsInTwoWaves) {
    // Comes before the load because the scene data names its component types as text.
    RegisterAllTypes();
    auto tex0 = std::make_shared<Texture>(4, 4);
    Resources::Add<Texture>("GroundTex/tex0", tex0);
    // un1 is the marker of the room flags, so it has to be present even though it is 0. Without
    // it, creation would take this for a first run and write un0 back to 0, and Room1 would stay
    // hidden.
    PlayerPrefs::SetInt("un0", 1);
    PlayerPrefs::SetInt("un1", 0);

    // The first wave runs inside this call. The stored flags must therefore be in place before it,
    // and the checks down to the next frame see creation alone.
    SceneLoader::LoadSceneFromString(*scene, kScene, "director.json");

    GameManager* game = GameManager::instance.get();
    ASSERT_NE(game, nullptr);
    ASSERT_NE(SaveManager::instance.get(), nullptr);
    ASSERT_NE(Tip::instance.get(), nullptr);
    EXPECT_EQ(game->购买速度, 1.5f);
    EXPECT_EQ(game->付款数量, 6);
    EXPECT_EQ(game->顾客离开位置.get(), scene->Find("Shop/CustomerExit"));
    // The scene data gives no execution order and the test sets none, so a match shows that
    // loading by type name supplies it. StageDirector in the test support has to set it by hand.
    EXPECT_EQ(game->unlockRoomManager->executionOrder(), UnlockRoomManager::kExecutionOrder);
    EXPECT_EQ(Time::targetFrameRate(), 120);
    EXPECT_TRUE(scene->Find("Shop/Reveal/Room1")->activeSelf()) << "restored at creation";
    // un0 is 1 and shows Room1, while un1 is 0 and leaves Room3 hidden.
    EXPECT_FALSE(scene->Find("Shop/Reveal/Room3")->activeSelf());

    auto* floor = scene->Find("Shop/Floor")->GetComponent<MeshRenderer>();
    auto* money = scene->Find("UIRoot/MoneyPanel/MoneyText")->GetComponent<Text>();
    // No frame has run yet, so the floor has no material of its own and the counter is still
    // blank. Work moved from the second wave into creation would fail here.
    EXPECT_EQ(floor->instanceMaterial(), nullptr);
    EXPECT_EQ(money->text, "");

    Frame();
    // drawnMaterial gives the renderer's own material once it has one. Comparing the texture
    // pointers proves that the registered texture itself is used, not an equal one.
    EXPECT_EQ(floor->drawnMaterial()->mainTexture, tex0);
    // Neither "Level" nor "Money" was stored, so the first run wrote 200 and the second wave
    // displayed it.
    EXPECT_EQ(money->text, "200");

    // Money is stored as text. Writing it does not touch the label, so the new amount can only
    // arrive through the button's binding to UpdateMoneyText: 1500 is shown as 1500 / 1000 = 1.5
    // with a K.
    PlayerPrefs::SetString("Money", "1500");
    scene->Find("UIRoot/AddMoney")->GetComponent<Button>()->Click();
    EXPECT_EQ(money->text, "1.5K");

    // Both effects are checked without a frame in between, so ShowTip has to switch the banner on
    // and set its label before it returns.
    Tip::instance->ShowTip("未知基因组合：201");
    EXPECT_TRUE(scene->Find("UIRoot/TipBanner")->activeSelf());
    EXPECT_EQ(scene->Find("UIRoot/TipBanner/Label")->GetComponent<Text>()->text, "未知基因组合：201");
}

}  // namespace
}  // namespace cattery
