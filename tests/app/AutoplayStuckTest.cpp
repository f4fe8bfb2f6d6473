// What the autoplay counts as a stuck walker: one that has somewhere to go and has moved less than half a
// metre in 20 s of play. The customers here are placed by hand and never walk; the watch is given their
// positions and the play time as the run would.
#include <gtest/gtest.h>

#include <memory>

#include "app/Autoplay.h"
#include "customers/CustumerAI.h"
#include "platform/scene/Scene.h"
#include "support/TestWorld.h"

namespace cattery {
namespace {

struct Walker {
    const char* what;
    CustumerAI::State state;
    bool havepet;
    bool buying;
    float step;  // metres moved each second
    int64_t stuck;
};

TEST(StuckWatch, CountsWalkersWithATargetThatDoNotGetThere) {
    const Walker table[] = {
        {"walking to its spot, standing still", CustumerAI::State::gotobuy, true, false, 0.0f, 1},
        {"walking out, creeping", CustumerAI::State::goout, false, false, 0.02f, 1},
        {"walking to its spot, walking", CustumerAI::State::gotobuy, true, false, 0.1f, 0},
        {"nothing claimed yet", CustumerAI::State::gotobuy, false, false, 0.0f, 0},
        {"looking at its pet", CustumerAI::State::gotobuy, true, true, 0.0f, 0},
    };
    for (const Walker& w : table) {
        test::TestWorld world;
        auto scene = std::make_unique<Scene>();
        CustumerAI* c = scene->CreateObject("Customer", nullptr, false)->AddComponent<CustumerAI>();
        c->state = w.state;
        c->havepet = w.havepet;
        c->buying = w.buying;
        StuckWatch watch;
        for (int s = 0; s <= 25; ++s) {
            c->transform().SetPosition({w.step * float(s), 0.0f, 0.0f});
            watch.Look(*scene, double(s));
            if (s == 19) {
                EXPECT_EQ(watch.customers(), 0) << w.what << ": not before 20 s";
            }
        }
        EXPECT_EQ(watch.customers(), w.stuck) << w.what;
        EXPECT_EQ(watch.helpers(), 0) << w.what;
    }
}

}  // namespace
}  // namespace cattery
