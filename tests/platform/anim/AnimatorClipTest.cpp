// Procedural clips: each kind's pose against the formula, playback speed, fading, rest poses, and clips
// with bad data.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/constants.hpp>
#include <memory>

#include "platform/anim/AnimClip.h"
#include "platform/anim/Animator.h"
#include "platform/core/Log.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"
#include "platform/ui/RectTransform.h"
#include "support/TestWorld.h"

namespace cattery {
namespace {

// The times used below are whole multiples of this step, so the expected poses can be computed
// from the time alone, without allowing for a part of a frame.
constexpr float kDt = 0.01f;

::testing::AssertionResult Near(const glm::vec3& a, const glm::vec3& b, float tol = 1e-4f) {
    if (glm::all(glm::lessThanEqual(glm::abs(a - b), glm::vec3(tol)))) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x
                                         << ", " << b.y << ", " << b.z << ")";
}

// A quaternion and its negative stand for the same rotation, hence the absolute value. The dot
// product is the cosine of half the angle between them, so the tolerance lets through a difference
// of about 0.16 degrees.
bool SameRotation(const glm::quat& a, const glm::quat& b) {
    return std::abs(glm::dot(glm::normalize(a), glm::normalize(b))) > 1.0f - 1e-6f;
}

// The fixture builds an animated object with one leg that is not live yet, so a test can add clips
// and set the blend time before calling GoLive. The leg's rest pose has an offset, a turn and an
// uneven scale, so a clip that replaced the rest pose instead of building on it would show. With a
// blend time of zero, clips switch fully on or off within one frame.
class AnimatorClipTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = std::make_unique<Scene>();
        model = scene->CreateObject("cat", nullptr, false);
        leg = scene->CreateObject("leg", &model->transform(), false);
        leg->transform().SetLocalPosition({0.05f, -0.04f, 0.1f});
        leg->transform().SetLocalEulerAngles({0, 20, 0});
        leg->transform().SetLocalScale({1, 2, 1});
        anim = model->AddComponent<Animator>();
        anim->blendTime = 0.0f;
    }
    // Adds a clip to the animated object and aims it at the leg unless another part is given. A
    // null part means the leg here, so a test that wants a clip without a part has to clear the
    // field afterwards.
    AnimClip* Clip(const char* parameter, const char* kind, glm::vec3 axis, float amplitude, float frequency,
                   float phase = 0.0f, Transform* part = nullptr) {
        AnimClip* c = model->AddComponent<AnimClip>();
        c->parameter = parameter;
        c->kind = kind;
        c->part = part ? part : &leg->transform();
        c->axis = axis;
        c->amplitude = amplitude;
        c->frequency = frequency;
        c->phase = phase;
        return c;
    }
    // Brings only the animated object and its leg to life. Tests with further objects pass their
    // own list to the scene.
    void GoLive() { scene->GoLive({model, leg}); }
    void RunFor(float seconds) {
        const int n = static_cast<int>(std::lround(seconds / kDt));
        for (int i = 0; i < n; ++i)
            scene->RunFrame(kDt);
    }
    // The sine wave of a clip after `t` seconds of playback.
    static float Wave(float amplitude, float frequency, float phase, float t) {
        // Frequency times time plus phase is counted in whole cycles, not radians. A frequency of
        // 0 with a phase of 0.25 therefore stays at the top of the wave and gives a constant pose
        // of full amplitude.
        return amplitude * std::sin(glm::two_pi<float>() * (frequency * t + phase));
    }
    const Transform& L() const { return leg->transform(); }

    test::TestWorld world;
    std::unique_ptr<Scene> scene;
    SceneObject* model = nullptr;
    SceneObject* leg = nullptr;
    Animator* anim = nullptr;
    const glm::vec3 restPos{0.05f, -0.04f, 0.1f};
    const glm::quat restRot = EulerToQuat({0, 20, 0});
    const glm::vec3 restScale{1, 2, 1};
};

TEST_F(AnimatorClipTest, AClipPosesItsPartOnlyWhileItsParameterIsTrue) {
    Clip("Walk", "swing", {1, 0, 0}, 25, 2.0f);
    GoLive();
    RunFor(0.13f);
    EXPECT_EQ(anim->clipCount(), 1u);
    EXPECT_TRUE(SameRotation(L().localRotation(), restRot)) << "parameter never set";

    anim->SetBool("Walk", true);
    RunFor(0.1f);  // clock 0.23 s
    // The clip's clock has been running since the object went live, so the 0.13 s before the
    // parameter was set count too. The swing is multiplied on the right of the rest rotation,
    // which turns the leg about its own rested axis.
    const glm::quat want = restRot * glm::angleAxis(glm::radians(Wave(25, 2, 0, 0.23f)), glm::vec3(1, 0, 0));
    EXPECT_TRUE(SameRotation(L().localRotation(), want));
    EXPECT_EQ(L().localPosition(), restPos);

    anim->SetBool("Walk", false);
    // Without a blend time, a single frame is enough to put the leg back at rest.
    RunFor(kDt);
    EXPECT_TRUE(SameRotation(L().localRotation(), restRot));
    EXPECT_EQ(L().localScale(), restScale);
    EXPECT_EQ(anim->parameters().size(), 1u) << "clips add no parameters of their own";
}

struct KindCase {
    const char* name;
    const char* kind;
    glm::vec3 axis;
    float amplitude;
};

const KindCase kKinds[] = {
    {"Bob", "bob", {0, 1, 0}, 0.02f},
    {"Hop", "hop", {0, 1, 0}, 0.06f},
    {"Swing", "swing", {0, 0, 1}, 15.0f},
    {"Squash", "squash", {0, 1, 0}, 0.1f},
};

class AnimatorKinds : public AnimatorClipTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(AnimatorKinds, FollowTheirFormulaAroundTheRestPose) {
    const KindCase& k = GetParam();
    // The formulas below use the unscaled axis, so the factor of 3 must have no effect on the
    // pose.
    Clip("go", k.kind, k.axis * 3.0f, k.amplitude, 1.5f, 0.1f);  // the axis need not be unit length
    anim->SetBool("go", true);
    GoLive();
    for (int step = 0; step < 8; ++step) {
        RunFor(0.07f);
        // The parameter is set before going live and the speed is left alone, so the scene's time
        // is also the clip's time.
        const float w = Wave(k.amplitude, 1.5f, 0.1f, Time::time());
        glm::vec3 pos = restPos, scale = restScale;
        glm::quat rot = restRot;
        // Converting to a string makes this compare the text and not the two pointers.
        if (k.kind == std::string("bob")) pos += k.axis * w;
        // The absolute value gives two hops in each cycle and keeps the part from dipping below
        // its rest position.
        if (k.kind == std::string("hop")) pos += k.axis * std::abs(w);
        if (k.kind == std::string("swing")) rot = restRot * glm::angleAxis(glm::radians(w), k.axis);
        // The height changes by the wave and the other two axes by half of it the opposite way. At
        // a wave of 0.1 the factors are 0.95, 1.1 and 0.95, so the leg's rest height scale of 2
        // becomes 2.2.
        if (k.kind == std::string("squash")) scale *= glm::vec3(1 - w / 2, 1 + w, 1 - w / 2);
        ASSERT_TRUE(Near(L().localPosition(), pos, 1e-5f)) << "t " << Time::time();
        ASSERT_TRUE(SameRotation(L().localRotation(), rot)) << "t " << Time::time();
        ASSERT_TRUE(Near(L().localScale(), scale, 1e-5f)) << "t " << Time::time();
    }
}

INSTANTIATE_TEST_SUITE_P(Animator, AnimatorKinds, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnimatorClipTest, ClipsOnOnePartAddUp) {
    Clip("Walk", "bob", {0, 1, 0}, 0.01f, 4.0f);
    Clip("Hold", "bob", {0, 0, 1}, 0.05f, 0.0f, 0.25f);  // a held pose: frequency 0 at a quarter cycle
    anim->SetBool("Walk", true);
    anim->SetBool("Hold", true);
    GoLive();
    RunFor(0.31f);
    // The two bobs move along different axes, so each contribution can be read separately: the
    // walking wave in y and the held 0.05 in z.
    EXPECT_TRUE(Near(L().localPosition(), restPos + glm::vec3(0, Wave(0.01f, 4, 0, 0.31f), 0.05f), 1e-5f));
}

// Parts whose clips agree in all but one of frequency, phase, amplitude and axis: each still gets its own
// pose (a character's legs share waves and turns, and what they share must not leak into a part that
// differs), and two parts that agree in everything get the same one.
TEST_F(AnimatorClipTest, PartsWithAlikeClipsEachFollowTheirOwn) {
    struct Row {
        const char* name;
        glm::vec3 axis;
        float amplitude, frequency, phase;
    };
    const Row rows[] = {
        {"first", {1, 0, 0}, 25, 2.5f, 0.0f},           {"same as first", {1, 0, 0}, 25, 2.5f, 0.0f},
        {"other phase", {1, 0, 0}, 25, 2.5f, 0.5f},     {"other frequency", {1, 0, 0}, 25, 1.2f, 0.0f},
        {"other amplitude", {1, 0, 0}, 15, 2.5f, 0.0f}, {"other axis", {0, 1, 0}, 25, 2.5f, 0.0f},
    };
    std::vector<SceneObject*> parts;
    for (const Row& r : rows) {
        SceneObject* part = scene->CreateObject(r.name, &model->transform(), false);
        parts.push_back(part);
        Clip("Walk", "swing", r.axis, r.amplitude, r.frequency, r.phase, &part->transform());
        // A bob of the same wave on the same parts: waves are shared between kinds too.
        Clip("Walk", "bob", {0, 1, 0}, 0.01f, r.frequency, r.phase, &part->transform());
    }
    anim->SetBool("Walk", true);
    // The extra parts have to go live together with the animated object, so the fixture's GoLive
    // is not enough here.
    std::vector<SceneObject*> live{model, leg};
    live.insert(live.end(), parts.begin(), parts.end());
    scene->GoLive(live);
    for (const float t : {0.13f, 0.37f}) {
        // The loop's times are absolute, so only the remainder is run: 13 frames to reach 0.13 s
        // and then 24 more to reach 0.37 s.
        RunFor(t - Time::time());
        for (size_t i = 0; i < parts.size(); ++i) {
            const Row& r = rows[i];
            const Transform& p = parts[i]->transform();
            // These parts were created without a pose of their own, so the expected rotation has
            // no rest rotation in it.
            const glm::quat want = glm::angleAxis(glm::radians(Wave(r.amplitude, r.frequency, r.phase, t)),
                                                  glm::normalize(r.axis));
            EXPECT_TRUE(SameRotation(p.localRotation(), want)) << r.name << " at " << t;
            EXPECT_TRUE(Near(p.localPosition(), glm::vec3(0, Wave(0.01f, r.frequency, r.phase, t), 0), 1e-5f))
                << r.name << " at " << t;
        }
        // The first two rows are equal in everything, so their rotations must match exactly and
        // not just within the tolerance.
        EXPECT_EQ(parts[0]->transform().localRotation(), parts[1]->transform().localRotation());
    }
}

TEST_F(AnimatorClipTest, SpeedScalesPlaybackAndZeroFreezesThePose) {
    Clip("Walk", "bob", {0, 1, 0}, 0.1f, 1.0f);
    anim->SetBool("Walk", true);
    anim->speed = 2.0f;
    GoLive();
    RunFor(0.1f);
    // At double speed, 0.1 s of frames moves the clip on by 0.2 s.
    EXPECT_NEAR(L().localPosition().y, restPos.y + Wave(0.1f, 1, 0, 0.2f), 1e-5f);
    anim->speed = 0.0f;
    const glm::vec3 frozen = L().localPosition();
    RunFor(0.3f);
    EXPECT_EQ(L().localPosition(), frozen);
    anim->speed = 1.0f;
    RunFor(0.05f);
    // The frozen 0.3 s adds nothing, so the clip is at 0.2 plus 0.05 s, a quarter cycle, where the
    // wave is at its full 0.1.
    EXPECT_NEAR(L().localPosition().y, restPos.y + Wave(0.1f, 1, 0, 0.25f), 1e-5f) << "playback resumes";
}

TEST_F(AnimatorClipTest, ClipsFadeInAndOutOverTheBlendTime) {
    anim->blendTime = 0.2f;
    // The held pose has a constant height of 0.1, so the leg's offset shows the fade weight
    // directly.
    Clip("Hold", "bob", {0, 1, 0}, 0.1f, 0.0f, 0.25f);
    GoLive();
    RunFor(0.05f);
    anim->SetBool("Hold", true);
    RunFor(0.1f);
    // Half of the 0.2 s blend time has passed, so the weight is 0.5 and the offset 0.05.
    EXPECT_NEAR(anim->ClipWeight(0), 0.5f, 1e-4f);
    EXPECT_NEAR(L().localPosition().y, restPos.y + 0.05f, 1e-5f);
    RunFor(0.2f);
    EXPECT_EQ(anim->ClipWeight(0), 1.0f);
    anim->SetBool("Hold", false);
    RunFor(0.05f);
    // After 0.05 s of fading out, a quarter of the weight is gone, which leaves 0.75 of 0.1.
    EXPECT_NEAR(L().localPosition().y, restPos.y + 0.075f, 1e-5f);
    RunFor(0.2f);
    EXPECT_EQ(anim->ClipWeight(0), 0.0f);
    EXPECT_EQ(L().localPosition(), restPos) << "back exactly at rest once faded out";
}

TEST_F(AnimatorClipTest, ASpinFinishesItsTurnAfterItsParameterGoesFalse) {
    Clip("Chase", "spin", {0, 1, 0}, 360.0f, 1.0f);  // one turn a second
    anim->SetBool("Chase", true);
    GoLive();
    // A quarter of a second at one turn a second is a quarter turn. The later checks fall at 0.75
    // s, which is three quarters of a turn, and at 1.05 s, just after the turn is complete.
    RunFor(0.25f);
    EXPECT_TRUE(SameRotation(L().localRotation(),
                             restRot * glm::angleAxis(glm::half_pi<float>(), glm::vec3(0, 1, 0))));
    anim->SetBool("Chase", false);
    RunFor(0.5f);
    EXPECT_TRUE(SameRotation(L().localRotation(),
                             restRot * glm::angleAxis(glm::pi<float>() * 1.5f, glm::vec3(0, 1, 0))))
        << "still turning";
    RunFor(0.3f);
    EXPECT_TRUE(SameRotation(L().localRotation(), restRot));
    RunFor(1.0f);
    EXPECT_TRUE(SameRotation(L().localRotation(), restRot)) << "and stays at rest";
}

TEST_F(AnimatorClipTest, APartNoClipPosesIsLeftToOtherCode) {
    Clip("Walk", "bob", {0, 1, 0}, 0.1f, 1.0f);
    anim->SetBool("Walk", true);
    GoLive();
    RunFor(0.1f);
    anim->SetBool("Walk", false);
    // This frame lets the clip end and put the leg back. A position set from outside afterwards
    // must survive the frames that follow.
    RunFor(kDt);
    leg->transform().SetLocalPosition({1, 2, 3});
    RunFor(0.1f);
    EXPECT_EQ(L().localPosition(), glm::vec3(1, 2, 3));
}

TEST_F(AnimatorClipTest, APartIsWrittenOnlyWhereAndWhileAClipChangesIt) {
    // The leg's version counts writes (each one marks its subtree as moved, which wakes what watches it).
    anim->blendTime = 0.02f;
    Clip("Walk", "bob", {0, 1, 0}, 0.1f, 1.0f, 0.1f);
    Clip("Wag", "swing", {0, 1, 0}, 10.0f, 1.0f, 0.1f);
    GoLive();
    RunFor(0.1f);
    uint32_t v = L().version();
    RunFor(0.5f);
    EXPECT_EQ(L().version(), v) << "no clip on: the leg is not touched";

    anim->SetBool("Walk", true);
    RunFor(kDt);
    // The count starts after the clip's first frame, so it covers ten frames of plain playback and
    // should grow by one for each.
    v = L().version();
    RunFor(10 * kDt);
    EXPECT_EQ(L().version(), v + 10) << "a bob writes the position alone, once a frame";
    EXPECT_TRUE(SameRotation(L().localRotation(), restRot));
    EXPECT_EQ(L().localScale(), restScale);

    anim->SetBool("Walk", false);
    anim->SetBool("Wag", true);
    anim->SetBool("Wag", false);  // on and off again before any frame: never starts
    // 0.1 s is well past the 0.02 s fade, so the leg has been put back before the next version is
    // taken.
    RunFor(0.1f);
    EXPECT_EQ(L().localPosition(), restPos) << "faded out and put back";
    v = L().version();
    RunFor(0.5f);
    EXPECT_EQ(L().version(), v) << "and left alone from then on";
}

TEST_F(AnimatorClipTest, RefreshClipsTakesNewClipsAndPutsPosedPartsBackFirst) {
    Clip("Walk", "bob", {0, 1, 0}, 0.1f, 1.0f);
    anim->SetBool("Walk", true);
    GoLive();
    RunFor(0.1f);
    ASSERT_NE(L().localPosition(), restPos);
    // Added once the object is already live, so the animator takes it only through RefreshClips.
    // The leg is in the middle of a bob at this point.
    Clip("Walk", "swing", {1, 0, 0}, 10.0f, 1.0f);
    anim->RefreshClips();
    EXPECT_EQ(L().localPosition(), restPos) << "the rest pose is not taken from a posed part";
    EXPECT_EQ(anim->clipCount(), 2u);
    RunFor(0.1f);
    EXPECT_FALSE(SameRotation(L().localRotation(), restRot));
}

TEST_F(AnimatorClipTest, ClipsWithBadDataAreLeftOutWithAMessage) {
    Log::ClearRecent();
    SceneObject* stranger = scene->CreateObject("stranger", nullptr, false);
    Clip("Walk", "wiggle", {1, 0, 0}, 1, 1);
    Clip("", "bob", {1, 0, 0}, 1, 1);
    Clip("Walk", "bob", {1, 0, 0}, 1, 1, 0, &model->transform());     // the animated object itself
    Clip("Walk", "bob", {1, 0, 0}, 1, 1, 0, &stranger->transform());  // not below it
    Clip("Walk", "bob", {0, 0, 0}, 1, 1);
    Clip("Walk", "bob", {0, 1, 0}, 0.1f, 1);  // the one good clip
    AnimClip* noPart = Clip("Walk", "bob", {0, 1, 0}, 1, 1);
    // Cleared after the clip is made, because the helper puts the leg in place of a null part.
    noPart->part = nullptr;
    anim->SetBool("Walk", true);
    scene->GoLive({model, leg, stranger});
    RunFor(0.1f);
    EXPECT_EQ(anim->clipCount(), 1u);
    // Six clips are bad: an unknown kind, an empty parameter, the animated object itself as the
    // part, a part outside its tree, a zero axis and no part at all. Each should log one error
    // that names the animator.
    int errors = 0;
    for (const LogLine& l : Log::Recent())
        if (l.level == LogLevel::Error && l.text.find("Animator on \"cat\"") != std::string::npos) ++errors;
    EXPECT_EQ(errors, 6);
    EXPECT_EQ(model->transform().localPosition(), glm::vec3(0.0f));
    EXPECT_EQ(stranger->transform().localPosition(), glm::vec3(0.0f));
}

TEST(Animator, ParametersDefaultToFalseAndKeepTheirValue) {
    Scene scene;
    Animator* a = scene.CreateObject("a")->AddComponent<Animator>();
    EXPECT_FALSE(a->GetBool("Walk"));
    a->SetBool("Walk", true);
    a->SetBool("Hold", false);
    a->SetBool("Walk", true);
    EXPECT_TRUE(a->GetBool("Walk"));
    EXPECT_FALSE(a->GetBool("Hold"));
    // Setting the same name again changes its entry and adds no second one, so three calls leave
    // two parameters.
    EXPECT_EQ(a->parameters().size(), 2u);
}

TEST_F(AnimatorClipTest, ASlideMovesAnInterfacePartByItsLayoutAndPutsItBack) {
    auto* rt = leg->AddComponent<RectTransform>();
    rt->anchoredPosition = {10, -20};
    // A held pose: 40 units up while "up" is true, faded in and out over 0.2 s.
    anim->blendTime = 0.2f;
    // Only the axis's x and y count, and (0, 2) normalises to (0, 1), so the full slide is 40
    // units. After 0.1 s of the 0.2 s fade it is 20, which takes the part from -20 to 0.
    Clip("up", "slide", {0, 2, 7}, 40, 0.0f, 0.25f);
    GoLive();
    anim->SetBool("up", true);
    RunFor(0.1f);
    EXPECT_NEAR(rt->anchoredPosition.y, -20 + 20, 1e-3f) << "half faded in";
    RunFor(0.2f);
    EXPECT_NEAR(rt->anchoredPosition.x, 10, 1e-4f);
    EXPECT_NEAR(rt->anchoredPosition.y, -20 + 40, 1e-3f) << "the axis's z is ignored, its xy normalised";
    EXPECT_TRUE(Near(L().localPosition(), restPos)) << "the transform is left alone";
    anim->SetBool("up", false);
    RunFor(0.3f);
    EXPECT_NEAR(rt->anchoredPosition.y, -20, 1e-4f);
}

TEST_F(AnimatorClipTest, ASlideOnAPartWithoutARectTransformIsLeftOutWithAnError) {
    // The capture has to exist before the object goes live, so that it catches the message about
    // the rejected clip.
    LogCapture log;
    Clip("up", "slide", {0, 1, 0}, 40, 0.0f, 0.25f);
    Clip("up", "bob", {0, 1, 0}, 1, 1.0f);
    GoLive();
    RunFor(kDt);
    // The slide is left out, but the bob with the same parameter on the same part still counts.
    EXPECT_EQ(anim->clipCount(), 1u);
    EXPECT_TRUE(log.Contains("slides a part without a RectTransform", LogLevel::Error)) << log.All();
}

}  // namespace
}  // namespace cattery
