// Scripts: parsing, the timed delivery, walks to floor points through the player controller, and taps on
// the interface through the pointer routing a mouse click takes; the sim and shot commands stopping on a
// tap that cannot be made.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fmt/format.h>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "RunCattery.h"
#include "app/Script.h"
#include "app/ScriptedInput.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "player/PlayerTestSupport.h"
#include "support/TestWorld.h"

namespace cattery {
namespace {

namespace fs = std::filesystem;

// ParseScript turns JSON lines into timed events, and a ScriptPlayer hands them to a ScriptTarget
// whenever Deliver is called with the time reached. The tests go from targets that just record
// calls, through ScriptedInput driving a physics player and a canvas of buttons, to the program
// run as a child process. A walk is steered over many deliveries, so the walking tests call
// Deliver before each frame that moves the player. A tap needs two deliveries, one for the press
// and a later one for the release. Failed taps and checks surface as ScriptError, which the
// commands turn into exit status 1.
struct Recorder : ScriptTarget {
    // The calls in the order they came. Numbers are written by std::to_string with six decimals,
    // so half a stick reads "stick 0.500000,-0.500000".
    std::vector<std::string> got;
    void Stick(glm::vec2 v) override {
        got.push_back("stick " + std::to_string(v.x) + "," + std::to_string(v.y));
    }
    void Release() override { got.push_back("release"); }
};

TEST(Script, EventsArriveInTheFrameThatReachesTheirTime) {
    const auto events = ParseScript(
        "# walk right, then stop\n"
        "{\"at\": 0.5, \"stick\": [1, 0]}\n"
        "\n"
        "{\"at\": 0.5, \"stick\": [0.5, -0.5]}\n"
        "{\"at\": 1.0, \"release\": true}\n",
        "walk.jsonl");
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2].line, 5);
    ScriptPlayer player(events);
    Recorder r;
    player.Deliver(0.49, r);
    EXPECT_TRUE(r.got.empty());
    // A time equal to the event's own counts as reached; 0.49 just before did not.
    player.Deliver(0.5, r);
    ASSERT_EQ(r.got.size(), 2u) << "both events at 0.5, in file order";
    EXPECT_EQ(r.got[1], "stick 0.500000,-0.500000");
    // One late delivery still brings what fell due in between: the release at 1.0 arrives at 2.0
    // and is not lost.
    player.Deliver(2.0, r);
    EXPECT_EQ(r.got.back(), "release");
    EXPECT_TRUE(player.done());
}

TEST(Script, BadLinesStopTheRunNamingTheLine) {
    // The message is looked for anywhere in the error text, so a case may give just its start and
    // leave out the list of known names or the hint that follows.
    struct Case {
        const char* text;
        const char* message;
    };
    // Times may repeat but not fall, so 2 followed by 1 is refused. The point 1e300 is valid JSON
    // and fits a double, yet it would overflow a float; the bound of 1000 refuses it before any
    // conversion matters.
    const Case cases[] = {
        {"{\"at\": 1, \"stick\": [1, 0]}\n{oops", "s.jsonl:2: malformed JSON"},
        {"[1, 2]", "s.jsonl:1: an event is a JSON object"},
        {"{\"stick\": [1, 0]}", "s.jsonl:1: missing \"at\""},
        {"{\"at\": -1, \"release\": true}", "s.jsonl:1: \"at\" must be 0 or more"},
        {"{\"at\": 2, \"release\": true}\n{\"at\": 1, \"release\": true}", "s.jsonl:2: \"at\" 1 goes back"},
        {"{\"at\": 1, \"jump\": true}", "s.jsonl:1: unknown event \"jump\""},
        {"{\"at\": 1}", "s.jsonl:1: an event needs"},
        {"{\"at\": 1, \"stick\": [1]}", "s.jsonl:1: \"stick\" is [x, y]"},
        {"{\"at\": 1, \"stick\": [2, 0]}", "s.jsonl:1: \"stick\" axes are -1 to 1"},
        {"{\"at\": 1, \"release\": false}", "s.jsonl:1: \"release\" takes true"},
        {"{\"at\": 1, \"release\": true, \"stick\": [0, 0]}", "s.jsonl:1: one event a line"},
        {"{\"at\": 1, \"walk_to\": [1, \"2\"]}", "s.jsonl:1: \"walk_to\" is [x, z]"},
        {"{\"at\": 1, \"walk_to\": [1, 2, 3]}", "s.jsonl:1: \"walk_to\" is [x, z]"},
        {"{\"at\": 1, \"walk_to\": [1e300, 0]}", "s.jsonl:1: \"walk_to\" is a floor point within 1000"},
        {"{\"at\": 1, \"tap\": 3}", "s.jsonl:1: \"tap\" is the object path"},
        {"{\"at\": 1, \"tap\": \"\"}", "s.jsonl:1: \"tap\" is the object path"},
        {"{\"at\": 1, \"tap\": \"UI/A\", \"walk_to\": [0, 0]}", "s.jsonl:1: one event a line"},
        {"{\"at\": 1, \"expect\": 70}", "s.jsonl:1: \"expect\" is an object of checks"},
        {"{\"at\": 1, \"expect\": {}}", "s.jsonl:1: \"expect\" is an object of checks"},
        {"{\"at\": 1, \"expect\": {\"moneys\": 70}}",
         "s.jsonl:1: unknown check \"moneys\" (known: \"money\""},
        {"{\"at\": 1, \"expect\": {\"money\": \"70\"}}", "s.jsonl:1: \"money\" takes a whole number"},
        {"{\"at\": 1, \"expect\": {\"cash\": 1.5}}", "s.jsonl:1: \"cash\" takes a whole number"},
        {"{\"at\": 1, \"expect\": {\"money_at_least\": -10}}", "s.jsonl:1: \"money_at_least\" takes a whole"},
        {"{\"at\": 1, \"expect\": {\"beds\": 2}}", "s.jsonl:1: \"beds\" is a list of {\"count\": n}"},
        {"{\"at\": 1, \"expect\": {\"beds\": [{\"pets\": 2}]}}", "s.jsonl:1: \"beds\" is a list of"},
        {"{\"at\": 1, \"expect\": {\"beds\": [2]}}", "s.jsonl:1: \"beds\" is a list of"},
        {"{\"at\": 1, \"expect\": {\"money\": 1}, \"release\": true}", "s.jsonl:1: one event a line"},
    };
    for (const Case& c : cases) {
        try {
            ParseScript(c.text, "s.jsonl");
            // Reached when the parser took a bad line. ADD_FAILURE records that without leaving
            // the test, so the remaining cases still run.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ScriptError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// Each check against a state as the dump writes it: what holds, and what is found where it does not.
TEST(Script, ExpectationsCheckTheDumpedStateAndSayWhatWasFound) {
    // Money is text here, as the store keeps it, while a check gives a number. Carried pets,
    // customers and cash are lists and are compared by their length.
    const std::string state = R"({"money": "70", "carried": ["01", "01"], "beds": [{"curPetCounts": 2},
        {"curPetCounts": 0}], "customers": [{"name": "a"}], "cash": [[0, 0, 0], [1, 0, 1], [2, 0, 2]],
        "floorcash": 3})";
    struct Case {
        const char* expect;
        const char* unmet;  // empty: it holds
    };
    // The "at least" bounds are inclusive: 70 passes against 70 and 71 does not. Beds are compared
    // as a whole list in order, so naming the first of two beds is not enough.
    const Case cases[] = {
        {R"({"money": 70})", ""},
        {R"({"money": 71})", "found 70"},
        {R"({"money_at_least": 70})", ""},
        {R"({"money_at_least": 71})", "found 70"},
        {R"({"carried": 2})", ""},
        {R"({"carried": 0})", "found 2"},
        {R"({"beds": [{"count": 2}, {"count": 0}]})", ""},
        {R"({"beds": [{"count": 2}]})", R"(found [{"count": 2}, {"count": 0}])"},
        {R"({"customers": 1})", ""},
        {R"({"customers_at_least": 2})", "found 1"},
        {R"({"cash": 3})", ""},
        {R"({"cash": 0})", "found 3"},
        {R"({"cash_at_least": 3})", ""},
        {R"({"cash_at_least": 4})", "found 3"},
        {R"({"floorcash": 3})", ""},
        {R"({"floorcash": 0})", "found 3"},
    };
    for (const Case& c : cases) {
        const auto events = ParseScript(std::string(R"({"at": 1, "expect": )") + c.expect + "}", "e.jsonl");
        ASSERT_EQ(events.size(), 1u);
        // An assertion, since the next line indexes the first check and would read past the end of
        // an empty list.
        ASSERT_EQ(events[0].expect.size(), 1u) << c.expect;
        EXPECT_EQ(Unmet(events[0].expect[0], state), c.unmet) << c.expect;
    }
    // A store without money, or with a money text that is no count.
    const auto money = ParseScript(R"({"at": 1, "expect": {"money": 0}})", "e.jsonl")[0].expect[0];
    // The check asks for money 0, so a missing value must not be taken for zero. Likewise "12x"
    // must not be read as 12.
    EXPECT_EQ(Unmet(money, R"({"money": null})"), "found no money in the store");
    EXPECT_EQ(Unmet(money, R"({"money": "12x"})"), "found the money \"12x\", not a count");
}

// The checks of one line go in the file's order; all that fail are named, with the line and the time.
TEST(Script, AFailedExpectationStopsTheRunNamingTheLineAndAllItFound) {
    // Adds a state to look at. The looks counter shows how often the player asked for it, which
    // matters because building a dump of a real scene is work.
    struct Observer : Recorder {
        std::string state;
        int looks = 0;
        std::optional<std::string> Observe() override {
            ++looks;
            return state;
        }
    } o;
    o.state = R"({"money": "20", "carried": [], "beds": [], "customers": [], "cash": [], "floorcash": 0})";
    ScriptPlayer player(ParseScript("{\"at\": 0.5, \"stick\": [1, 0]}\n"
                                    "{\"at\": 0.5, \"expect\": {\"money\": 20, \"cash\": 0}}\n"
                                    "{\"at\": 2, \"expect\": {\"money_at_least\": 70, \"carried\": 0, "
                                    "\"cash_at_least\": 1}}\n"
                                    "{\"at\": 3, \"release\": true}\n",
                                    "sale.jsonl"),
                        "sale.jsonl");
    player.Deliver(1.0, o);
    // Two checks stand on that line and both are answered from a single look, so they judge the
    // same state.
    EXPECT_EQ(o.looks, 1);
    EXPECT_EQ(o.got, std::vector<std::string>{"stick 1.000000,0.000000"})
        << "the stick came before the check";
    try {
        player.Deliver(2.0, o);
        ADD_FAILURE() << "the second check held";
    } catch (const ScriptError& e) {
        EXPECT_EQ(
            std::string(e.what()),
            "sale.jsonl:3: expected money_at_least 70, found 20; expected cash_at_least 1, found 0 (at 2 s)");
    }
    // Without a scene nothing can be checked: that fails too.
    ScriptPlayer blind(ParseScript(R"({"at": 0, "expect": {"cash": 0}})", "b.jsonl"), "b.jsonl");
    // A plain Recorder does not override Observe and so offers no state. The check has to fail
    // then, even though "cash 0" might seem to hold where there is nothing to count.
    Recorder none;
    EXPECT_THROW(blind.Deliver(0.0, none), ScriptError);
}

// A player that is a point on the floor moving 0.1 along the stick each frame, and an interface that
// records its presses and refuses the path "UI/Gone".
struct Walker : Recorder {
    glm::vec2 at{0.0f};
    glm::vec2 stick{0.0f};
    // The player of the script asks for this position to steer a walk and to tell when it has
    // arrived.
    std::optional<glm::vec2> Standing() override { return at; }
    // Unlike the Recorder this does not log the stick, because a walk may set it again in each
    // frame and would bury the presses and releases that the test compares.
    void Stick(glm::vec2 v) override { stick = v; }
    void Release() override {
        stick = glm::vec2(0.0f);
        got.push_back("release");
    }
    // An empty text means the press went through; anything else is the reason it could not, which
    // ends up in the ScriptError.
    std::string Press(const std::string& path) override {
        if (path == "UI/Gone") return "no such object";
        got.push_back("press " + path);
        return {};
    }
    void LetGo() override { got.push_back("let go"); }
    void Frame() { at += stick * 0.1f; }
};

TEST(Script, WalksEndAtTheirPointOrTheNextMoveAndTapsTakeAFrameEach) {
    const auto events = ParseScript(
        "{\"at\": 0, \"walk_to\": [30, 40]}\n"  // 50 away: 500 frames
        "{\"at\": 1, \"walk_to\": [-2, 4]}\n"   // replaces it before it arrives
        "{\"at\": 2, \"tap\": \"UI/A\"}\n"      // while walking
        "{\"at\": 2, \"tap\": \"UI/B\"}\n"      // waits for A's release
        "{\"at\": 2, \"walk_to\": [10, 10]}\n"  // waits behind B
        "{\"at\": 2.5, \"stick\": [0, -1]}\n"   // ends that walk
        "{\"at\": 3, \"tap\": \"UI/Gone\"}\n",
        "walk.jsonl");
    ScriptPlayer player(events, "walk.jsonl");
    Walker w;
    double t = 0.0;
    // The order matters: the events due at t set the stick, and then the player moves by it. Time
    // advances last, so the first frame runs at t = 0.
    auto frame = [&] {
        player.Deliver(t, w);
        w.Frame();
        t += 0.01;
    };
    // The limit lies half a frame before the mark. Summing 0.01 gathers rounding errors, and with
    // 1.0 as the limit the number of frames could come out one higher or lower; this way exactly
    // 100 run, and the next one delivers the event at 1.
    while (t < 0.995)
        frame();
    EXPECT_TRUE(player.walking());
    // The direction to (30, 40) is (0.6, 0.8), and 100 frames of 0.1 cover 10 units, which gives
    // (6, 8).
    EXPECT_LE(glm::distance(w.at, glm::vec2(6, 8)), 1e-3f)
        << "a hundred frames straight toward the first point";
    while (t < 1.995)
        frame();
    // From (6, 8) to (-2, 4) is about 8.9 units, some 90 frames, so the 100 frames of this second
    // are enough to arrive.
    EXPECT_LE(glm::length(w.at - glm::vec2(-2, 4)), 0.3f) << "the second walk took over and arrived";
    EXPECT_FALSE(player.walking());
    EXPECT_EQ(w.stick, glm::vec2(0.0f)) << "and let the stick go";
    // Just one release for two walks: it comes from the arrival of the second. Replacing a walk
    // does not let the stick go in between.
    EXPECT_EQ(w.got, std::vector<std::string>{"release"});

    const glm::vec2 rest = w.at;
    w.got.clear();
    frame();  // t = 2: A pressed; B and the walk wait
    EXPECT_EQ(w.got, std::vector<std::string>{"press UI/A"});
    EXPECT_FALSE(player.walking());
    EXPECT_EQ(w.at, rest) << "a tap does not move the player";
    frame();  // A let go, B pressed, the walk starts
    // A press lasts from one delivery to the next. Only after A's release can B go down, and the
    // walk queued behind B in the file starts in that same delivery.
    EXPECT_EQ(w.got, (std::vector<std::string>{"press UI/A", "let go", "press UI/B"}));
    EXPECT_TRUE(player.walking());
    frame();
    EXPECT_EQ(w.got.back(), "let go");
    while (t < 2.495)
        frame();
    // The way from about (-2, 4) to (10, 10) is some 13 units, over 130 frames, so half a second
    // cannot finish it. It is the stick event that ends the walk in the next frame.
    EXPECT_TRUE(player.walking());
    frame();  // the stick at 2.5
    EXPECT_FALSE(player.walking());
    EXPECT_EQ(w.stick, glm::vec2(0, -1));
    while (t < 2.995)
        frame();
    try {
        frame();
        ADD_FAILURE() << "the tap on a missing element went through";
    } catch (const ScriptError& e) {
        EXPECT_STREQ(e.what(), "walk.jsonl:7: tap \"UI/Gone\": no such object");
    }
}

// Runs scripts against a real player controller in a physics scene, where the player moves by
// simulated steps and the script sees its position through ScriptedInput.
class ScriptedWalk : public test::PlayerTest {
protected:
    // Frames of one physics step until the script's walk ends (at most `limit`).
    int WalkUntilDone(ScriptPlayer& script, ScriptTarget& input, int limit) {
        // Deliver gets the time this frame is about to reach, one step past the current one, so an
        // event takes effect in the frame that reaches its time and not one later.
        for (int i = 1; i <= limit; ++i) {
            script.Deliver(Time::frameTime() + kStep, input);
            scene->RunFrame(kStep);
            if (!script.walking()) return i;
        }
        // A walk that never ended returns the same number as one that ended on the last frame, so
        // callers must also look at walking().
        return limit;
    }
    ScriptedInput Input() { return ScriptedInput(*scene, {720, 1280}); }
};

struct WalkCase {
    const char* name;
    // When set, the stick is read relative to the camera; otherwise it works along the world axes,
    // wherever the camera looks.
    bool cameraFacing;
    glm::vec3 camera;  // pitch, yaw, roll in degrees; no camera with pitch NaN
    glm::vec2 start, goal;
};

void PrintTo(const WalkCase& c, std::ostream* os) {
    *os << c.name;
}

class WalkTo : public ScriptedWalk, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(WalkTo, ArrivesWithinItsReachAndLetsGo) {
    const WalkCase& c = GetParam();
    // NaN is unequal to itself, so the marker for "no camera" needs isnan. The angles are set once
    // more on the camera's transform because MainCamera takes pitch and yaw but not the roll.
    if (!std::isnan(c.camera.x)) MainCamera(c.camera.x, c.camera.y)->transform().SetEulerAngles(c.camera);
    test::PlayerRig p = StagePlayer({c.start.x, 0, c.start.y}, 0, c.cameraFacing);
    ScriptedInput input = Input();
    ScriptPlayer script(
        ParseScript(fmt::format("{{\"at\": 0, \"walk_to\": [{}, {}]}}\n", c.goal.x, c.goal.y), "walk.jsonl"));
    // At 5 units a second the straight way takes distance / 0.1 steps; a curved one would take longer.
    const int straight = int(std::ceil(glm::distance(c.start, c.goal) / 0.1f));
    // Ten times the straight way leaves room for a detour to finish, so that it fails as too slow
    // and not as never arriving. From (0, 0) to (3, 4) is 5 units: 50 steps straight, a limit of
    // 500, and at most 51 accepted.
    const int frames = WalkUntilDone(script, input, 10 * straight);
    const auto floor = [&] {
        const glm::vec3 at = p.object->transform().position();
        return glm::vec2(at.x, at.z);
    };
    EXPECT_FALSE(script.walking()) << "never arrived; stands at " << floor().x << ", " << floor().y;
    EXPECT_LE(glm::distance(floor(), c.goal), ScriptPlayer::kArrival);
    EXPECT_LE(frames, straight + 1) << "the walk went straight there";
    EXPECT_EQ(p.controller->_horizontalMovement, 0.0f) << "the stick is let go";
    EXPECT_EQ(p.controller->_verticalMovement, 0.0f);
    const glm::vec2 arrived = floor();
    // More steps without any delivery would show a player that slides on after the stick was let
    // go.
    Steps(30);
    EXPECT_LE(glm::distance(floor(), arrived), 0.02f) << "and the player stays";
}

constexpr float kNoCamera = std::numeric_limits<float>::quiet_NaN();

// WorldAxesBackLeft and CameraTurned share camera, start and goal and differ just in the flag, so
// together they show that the turned camera is ignored in one mode and allowed for in the other.
// The last argument names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, WalkTo,
    ::testing::Values(WalkCase{"WorldAxesForwardRight", false, {kNoCamera, 0, 0}, {0, 0}, {3, 4}},
                      WalkCase{"WorldAxesBackLeft", false, {40, 90, 0}, {2, 3}, {-4, -1}},
                      WalkCase{"CameraTurned", true, {40, 90, 0}, {2, 3}, {-4, -1}},
                      WalkCase{"CameraBehindTheShop", true, {60, 200, 0}, {-5, 6}, {4, -2}},
                      // A rolled camera's flattened axes are not square to each other.
                      WalkCase{"CameraRolled", true, {35, 30, 25}, {1, -6}, {-3, 5}},
                      WalkCase{"CameraFacingWithoutCamera", true, {kNoCamera, 0, 0}, {-1, -1}, {2, 5}}),
    [](const ::testing::TestParamInfo<WalkCase>& i) { return std::string(i.param.name); });

// The helper the walks steer with: one step of its stick moves the player along the wanted direction.
TEST_F(ScriptedWalk, TheStickTowardADirectionMovesAlongIt) {
    struct Case {
        bool cameraFacing;
        glm::vec3 camera;
    };
    const Case cases[] = {
        {false, {40, 90, 0}}, {true, {40, 90, 0}}, {true, {35, 30, 25}}, {true, {70, 250, -30}}};
    // The directions need not be of unit length, and height is dropped: (-3, 5, 4) has to walk
    // along (-3, 0, 4).
    const glm::vec3 directions[] = {{1, 0, 0}, {0, 0, -1}, {-3, 5, 4}, {0.2f, 0, -0.9f}};
    for (const Case& c : cases) {
        // A fresh scene for each case, so that neither the camera nor the player of the case
        // before takes part. The rig p belongs to this scene and must not be kept past the loop
        // body.
        NewScene();
        MainCamera(c.camera.x, c.camera.y)->transform().SetEulerAngles(c.camera);
        test::PlayerRig p = StagePlayer({0, 0, 0}, 0, c.cameraFacing);
        for (const glm::vec3& d : directions) {
            SCOPED_TRACE(::testing::Message()
                         << "camera " << c.camera.x << "/" << c.camera.y << "/" << c.camera.z
                         << (c.cameraFacing ? " camera-relative" : " world axes") << ", direction " << d.x
                         << "," << d.z);
            const glm::vec2 stick = p.controller->StickToward(d);
            EXPECT_NEAR(glm::length(stick), 1.0f, 1e-5f);
            const glm::vec3 before = p.object->transform().position();
            p.controller->Move(stick);
            Steps(1);
            glm::vec3 moved = p.object->transform().position() - before;
            // The physics may shift the player a little up or down on the floor; just the way over
            // the floor is judged.
            moved.y = 0;
            // 5 units a second over one step of 0.02 s make 0.1. A shorter way would mean that the
            // stick was not pushed fully.
            EXPECT_NEAR(glm::length(moved), 0.1f, 1e-3f) << "at full speed";
            EXPECT_NEAR(glm::dot(glm::normalize(moved), glm::normalize(glm::vec3(d.x, 0, d.z))), 1.0f, 1e-4f);
        }
        EXPECT_EQ(p.controller->StickToward({0, 3, 0}), glm::vec2(0.0f)) << "straight up is no way to walk";
    }
}

TEST_F(ScriptedWalk, ALaterWalkReplacesTheEarlierAndAStickEndsOne) {
    MainCamera(40, 0);
    test::PlayerRig p = StagePlayer({0, 0, 0}, 0, true);
    ScriptedInput input = Input();
    // Toward (6, 0) for a second, then to (0, 4) instead; then toward (-6, -6) until a release at 3 s.
    ScriptPlayer script(
        ParseScript("{\"at\": 0, \"walk_to\": [6, 0]}\n"
                    "{\"at\": 1, \"walk_to\": [0, 4]}\n"
                    "{\"at\": 2.5, \"walk_to\": [-6, -6]}\n"
                    "{\"at\": 3, \"release\": true}\n",
                    "walk.jsonl"));
    // Starts far above any distance in the scene, so the first step's distance replaces it.
    float nearestFirst = 1e9f;
    bool reachedSecond = false;
    // At 0.02 s a step this is 4 s, a full second past the release, in which a walk that had not
    // ended would carry on.
    for (int i = 0; i < 200; ++i) {
        script.Deliver(Time::frameTime() + kStep, input);
        scene->RunFrame(kStep);
        const glm::vec3 at = p.object->transform().position();
        nearestFirst = std::min(nearestFirst, glm::distance(glm::vec2(at.x, at.z), glm::vec2(6, 0)));
        // Remembered and not judged at the end, because the third walk leads away again at 2.5 s.
        // From about (5, 0) to (0, 4) is 6.4 units, under 1.3 s, so the point is reached in time.
        reachedSecond |= glm::distance(glm::vec2(at.x, at.z), glm::vec2(0, 4)) <= ScriptPlayer::kArrival;
    }
    EXPECT_GT(nearestFirst, 0.9f) << "the first walk was given up a second in, 5 of its 6 units along";
    EXPECT_TRUE(reachedSecond);
    EXPECT_FALSE(script.walking());
    const glm::vec3 end = p.object->transform().position();
    // From (0, 4) the third goal is about 11.7 units away, and half a second covers 2.5 of them.
    // Some 9 remain, well over the 3 asked for.
    EXPECT_GT(glm::distance(glm::vec2(end.x, end.z), glm::vec2(-6, -6)), 3.0f)
        << "the release half a second into the third walk ended it";
    EXPECT_EQ(p.controller->_horizontalMovement, 0.0f);
}

// A component of its own on each button, so that a click can be traced to the button that received
// it.
struct ClickCounter : Component {
    int clicks = 0;
    void Hit() { ++clicks; }
};

// A 720 x 1280 canvas in a window of 360 x 640. "UI/Go" is a button with an icon inside; "UI/Under" a
// button that "UI/Cover" is drawn over; "UI/Hidden" and "UI/Off/Inner" are switched off; "UI/Away" lies
// past the canvas's right edge; "UI/Empty" draws nothing; "World" is no interface element; the canvas
// "Overlay" draws "Overlay/Sheet" over "UI/Low" from above.
class Taps : public ::testing::Test {
protected:
    Taps() {
        // The canvas has twice the size of the 360 x 640 window the tests tap in, so canvas
        // positions are halved on their way to window positions.
        Canvas* ui = scene.CreateObject("UI")->AddComponent<Canvas>();
        ui->size = {720, 1280};
        ui->sceneObject().AddComponent<RectTransform>();
        go = Button("Go", nullptr, {100, 100}, {200, 100});
        Place(scene.CreateObject("Icon", &go->transform()), {0, 0}, {40, 40})->AddComponent<Image>();
        under = Button("Under", nullptr, {100, 300}, {200, 100});
        Place(scene.CreateObject("Cover", Root()), {150, 320}, {100, 60})->AddComponent<Image>();
        Button("Hidden", nullptr, {100, 500}, {200, 100})->SetActive(false);
        SceneObject* off = Place(scene.CreateObject("Off", Root()), {400, 100}, {300, 300});
        off->SetActive(false);
        Button("Inner", &off->transform(), {0, 0}, {100, 100});
        Button("Away", nullptr, {800, 100}, {100, 100});
        Place(scene.CreateObject("Empty", Root()), {400, 900}, {100, 100});
        low = Button("Low", nullptr, {400, 600}, {200, 100});
        scene.CreateObject("World");
        Canvas* overlay = scene.CreateObject("Overlay")->AddComponent<Canvas>();
        overlay->size = {720, 1280};
        // Above the order of "UI", so that the sheet is drawn over "UI/Low" and takes the presses
        // there, although the two have different canvases.
        overlay->sortingOrder = 1;
        overlay->sceneObject().AddComponent<RectTransform>();
        Place(scene.CreateObject("Sheet", &overlay->transform()), {350, 550}, {300, 200})
            ->AddComponent<Image>();
        scene.RunFrame(0.02f);
    }

    Transform* Root() { return &scene.Find("UI")->transform(); }
    // An element at canvas (x, y) from the bottom left, its pivot there.
    SceneObject* Place(SceneObject* o, glm::vec2 at, glm::vec2 size) {
        auto* rt = o->AddComponent<RectTransform>();
        // With anchors and pivot all at zero, the position is that of the lower left corner and
        // the centre lies half the size further: "Go" at (100, 100) with size (200, 100) is tapped
        // at (200, 150).
        rt->anchorMin = rt->anchorMax = rt->pivot = glm::vec2(0.0f);
        rt->anchoredPosition = at;
        rt->sizeDelta = size;
        return o;
    }
    SceneObject* Button(const std::string& name, Transform* parent, glm::vec2 at, glm::vec2 size) {
        SceneObject* o = Place(scene.CreateObject(name, parent ? parent : Root()), at, size);
        o->AddComponent<Image>();
        // Needs the namespace, because inside this class the plain name Button means the helper
        // method and not the component.
        auto* b = o->AddComponent<cattery::Button>();
        auto* c = o->AddComponent<ClickCounter>();
        b->onClick.AddListener(c, &ClickCounter::Hit, "Hit");
        counters.push_back(c);
        return o;
    }
    int Clicks(SceneObject* o) const { return o->GetComponent<ClickCounter>()->clicks; }
    // Summed over all buttons, so that a click landing on the wrong one is noticed too.
    int AllClicks() const {
        int n = 0;
        for (const ClickCounter* c : counters)
            n += c->clicks;
        return n;
    }

    test::TestWorld world;
    Scene scene;
    SceneObject *go = nullptr, *under = nullptr, *low = nullptr;
    std::vector<ClickCounter*> counters;
};

TEST_F(Taps, ATapOnAButtonClicksItOnceOnTheRelease) {
    for (const char* path : {"UI/Go", "UI/Go/Icon"}) {
        SCOPED_TRACE(path);
        // Both paths run against the same fixture, so the click of the first pass has to be
        // cleared. The second path names the icon inside the button; a press on it must reach the
        // button around it.
        go->GetComponent<ClickCounter>()->clicks = 0;
        ScriptedInput input(scene, {360, 640});
        ScriptPlayer script(
            ParseScript(fmt::format("{{\"at\": 0.05, \"tap\": \"{}\"}}\n", path), "tap.jsonl"));
        script.Deliver(0.04, input);
        scene.RunFrame(0.02f);
        EXPECT_EQ(Clicks(go), 0);
        script.Deliver(0.06, input);  // pressed
        scene.RunFrame(0.02f);
        EXPECT_EQ(Clicks(go), 0) << "a press is no click";
        script.Deliver(0.08, input);  // let go
        // Checked before another frame runs: the click happens within the delivery that lets go.
        EXPECT_EQ(Clicks(go), 1);
        for (int i = 0; i < 5; ++i) {
            scene.RunFrame(0.02f);
            script.Deliver(0.1 + 0.02 * i, input);
        }
        EXPECT_EQ(AllClicks(), 1) << "once, and on that button only";
    }
}

TEST_F(Taps, ATapThatCannotBeMadeSaysWhy) {
    struct Case {
        const char* path;
        const char* why;
    };
    // "UI/Away" shows the conversion to window positions: its centre (850, 150) on the canvas is
    // halved to (425, 75), and measured from the top of a window 640 high the second number
    // becomes 565. "UI/Under" is covered at its centre (200, 350), which the cover from (150, 320)
    // to (250, 380) contains.
    const Case cases[] = {
        {"UI/Nothing", "no such object"},
        {"UI/Hidden", "hidden (not active in the hierarchy)"},
        {"UI/Off/Inner", "hidden (not active in the hierarchy)"},
        {"UI/Under", "covered by \"UI/Cover\" at its centre"},
        {"UI/Low", "covered by \"Overlay/Sheet\" at its centre"},
        {"UI/Away", "its centre (425, 565) is off the 360 x 640 window"},
        {"UI/Empty", "nothing under its centre takes a press"},
        {"World", "not an interface element"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ScriptedInput input(scene, {360, 640});
        ScriptPlayer script(
            ParseScript(fmt::format("\n{{\"at\": 0, \"tap\": \"{}\"}}\n", c.path), "tap.jsonl"), "tap.jsonl");
        try {
            script.Deliver(0.0, input);
            ADD_FAILURE() << "tapped";
        } catch (const ScriptError& e) {
            EXPECT_THAT(e.what(),
                        ::testing::StartsWith(fmt::format("tap.jsonl:2: tap \"{}\": {}", c.path, c.why)));
        }
        // After a refused tap the run goes on here for one more frame and delivery, to show that
        // no half-made press is left behind that would turn into a click.
        scene.RunFrame(0.02f);
        script.Deliver(0.02, input);
        EXPECT_EQ(AllClicks(), 0);
    }
    // The same elements shown and uncovered take the tap.
    scene.Find("UI/Cover")->SetActive(false);
    scene.Find("Overlay")->GetComponent<Canvas>()->SetEnabled(false);
    for (SceneObject* o : {under, low}) {
        ScriptedInput input(scene, {360, 640});
        // Called without a script. An empty answer means the press was made; the click comes with
        // LetGo, so both calls are needed before counting.
        EXPECT_EQ(input.Press(o->Path()), "");
        input.LetGo();
        EXPECT_EQ(Clicks(o), 1) << o->Path();
    }
}

// The commands, on a scene of a floor, a player walking along the world axes and a button that stops it.
class ScriptedRun : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests that run at the same time in separate
        // directories.
        dir = fs::temp_directory_path() / ("cattery-script-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The floor is 1 high and centred at -0.5, so its top lies at height 0, where the player
        // stands. The player's rotation is frozen so that the capsule cannot tip over. The button
        // finds StopMove by the names of object, component and method, so these must match.
        std::ofstream(dir / "scene.json") << R"({ "name": "Scripted", "objects": [
  { "name": "Floor", "position": [0, -0.5, 0], "components": [ { "type": "BoxCollider", "size": [60, 1, 60] } ] },
  { "name": "Player", "tag": "Player", "components": [
      { "type": "RigidBody", "freezeRotationX": true, "freezeRotationY": true, "freezeRotationZ": true },
      { "type": "CapsuleCollider", "radius": 0.35, "height": 1.6, "center": [0, 0.8, 0] },
      { "type": "PlayerController", "speed": 5 } ] },
  { "name": "UI", "components": [ { "type": "Canvas", "size": [720, 1280] }, { "type": "RectTransform" } ],
    "children": [ { "name": "Stop", "components": [
      { "type": "RectTransform", "anchoredPosition": [0, -400], "sizeDelta": [300, 120] },
      { "type": "Image" },
      { "type": "Button", "onClick": [ { "ref": "Player", "component": "PlayerController", "method": "StopMove" } ] } ] } ] } ] })";
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Script(const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the program is started on it.
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    }
    // Runs sim for 240 frames and returns the parsed dump. All calls in a test write the same dump
    // file, which works because each result is parsed before the next run. A failed exit is
    // recorded without stopping, since a gtest assertion that returns cannot be used in a function
    // with a result.
    nlohmann::json Dump(const std::string& script) {
        const fs::path dump = dir / "dump.json";
        const testing::RunResult r =
            testing::Cattery("sim --memory --frames 240 --scene " + (dir / "scene.json").string() +
                             " --script " + script + " --dump " + dump.string());
        EXPECT_EQ(r.status, 0) << r.out;
        return nlohmann::json::parse(std::ifstream(dump), nullptr, false);
    }

    fs::path dir;
};

TEST_F(ScriptedRun, SimWalksAndTapsAndAFailedTapStopsSimAndShot) {
    const nlohmann::json walked = Dump(Script("walk.jsonl", "{\"at\": 0, \"walk_to\": [-3, 4.5]}\n"));
    ASSERT_TRUE(walked.contains("player")) << walked;
    EXPECT_NEAR(walked["player"]["position"][0].get<float>(), -3.0f, ScriptPlayer::kArrival);
    EXPECT_NEAR(walked["player"]["position"][2].get<float>(), 4.5f, ScriptPlayer::kArrival);

    // Right for a second, then the button: the player stops where the tap found it.
    const nlohmann::json running = Dump(Script("run.jsonl", "{\"at\": 0, \"stick\": [1, 0]}\n"));
    const nlohmann::json stopped =
        Dump(Script("stop.jsonl", "{\"at\": 0, \"stick\": [1, 0]}\n{\"at\": 1, \"tap\": \"UI/Stop\"}\n"));
    const float ran = running["player"]["position"][0].get<float>();
    const float stop = stopped["player"]["position"][0].get<float>();
    // At 5 units a second, 10 units show that the 240 frames are 2 s of play. The tap at 1 s
    // halves that to 5, and the walk to (-3, 4.5), about 5.4 units, fits in as well.
    EXPECT_NEAR(ran, 10.0f, 0.2f);
    EXPECT_NEAR(stop, 5.0f, 0.2f);

    const std::string bad =
        Script("bad.jsonl", "{\"at\": 0, \"stick\": [1, 0]}\n{\"at\": 0.5, \"tap\": \"UI/Go\"}\n");
    const std::string why = "bad.jsonl:2: tap \"UI/Go\": no such object";
    const testing::RunResult sim = testing::Cattery("sim --memory --frames 240 --scene " +
                                                    (dir / "scene.json").string() + " --script " + bad);
    EXPECT_EQ(sim.status, 1);
    EXPECT_THAT(sim.out, ::testing::HasSubstr(why));
    // The picture is due at 1 s and the tap at 0.5 s, so the script fails before anything is drawn
    // to the file; the last check makes sure that none was written.
    const testing::RunResult shot =
        testing::Cattery("shot --at 1 --size 90x160 --scene " + (dir / "scene.json").string() + " --script " +
                         bad + " --out " + (dir / "shot.png").string());
    EXPECT_EQ(shot.status, 1);
    EXPECT_THAT(shot.out, ::testing::HasSubstr(why));
    EXPECT_FALSE(fs::exists(dir / "shot.png"));
}

// The main scene from a fresh save: what the first frames show holds and the run ends well; a check
// that does not hold stops sim with the file, the line and what was found.
TEST_F(ScriptedRun, ExpectationsPassOrStopTheMainScenesRun) {
    const std::string good = Script("good.jsonl",
                                    "{\"at\": 0.5, \"expect\": {\"money\": 200, \"cash\": 0, \"carried\": 0, "
                                    "\"customers\": 0, \"beds\": [], \"floorcash\": 0}}\n");
    const testing::RunResult ok = testing::Cattery("sim --memory --frames 60 --script " + good);
    EXPECT_EQ(ok.status, 0) << ok.out;

    // The first line holds and must not stop the run; the second asks for 250 where 200 is found.
    // It stands at the same 0.5 s as the check in the good script, with the same number of frames,
    // which shows that the run gets far enough for that check to be made.
    const std::string bad = Script("bad.jsonl",
                                   "{\"at\": 0.1, \"expect\": {\"money\": 200}}\n{\"at\": 0.5, \"expect\": "
                                   "{\"money_at_least\": 250}}\n");
    const testing::RunResult stopped = testing::Cattery("sim --memory --frames 60 --script " + bad);
    EXPECT_EQ(stopped.status, 1);
    EXPECT_THAT(stopped.out,
                ::testing::HasSubstr("bad.jsonl:2: expected money_at_least 250, found 200 (at 0.5 s)"));
}

}  // namespace
}  // namespace cattery
