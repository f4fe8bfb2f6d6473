#include <gtest/gtest.h>

#include "app/Script.h"

namespace cattery {
namespace {

struct Recorder : ScriptTarget {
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
    player.Deliver(0.5, r);
    ASSERT_EQ(r.got.size(), 2u) << "both events at 0.5, in file order";
    EXPECT_EQ(r.got[1], "stick 0.500000,-0.500000");
    player.Deliver(2.0, r);
    EXPECT_EQ(r.got.back(), "release");
    EXPECT_TRUE(player.done());
}

TEST(Script, BadLinesStopTheRunNamingTheLine) {
    struct Case {
        const char* text;
        const char* message;
    };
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
    };
    for (const Case& c : cases) {
        try {
            ParseScript(c.text, "s.jsonl");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ScriptError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace cattery
