// The main scene loads with every registered type and runs headless.
#include <gtest/gtest.h>

#include "app/CommandLine.h"
#include "app/Registration.h"
#include "demo/DemoHopper.h"
#include "platform/app/Engine.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/scene/SceneObject.h"

namespace cattery {
namespace {

TEST(MainScene, LoadsAndRunsItsTimedSequencesAndTweens) {
    RegisterAllTypes();
    auto store = PrefsStore::OpenMemory();
    Engine engine(*store);
    ASSERT_NO_THROW(engine.LoadScene(MainScenePath()));
    SceneObject* cat = engine.scene().Find("Shop/Pen/Cat2");
    ASSERT_NE(cat, nullptr);
    auto* hopper = cat->GetComponent<DemoHopper>();
    ASSERT_NE(hopper, nullptr);
    const float startYaw = cat->transform().localEulerAngles().y;
    float highest = 0.0f;
    for (int i = 0; i < 120 * 3; ++i) {
        engine.RunFrame(1.0f / 120.0f);
        highest = std::max(highest, cat->transform().localPosition().y);
    }
    EXPECT_GE(hopper->hops, 2);
    EXPECT_NEAR(highest, 0.4f, 0.01f) << "the hop tween reaches its authored height";
    EXPECT_GT(std::abs(cat->transform().localEulerAngles().y - startYaw), 1.0f) << "the turn tween ran";
}

}  // namespace
}  // namespace cattery
