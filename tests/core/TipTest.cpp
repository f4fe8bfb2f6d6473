// The tip banner restarts its show on every tip, visible or not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameTestSupport.h"

namespace cattery {
namespace {

using test::GameTest;
using test::SwitchRecorder;

class TipTest : public GameTest {
protected:
    // Builds a Tip whose banner child carries the recorder and the label, with bannerShown fixing
    // the banner's state before the scene goes live.
    void Make(bool bannerShown) {
        SceneObject* root = Stage("Tip");
        tip = root->AddComponent<Tip>();
        SceneObject* banner = Stage("TipBanner");
        banner->transform().SetParent(&root->transform());
        banner->SetActive(bannerShown);
        recorder = banner->AddComponent<SwitchRecorder>();
        SceneObject* label = Stage("Label");
        label->transform().SetParent(&banner->transform());
        text = label->AddComponent<Text>();
        tip->text = text;
        tip->tipobj = banner;
        GoLive();
        // Going live may itself record calls on a shown banner; dropping them leaves only what
        // ShowTip causes.
        recorder->calls.clear();
    }
    Tip* tip = nullptr;
    SwitchRecorder* recorder = nullptr;
    Text* text = nullptr;
};

TEST_F(TipTest, ShowTipSetsTheTextAndSwitchesTheBannerOffAndOn) {
    Make(true);
    EXPECT_EQ(Tip::instance.get(), tip);
    Tip::instance->ShowTip("未知基因组合：018");
    EXPECT_EQ(text->text, "未知基因组合：018");
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"OnDisable", "OnEnable"}));

    Tip::instance->ShowTip("未知基因组合：201");
    EXPECT_EQ(text->text, "未知基因组合：201");
    // The recorder is not cleared between tips, so the second tip appends its own off and on pair
    // to the first.
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"OnDisable", "OnEnable", "OnDisable", "OnEnable"}));
    EXPECT_TRUE(tip->tipobj->activeInHierarchy());
}

TEST_F(TipTest, HiddenBannerIsShown) {
    Make(false);
    tip->ShowTip("hello");
    EXPECT_EQ(text->text, "hello");
    // Awake is still to come for a banner that was inactive at GoLive, so it precedes OnEnable
    // here; no OnDisable, as the banner was already off.
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"Awake", "OnEnable"}));
    EXPECT_TRUE(tip->tipobj->activeInHierarchy());
}

}  // namespace
}  // namespace cattery
