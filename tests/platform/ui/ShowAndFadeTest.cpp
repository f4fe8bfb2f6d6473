// A banner that shows itself for a while: its pop-in, hold and fade, the restart when switched off and
// on, and the tip banner of the main scene hiding itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "app/CommandLine.h"
#include "app/Registration.h"
#include "core/Tip.h"
#include "platform/app/Engine.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/FontAtlas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Shadow.h"
#include "platform/ui/ShowAndFade.h"
#include "platform/ui/Text.h"
#include "support/TestWorld.h"

namespace cattery {
namespace {

// A canvas with a hidden banner (a half-transparent image with a shadow) and a label stretched over it.
// The label uses an atlas without a font, so nothing depends on what is installed.
class ShowAndFadeTest : public ::testing::Test {
protected:
    void SetUp() override {
        SceneObject* canvas = scene.CreateObject("UIRoot");
        canvas->AddComponent<Canvas>()->size = {720, 1280};
        canvas->AddComponent<RectTransform>();
        banner = scene.CreateObject("TipBanner", &canvas->transform());
        rect = banner->AddComponent<RectTransform>();
        rect->sizeDelta = {640, 110};
        image = banner->AddComponent<Image>();
        image->color = Color(1, 1, 1, 0.9f);
        banner->AddComponent<Shadow>();
        fade = banner->AddComponent<ShowAndFade>();
        SceneObject* l = scene.CreateObject("Label", &banner->transform());
        auto* lr = l->AddComponent<RectTransform>();
        lr->anchorMin = glm::vec2(0.0f);
        lr->anchorMax = glm::vec2(1.0f);
        lr->sizeDelta = glm::vec2(0.0f);
        label = l->AddComponent<Text>();
        label->font = &noFont;
        label->text = "hello";
        banner->SetActive(false);
    }
    void RunFor(float seconds) {
        for (int i = 0, n = int(std::lround(seconds / 0.02f)); i < n; ++i)
            scene.RunFrame(0.02f);
    }
    // The banner's drawn alpha, shadow copies included, 0 to 255.
    int MeshAlpha() {
        image->Rebuild();
        int most = 0;
        for (const UIVertex& v : image->mesh().vertices)
            most = std::max(most, int(v.color.a));
        return most;
    }

    test::TestWorld world;
    FontAtlas noFont{std::filesystem::path{}};
    Scene scene;
    SceneObject* banner = nullptr;
    RectTransform* rect = nullptr;
    Image* image = nullptr;
    Text* label = nullptr;
    ShowAndFade* fade = nullptr;
};

// Where the show is, seconds after the banner is switched on: shown or not, the share of the authored
// alpha, and the share of the authored size.
struct Moment {
    float at;
    bool shown;
    float alpha;
    float size;
};

TEST_F(ShowAndFadeTest, PopsInHoldsFadesOutAndSwitchesItselfOff) {
    const Moment moments[] = {
        {0.0f, true, 0.0f, 0.8f},   // switched on, before any frame: nothing visible yet
        {0.2f, true, 1.0f, 1.0f},   // popped in
        {2.6f, true, 1.0f, 1.0f},   // held
        {2.9f, true, 0.5f, 1.0f},   // half way through the fade
        {3.3f, false, 1.0f, 1.0f},  // off, with the authored look back for the next show
    };
    banner->SetActive(true);
    float now = 0.0f;
    for (const Moment& m : moments) {
        SCOPED_TRACE(testing::Message() << "at " << m.at << " s");
        RunFor(m.at - now);
        now = m.at;
        EXPECT_EQ(banner->activeInHierarchy(), m.shown);
        EXPECT_NEAR(image->color.a, 0.9f * m.alpha, 0.05f);
        EXPECT_NEAR(label->color.a, m.alpha, 0.05f);
        EXPECT_NEAR(rect->sizeDelta.x, 640.0f * m.size, 1.0f);
        EXPECT_NEAR(rect->sizeDelta.y, 110.0f * m.size, 1.0f);
        if (m.shown) {
            EXPECT_NEAR(MeshAlpha(), 255.0f * 0.9f * m.alpha, 14.0f) << "the shadow fades with the image";
        }
    }
    EXPECT_FALSE(fade->showing());
}

TEST_F(ShowAndFadeTest, SwitchingOffAndOnRestartsTheShow) {
    banner->SetActive(true);
    RunFor(2.8f);  // fading
    ASSERT_LT(label->color.a, 0.9f);
    banner->SetActive(false);
    banner->SetActive(true);
    EXPECT_EQ(label->color.a, 0.0f) << "the pop-in starts again";
    RunFor(2.5f);  // the first show would have ended 0.35 s after the restart
    EXPECT_TRUE(banner->activeInHierarchy()) << "a whole show from the restart";
    EXPECT_NEAR(label->color.a, 1.0f, 1e-6f);
    RunFor(0.9f);
    EXPECT_FALSE(banner->activeInHierarchy());

    banner->SetActive(true);  // once hidden, the next tip shows it again in full
    RunFor(1.0f);
    EXPECT_TRUE(banner->activeInHierarchy());
    EXPECT_NEAR(image->color.a, 0.9f, 1e-6f);
}

TEST_F(ShowAndFadeTest, DestroyedMidShowEndsQuietly) {
    banner->SetActive(true);
    RunFor(2.8f);
    scene.Destroy(banner);
    RunFor(1.0f);
    EXPECT_EQ(scene.Find("UIRoot/TipBanner"), nullptr);
}

TEST(ShowAndFadeScene, TheMainScenesTipBannerHidesItselfAfterATip) {
    RegisterAllTypes();
    auto store = PrefsStore::OpenMemory();
    Engine engine(*store);
    engine.LoadScene(MainScenePath());
    for (int i = 0; i < 5; ++i)
        engine.RunFrame(1.0f / 60.0f);
    SceneObject* banner = engine.scene().Find("UIRoot/TipBanner");
    ASSERT_NE(banner, nullptr);
    ASSERT_TRUE(Tip::instance);
    for (const char* tip : {"未知基因组合：012", "未知基因组合：128"}) {
        Tip::instance->ShowTip(tip);
        EXPECT_TRUE(banner->activeInHierarchy());
        for (int i = 0; i < 60 * 2; ++i)
            engine.RunFrame(1.0f / 60.0f);
        EXPECT_TRUE(banner->activeInHierarchy()) << "shown for a few seconds";
        for (int i = 0; i < 60 * 2; ++i)
            engine.RunFrame(1.0f / 60.0f);
        EXPECT_FALSE(banner->activeInHierarchy()) << "and then it hides";
    }
}

}  // namespace
}  // namespace cattery
