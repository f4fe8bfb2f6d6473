// Two headless games in one process, one after the other and side by side on two threads, end exactly as
// each does alone in a process of its own: each engine's world keeps its clock, life table, store,
// resources, random state and device to itself.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "RunCattery.h"
#include "app/CommandLine.h"
#include "app/Commands.h"
#include "app/PlayerInput.h"
#include "app/Registration.h"
#include "app/Script.h"
#include "platform/app/Engine.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/random/Random.h"
#include "platform/scene/SceneObject.h"
#include "platform/time/Time.h"
#include "player/PlayerController.h"

namespace cattery {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kFrames = 480;
constexpr uint64_t kSeed1 = 7;
constexpr uint64_t kSeed2 = 20240611;

// Out of the door, along the counter and back: the pose and the saved pose move.
constexpr const char* kWalk = R"({"at": 0.25, "stick": [0.6, 0.8]}
{"at": 1.25, "stick": [-1, 0]}
{"at": 2.0, "release": true}
{"at": 2.5, "stick": [0, -1]}
{"at": 3.25, "release": true}
)";

struct Outcome {
    std::string dump;   // as `cattery sim --dump` writes it
    std::string poses;  // every object's path and world placement: the kittens wander by the seed
    glm::vec3 player{0.0f};
    std::string error;
};

void AppendPoses(const SceneObject& o, std::string& out) {
    const glm::vec3 p = o.transform().position();
    const glm::vec3 e = o.transform().eulerAngles();
    char line[256];
    std::snprintf(line, sizeof line, " %.9g %.9g %.9g  %.9g %.9g %.9g %d\n", p.x, p.y, p.z, e.x, e.y, e.z,
                  o.activeSelf() ? 1 : 0);
    out += o.Path() + line;
    for (const Transform* c : o.transform().children())
        AppendPoses(c->sceneObject(), out);
}

// What RunSim does for `sim --memory --seed S --frames N --script FILE --dump`, kept in reach.
Outcome Play(uint64_t seed, const fs::path& script) {
    Outcome out;
    try {
        RegisterAllTypes();
        auto store = PrefsStore::OpenMemory();
        std::optional<SceneDump> scene;
        {
            Engine engine(*store);
            Random::InitState(seed);
            engine.LoadScene(MainScenePath());
            ScriptPlayer events(LoadScript(script));
            PlayerInputFor<PlayerController> player;
            const float dt = static_cast<float>(1.0 / 120.0);
            for (int64_t f = 0; f < kFrames; ++f) {
                events.Deliver(Time::frameTime() + dt, player);
                engine.RunFrame(dt);
            }
            if (PlayerController::instance) out.player = PlayerController::instance->transform().position();
            scene = DumpScene(engine.scene(), *store);
            for (const SceneObject* r : engine.scene().roots())
                AppendPoses(*r, out.poses);
        }
        if (!store->Flush()) out.error = "the store did not flush";
        out.dump = DumpState(*store, &*scene);
    } catch (const std::exception& e) {
        out.error = e.what();
    }
    return out;
}

class TwoGames : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("cattery-two-games-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        script = dir / "walk.jsonl";
        std::ofstream(script) << kWalk;
    }
    void TearDown() override { fs::remove_all(dir); }

    // The dump of the same run in a process of its own.
    std::string Alone(uint64_t seed) {
        const fs::path dump = dir / ("alone-" + std::to_string(seed) + ".json");
        const testing::RunResult r = testing::Cattery("sim --memory --seed " + std::to_string(seed) +
                                                      " --frames " + std::to_string(kFrames) + " --script " +
                                                      script.string() + " --dump " + dump.string());
        EXPECT_EQ(r.status, 0) << r.out;
        std::ifstream in(dump, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path dir;
    fs::path script;
};

TEST_F(TwoGames, SideBySideAndOneAfterTheOtherEndAsInProcessesOfTheirOwn) {
    const std::string alone1 = Alone(kSeed1);
    const std::string alone2 = Alone(kSeed2);
    ASSERT_FALSE(alone1.empty());

    // First, so that the two threads also race to register the game's types.
    Outcome side1, side2;
    std::thread a([&] { side1 = Play(kSeed1, script); });
    std::thread b([&] { side2 = Play(kSeed2, script); });
    a.join();
    b.join();
    ASSERT_EQ(side1.error, "");
    ASSERT_EQ(side2.error, "");
    EXPECT_EQ(side1.dump, alone1);
    EXPECT_EQ(side2.dump, alone2);

    const Outcome first = Play(kSeed1, script);
    const Outcome second = Play(kSeed2, script);
    ASSERT_EQ(first.error, "");
    ASSERT_EQ(second.error, "");
    EXPECT_EQ(first.dump, alone1);
    EXPECT_EQ(second.dump, alone2);
    EXPECT_EQ(first.poses, side1.poses);
    EXPECT_EQ(second.poses, side2.poses);
    // Not a trivial end state: the walk took the player well away from the authored spot, and the seed
    // reaches the game (the kittens wander differently), though neither shows in the store.
    EXPECT_GT(glm::distance(first.player, glm::vec3(0.5f, 0.0f, 1.5f)), 1.0f) << first.dump;
    EXPECT_NE(first.poses, second.poses);
}

}  // namespace
}  // namespace cattery
