// `cattery shot` renders the main scene off-screen; its pixels must show the floor texture, the player
// and the money counter where the camera and the canvas place them in the same run headless.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include "RunCattery.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/CommandLine.h"
#include "app/Registration.h"
#include "app/Script.h"
#include "platform/app/Engine.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/random/Random.h"
#include "platform/render/Camera.h"
#include "platform/render/ImageIO.h"
#include "platform/resources/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/time/Time.h"
#include "platform/ui/RectTransform.h"

namespace cattery {
std::unique_ptr<ScriptTarget> MakePlayerScriptTarget();  // ShotCommand.cpp

namespace {

namespace fs = std::filesystem;
using cattery::testing::Cattery;
using cattery::testing::RunResult;

// Where things are in the same run, headless: the sim is deterministic, so the shot's frame matches.
struct Layout {
    glm::vec3 player{0.0f};
    std::vector<glm::vec3> floorScreen;  // screen points of bare floor
    glm::vec3 playerScreen{0.0f};
    UiRect money, moneyText;
};

constexpr double kAt = 1.0;

// `at` seconds of frames as the shot runs them; at 0, the one frame of no time that a window's first
// frame is, so that the scene has started.
Layout Simulate(const fs::path& assets, const fs::path& script, fs::path scene = {}, double at = kAt) {
    if (scene.empty()) scene = MainScenePath();
    RegisterAllTypes();
    auto store = PrefsStore::OpenMemory();
    Layout l;
    {
        Engine engine(*store);
        std::vector<fs::path> roots = Resources::SearchPaths();
        if (roots.front() != assets) roots.insert(roots.begin(), assets);
        Resources::SetSearchPaths(roots);
        Random::InitState(1);
        engine.LoadScene(scene);
        ScriptPlayer player(script.empty() ? std::vector<ScriptEvent>{} : LoadScript(script));
        auto target = MakePlayerScriptTarget();
        const float dt = 1.0f / 120.0f;
        for (int f = 0; f < std::lround(at * 120); ++f) {
            player.Deliver(Time::frameTime() + dt, *target);
            engine.RunFrame(dt);
        }
        if (at == 0.0) engine.RunFrame(0.0f);
        Camera* cam = Camera::main(engine.scene());
        SceneObject* p = engine.scene().FindWithTag("Player");
        SceneObject* money = engine.scene().Find("UIRoot/MoneyPanel");
        SceneObject* text = engine.scene().Find("UIRoot/MoneyPanel/MoneyText");
        EXPECT_TRUE(cam && p && money && text) << "the main scene lost its camera, player or money counter";
        if (!cam || !p || !money || !text) return l;
        EXPECT_EQ(cam->pixelWidth, 720);
        EXPECT_EQ(cam->pixelHeight, 1280);
        l.player = p->transform().position();
        l.playerScreen = cam->WorldToScreenPoint(l.player + glm::vec3(0, 1.0f, 0));
        // Bare floor in front of the counter, between the pen and the rug, and near the camera.
        for (glm::vec3 w : {glm::vec3(-1.0f, 0, -2.5f), glm::vec3(0.5f, 0, 4.0f), glm::vec3(-4.0f, 0, 3.5f),
                            glm::vec3(2.0f, 0, -1.5f)})
            l.floorScreen.push_back(cam->WorldToScreenPoint(w));
        l.money = money->GetComponent<RectTransform>()->CanvasRect();
        l.moneyText = text->GetComponent<RectTransform>()->CanvasRect();
    }
    return l;
}

// Screen points have y up from the bottom; image rows run from the top.
const uint8_t* Pixel(const Image8& img, glm::vec2 screen) {
    const int x = std::clamp(int(screen.x), 0, img.width - 1);
    const int y = std::clamp(img.height - 1 - int(screen.y), 0, img.height - 1);
    return img.At(x, y);
}

// The test floor is pure magenta; lit and shaded it stays far from green.
bool Magenta(const uint8_t* p) {
    return p[0] > p[1] + 70 && p[2] > p[1] + 70;
}

class Shot : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("cattery-shot-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "assets" / "GroundTex");
        Image8 magenta{16, 16, {}};
        for (int i = 0; i < 16 * 16; ++i)
            magenta.rgba.insert(magenta.rgba.end(), {255, 0, 255, 255});
        ASSERT_TRUE(WritePng(dir / "assets" / "GroundTex" / "tex0.png", magenta));
    }
    void TearDown() override { fs::remove_all(dir); }

    Image8 Take(const std::string& name, const std::string& extra = {}, double at = kAt) {
        const fs::path out = dir / (name + ".png");
        const RunResult r = Cattery(fmt::format("shot --out {} --assets {} --at {} {}", out.string(),
                                                (dir / "assets").string(), at, extra));
        // No GL here is a broken machine for this game, not a reason to pass.
        EXPECT_EQ(r.status, 0) << r.out;
        Image8 img;
        std::string why;
        EXPECT_TRUE(ReadPng(out, img, &why)) << why << "\n" << r.out;
        return img;
    }

    fs::path dir;
};

void ExpectFloorPlayerAndMoneyCounter(const Image8& img, const Layout& l) {
    ASSERT_EQ(img.width, 720);
    ASSERT_EQ(img.height, 1280);
    for (const glm::vec3& s : l.floorScreen) {
        ASSERT_GT(s.z, 0.0f);
        const uint8_t* p = Pixel(img, s);
        EXPECT_TRUE(Magenta(p)) << "no floor texture at screen (" << s.x << ", " << s.y << "): " << int(p[0])
                                << " " << int(p[1]) << " " << int(p[2]);
    }
    const uint8_t* body = Pixel(img, l.playerScreen);
    EXPECT_FALSE(Magenta(body)) << "the player is not drawn at screen (" << l.playerScreen.x << ", "
                                << l.playerScreen.y << ")";
    // The counter's golden pill fills its rectangle (right of the digits), and the digits are there:
    // white pixels inside the label's rectangle.
    auto golden = [](const uint8_t* p) { return p[0] > 200 && p[1] > 140 && p[1] < 215 && p[2] < 110; };
    const uint8_t* panel = Pixel(img, {l.money.max.x - 30.0f, l.money.center().y});
    EXPECT_TRUE(golden(panel)) << int(panel[0]) << " " << int(panel[1]) << " " << int(panel[2]);
    int light = 0;
    for (float x = l.moneyText.min.x; x < l.moneyText.max.x; x += 1.0f)
        for (float y = l.moneyText.min.y; y < l.moneyText.max.y; y += 1.0f) {
            const uint8_t* t = Pixel(img, {x, y});
            light += t[0] > 240 && t[1] > 240 && t[2] > 240;
        }
    EXPECT_GT(light, 200) << "no money digits in the counter";
    // Just outside the panel the scene shows through.
    EXPECT_FALSE(golden(Pixel(img, {l.money.center().x, l.money.min.y - 8.0f})));
    EXPECT_FALSE(golden(Pixel(img, {l.money.max.x + 8.0f, l.money.center().y})));
}

// The main scene without the first loop's pointer, whose arrows and banner tips would lie over the
// floor and the player in these pictures.
fs::path WithoutPointer(const fs::path& dir) {
    std::ifstream in(MainScenePath());
    nlohmann::json scene = nlohmann::json::parse(in);
    auto& objects = scene["objects"];
    objects.erase(
        std::remove_if(objects.begin(), objects.end(),
                       [](const nlohmann::json& o) { return o.value("name", "") == "GoalPointer"; }),
        objects.end());
    const fs::path out = dir / "nopointer.json";
    std::ofstream(out) << scene.dump(2);
    return out;
}

TEST_F(Shot, FloorTexturePlayerAndMoneyCounterAreWhereTheSceneSaysTheyAre) {
    const fs::path scene = WithoutPointer(dir);
    ExpectFloorPlayerAndMoneyCounter(Take("plain", " --scene " + scene.string()),
                                     Simulate(dir / "assets", {}, scene));
}

// The floor gets its texture and the counter its digits when the scene starts: a shot at time 0 must
// show the started scene, not the objects as the file left them.
TEST_F(Shot, AShotAtTimeZeroShowsTheSceneAfterItsStartUp) {
    const fs::path scene = WithoutPointer(dir);
    ExpectFloorPlayerAndMoneyCounter(Take("start", " --scene " + scene.string(), 0.0),
                                     Simulate(dir / "assets", {}, scene, 0.0));
}

TEST_F(Shot, TheSameRunGivesTheSamePixels) {
    const Image8 a = Take("a"), b = Take("b");
    ASSERT_FALSE(a.rgba.empty());
    EXPECT_TRUE(a.rgba == b.rgba);
}

// The main scene with a walking player (the controller and its body on the player object, unless the
// scene has them already) under a camera that stays put, so the player crosses the picture; without the
// pointer, as above.
fs::path PlayableScene(const fs::path& dir) {
    std::ifstream in(WithoutPointer(dir));
    nlohmann::json scene = nlohmann::json::parse(in);
    for (auto& o : scene["objects"]) {
        if (o.value("tag", "") == "MainCamera") {
            auto& comps = o["components"];
            comps.erase(std::remove_if(comps.begin(), comps.end(),
                                       [](const nlohmann::json& c) { return c["type"] == "CameraFollow"; }),
                        comps.end());
        }
        if (o.value("tag", "") != "Player") continue;
        auto& comps = o["components"];
        auto controller = std::find_if(comps.begin(), comps.end(), [](const nlohmann::json& c) {
            return c["type"] == "PlayerController";
        });
        if (controller != comps.end()) {
            // Slow enough to stay in the picture for the scripted second.
            (*controller)["speed"] = 2.0;
            continue;
        }
        // No gravity: the floor here may have no collider yet.
        comps.push_back({{"type", "RigidBody"},
                         {"useGravity", false},
                         {"freezeRotationX", true},
                         {"freezeRotationY", true},
                         {"freezeRotationZ", true}});
        comps.push_back(
            {{"type", "CapsuleCollider"}, {"radius", 0.4}, {"height", 2.0}, {"center", {0, 1, 0}}});
        comps.push_back({{"type", "Animator"}});
        comps.push_back({{"type", "PlayerController"}, {"speed", 2.0}});
    }
    const fs::path out = dir / "playable.json";
    std::ofstream(out) << scene.dump(2);
    return out;
}

TEST_F(Shot, AScriptedStickMovesThePlayersPixels) {
    std::ofstream(dir / "right.jsonl") << "{\"at\": 0.2, \"stick\": [1, 0]}\n";
    const fs::path scene = PlayableScene(dir);
    const std::string sceneArg = " --scene " + scene.string();
    const Image8 still = Take("still", sceneArg);
    const Image8 moved = Take("moved", sceneArg + " --script " + (dir / "right.jsonl").string());
    const Layout a = Simulate(dir / "assets", {}, scene);
    const Layout b = Simulate(dir / "assets", dir / "right.jsonl", scene);
    ASSERT_GT(b.player.x - a.player.x, 1.0f) << "the stick to the right did not move the player right";
    EXPECT_NEAR(b.player.z, a.player.z, 0.05f);
    EXPECT_GT(b.playerScreen.x, a.playerScreen.x + 40.0f);
    ASSERT_LT(b.playerScreen.x, 700.0f) << "the player walked out of the picture";
    // Where the player stood is bare floor now, and where the scene put it the picture changed.
    EXPECT_FALSE(Magenta(Pixel(still, a.playerScreen)));
    EXPECT_TRUE(Magenta(Pixel(moved, a.playerScreen)));
    const uint8_t* before = Pixel(still, b.playerScreen);
    const uint8_t* after = Pixel(moved, b.playerScreen);
    EXPECT_GT(
        std::abs(before[0] - after[0]) + std::abs(before[1] - after[1]) + std::abs(before[2] - after[2]), 60)
        << "nothing new at the player's new place";
    EXPECT_FALSE(Magenta(after));
}

// A shot of a saved game, seen from where --camera puts the camera: straight down on a spot of the first
// breeding room that is bare floor until the room is paid. The save is only read.
TEST_F(Shot, ASavedShopSeenFromTheCameraPoseAskedFor) {
    const fs::path save = dir / "save.db";
    {
        auto store = PrefsStore::Open(save);
        store->SetString("currBuildValue_room1", "100");
        ASSERT_TRUE(store->Flush());
    }
    auto dump = [&] { return PrefsStore::OpenReadOnly(save)->DumpJson(); };
    const std::string before = dump();
    // Without the pointer, whose first tip would lie on the banner in the middle of the fresh picture.
    const std::string above = " --scene " + WithoutPointer(dir).string() + " --camera -4.5,12,1.5,90,0";
    const Image8 fresh = Take("fresh", above);
    const Image8 saved = Take("saved", " --save " + save.string() + above);
    ASSERT_FALSE(fresh.rgba.empty() || saved.rgba.empty());
    const glm::vec2 centre(fresh.width / 2.0f, fresh.height / 2.0f);
    EXPECT_TRUE(Magenta(Pixel(fresh, centre))) << "bare floor below the camera";
    EXPECT_FALSE(Magenta(Pixel(saved, centre))) << "the paid room stands there";
    EXPECT_EQ(dump(), before) << "the shot wrote to the save";
}

TEST(ShotCommand, WrongArgumentsAndUnreadableScriptsFailWithAMessage) {
    struct Case {
        const char* args;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"shot", 2, "--out"},
        {"shot --out x.png --size 100", 2, "WxH"},
        {"shot --out x.png --size 4x4", 2, "16 to 8192"},
        {"shot --out x.png --dump d.json", 2, "belong to sim"},
        {"shot --out x.png --frames 10", 2, "belong to sim"},
        {"shot --out x.png --report-fps", 2, "--report-fps belongs to play"},
        {"shot --out x.png --save s.db --memory", 2, "not both"},
        {"sim --size 100x100", 2, "belong to shot"},
        {"shot --out x.png --camera 1,2,3", 2, "X,Y,Z,PITCH,YAW"},
        {"shot --out x.png --camera 1,2,3,4,5,6", 2, "--camera needs a number"},
        {"sim --camera 0,10,0,90,0", 2, "belong to shot"},
        {"shot --out /tmp/cattery-never.png --script /nonexistent/script.jsonl", 1, "cannot read the script"},
    };
    for (const Case& c : cases) {
        const RunResult r = Cattery(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
    }
}

}  // namespace
}  // namespace cattery
