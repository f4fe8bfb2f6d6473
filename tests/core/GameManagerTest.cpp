// The director's creation and start-up: frame-rate target, the first-run groups of the director's
// object and their markers, the floor texture, and the portrait camera clear.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "GameTestSupport.h"
#include "genetics/RenderCam.h"
#include "platform/core/Log.h"
#include "platform/image/Texture.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/TypeRegistry.h"

namespace cattery {
namespace {

using test::Director;
using test::GameTest;

using GameManagerTest = GameTest;

TEST_F(GameManagerTest, CreationSetsTheInstanceFrameRateAndItsRevealComponent) {
    Director d = MakeDirector();
    EXPECT_EQ(GameManager::instance.get(), d.game);
    EXPECT_EQ(Time::targetFrameRate(), 120);
    // StageDirector never assigns this field, so creation has to find the component on the
    // director's own object.
    EXPECT_EQ(d.game->unlockRoomManager.get(), d.reveal);
    // These are the defaults of the class, seen because no scene data sets them. The scene test
    // gives 1.5 and 6 instead, so that a loaded value cannot be mistaken for a default.
    EXPECT_EQ(d.game->购买速度, 1.0f);
    EXPECT_EQ(d.game->付款数量, 5);
}

TEST_F(GameManagerTest, WithoutRevealComponentCreationSaysSoAndUnlocksStillCount) {
    // Has to exist before the component is added: this object is not staged, so creation runs
    // during AddComponent and the error is logged there.
    LogCapture log;
    GameManager* game = scene->CreateObject("Lonely")->AddComponent<GameManager>();
    EXPECT_TRUE(log.Contains("no UnlockRoomManager", LogLevel::Error)) << log.All();
    // Creation has just written the flags as 0, so the first call of each kind turns on the first
    // flag of its group, un0 for rooms and uns0 for beds. Neither call may depend on the absent
    // reveal component.
    game->AddUnlockNum();
    game->AddUnlockNum2();
    EXPECT_EQ(PlayerPrefs::GetInt("un0"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("uns0"), 1);
}

using Value = std::variant<int32_t, std::string>;
// An absent value makes sense only in an `after` list. Entries in a `before` list must hold a
// value, because the loop that stores them dereferences it unchecked.
struct Pref {
    std::string key;
    std::optional<Value> value;  // nullopt: the key must be absent
};

// `after` names just the keys a case is about. Other keys may well be written too, since each case
// leaves the markers of other groups missing.
struct FirstRunCase {
    const char* name;
    std::vector<Pref> before;
    std::vector<Pref> after;
};

// Looks in the store itself rather than through PlayerPrefs getters, so a missing key is told
// apart from a stored 0 or an empty text. A float becomes a text that no case expects, so a key
// saved with the wrong type fails.
std::optional<Value> Read(const PrefsStore& s, const std::string& key) {
    const PrefValue* v = s.Find(key);
    if (!v) return std::nullopt;
    if (v->kind == PrefKind::Int) return Value(v->intValue);
    if (v->kind == PrefKind::Text) return Value(v->text);
    return Value(std::string("<float>"));
}

// Puts the type into the text, so int 1 and text "1" compare as different and a failure prints
// what was stored in readable form.
std::string Show(const std::optional<Value>& v) {
    if (!v) return "absent";
    if (auto* i = std::get_if<int32_t>(&*v)) return "int " + std::to_string(*i);
    return "text \"" + std::get<std::string>(*v) + "\"";
}

// Each group is written only when its own marker is missing: "Level" (money), "groundtex", "un1" (room
// flags) and "uns1" (bed flags). Other keys of a group never stand in for its marker.
TEST_F(GameManagerTest, FirstRunGroupsFollowTheirMarkersOnly) {
    // The full first-run result of the four groups: 2 money keys, 1 floor key, 3 room flags and 5
    // bed flags. Money is text while the rest are ints, and the comparison is strict about that.
    const std::vector<Pref> fresh = {
        {"Level", 1}, {"Money", "200"}, {"groundtex", 0}, {"un0", 0},  {"un1", 0},  {"un2", 0},
        {"uns0", 0},  {"uns1", 0},      {"uns2", 0},      {"uns3", 0}, {"uns4", 0},
    };
    // The cases come in pairs, one with the marker and one with only its companions. With un1
    // alone, un0 and un2 stay absent; with un0 and un2 at 1 but no un1, all three become 0. Level
    // 3 stays 3 and brings no money, so a marker counts by being present, whatever its value.
    const FirstRunCase cases[] = {
        {"fresh store", {}, fresh},
        {"un1 alone keeps the room flags",
         {{"un1", 0}},
         {{"un0", std::nullopt}, {"un1", 0}, {"un2", std::nullopt}}},
        {"un0 without un1 is rewritten", {{"un0", 1}, {"un2", 1}}, {{"un0", 0}, {"un1", 0}, {"un2", 0}}},
        {"uns1 alone keeps the bed flags",
         {{"uns1", 1}},
         {{"uns0", std::nullopt}, {"uns1", 1}, {"uns2", std::nullopt}, {"uns4", std::nullopt}}},
        {"uns0 without uns1 is rewritten", {{"uns0", 1}, {"uns4", 1}}, {{"uns0", 0}, {"uns4", 0}}},
        {"Level keeps the money", {{"Level", 1}, {"Money", "5000"}}, {{"Level", 1}, {"Money", "5000"}}},
        {"Level alone writes no money", {{"Level", 3}}, {{"Level", 3}, {"Money", std::nullopt}}},
        {"money without Level is reset", {{"Money", "5000"}}, {{"Level", 1}, {"Money", "200"}}},
        {"groundtex is kept", {{"groundtex", 9}}, {{"groundtex", 9}}},
    };
    for (const FirstRunCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives the case an empty store. Markers left by the case before would otherwise hold back
        // the writes under test.
        Restart();
        for (const Pref& p : c.before) {
            if (auto* i = std::get_if<int32_t>(&*p.value))
                PlayerPrefs::SetInt(p.key, *i);
            else
                PlayerPrefs::SetString(p.key, std::get<std::string>(*p.value));
        }
        // Creates the director without running a frame, so everything compared below was written
        // by the first wave.
        MakeDirector();
        for (const Pref& p : c.after)
            EXPECT_EQ(Show(Read(*store, p.key)), Show(p.value)) << p.key;
    }
}

// Creation writes; the floor and the counter wait for the frame before the first update.
TEST_F(GameManagerTest, StartUpRunsInTwoWaves) {
    auto tex0 = std::make_shared<Texture>(4, 4);
    Resources::Add<Texture>("GroundTex/tex0", tex0);
    // Staged rather than made live at once, so that meshGround can be filled in before creation,
    // as a loaded scene would have it.
    Director d = StageDirector();
    MeshRenderer* floor = Stage("Floor")->AddComponent<MeshRenderer>();
    d.game->meshGround = {floor};
    GoLive();

    // One key from each of three groups is enough here; the full contents are covered by the
    // first-run cases.
    EXPECT_TRUE(PlayerPrefs::HasKey("groundtex"));
    EXPECT_TRUE(PlayerPrefs::HasKey("Money"));
    EXPECT_TRUE(PlayerPrefs::HasKey("uns4"));
    EXPECT_EQ(floor->instanceMaterial(), nullptr);
    EXPECT_EQ(d.moneyText->text, "");

    Frame();
    ASSERT_NE(floor->instanceMaterial(), nullptr);
    EXPECT_EQ(floor->instanceMaterial()->mainTexture, tex0);
    EXPECT_EQ(d.moneyText->text, "200");
}

struct FloorCase {
    const char* name;
    std::optional<int32_t> stored;
    bool applied;
    const char* texture;  // when applied
};

TEST_F(GameManagerTest, FloorTextureFollowsTheStoredIndex) {
    const FloorCase cases[] = {
        {"first run", std::nullopt, true, "GroundTex/tex0"},
        {"stored 9", 9, true, "GroundTex/tex9"},
        {"missing texture", 5, false, nullptr},
    };
    for (const FloorCase& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        // Only indices 0 and 9 get a texture, which is what makes a stored 5 fail.
        Resources::Add<Texture>("GroundTex/tex0", std::make_shared<Texture>(8, 8));
        Resources::Add<Texture>("GroundTex/tex9", std::make_shared<Texture>(9, 9));
        // With nothing stored, creation writes index 0 itself, so the first case ends at tex0.
        if (c.stored) PlayerPrefs::SetInt("groundtex", *c.stored);

        // Both renderers share this one material. Its texture is remembered separately so that a
        // change made to the material in place would show up below.
        auto authored = std::make_shared<Material>();
        authored->mainTexture = std::make_shared<Texture>(1, 1);
        const auto authoredTexture = authored->mainTexture;

        Director d = StageDirector();
        MeshRenderer* a = Stage("FloorA")->AddComponent<MeshRenderer>();
        MeshRenderer* b = Stage("FloorB")->AddComponent<MeshRenderer>();
        a->sharedMaterial = authored;
        b->sharedMaterial = authored;
        d.game->meshGround = {a, nullptr, b};  // an empty slot is skipped
        GoLive();
        // Starts after creation, so the count covers only the frame in which the floor texture is
        // applied.
        LogCapture log;
        Frame();

        // The game saves only indices it has a texture for: another is the save's fault, and said.
        EXPECT_EQ(log.Count(LogLevel::Error), c.applied ? 0u : 1u) << log.All();
        if (!c.applied) {
            EXPECT_TRUE(log.Contains("\"groundtex\" holds 5", LogLevel::Error)) << log.All();
        }
        EXPECT_EQ(authored->mainTexture, authoredTexture) << "the authored material is shared: never changed";
        for (MeshRenderer* r : {a, b}) {
            // On failure no own material may be made, and each renderer goes on drawing the
            // authored one.
            if (!c.applied) {
                EXPECT_EQ(r->instanceMaterial(), nullptr);
                EXPECT_EQ(r->drawnMaterial()->mainTexture, authoredTexture);
                continue;
            }
            ASSERT_NE(r->instanceMaterial(), nullptr);
            ASSERT_NE(r->instanceMaterial()->mainTexture, nullptr);
            // The stored index becomes part of the resource path, so 9 must lead to
            // "GroundTex/tex9". Both renderers are checked, which shows that the empty slot
            // between them does not end the loop.
            EXPECT_EQ(r->instanceMaterial()->mainTexture->path, c.texture);
        }
    }
}

TEST_F(GameManagerTest, ClearCamDestroysThePortraitCellCameras) {
    Director d = MakeDirector();
    d.game->ClearCam();  // unset: nothing to do

    RenderCam* cams = scene->CreateObject("RenderCam")->AddComponent<RenderCam>();
    // Held as a Ref because it turns false once the object is destroyed, where a raw pointer would
    // dangle.
    const Ref<SceneObject> cell = scene->CreateObject("Cell");
    cams->rendercamList.push_back(cell);
    d.game->renderCam = cams;
    d.game->ClearCam();
    // The checks wait for a frame, so ClearCam need not have destroyed the camera by the time it
    // returns.
    Frame();
    EXPECT_TRUE(cams->rendercamList.empty());
    EXPECT_FALSE(cell) << "the cell camera is destroyed";
}

}  // namespace
}  // namespace cattery
