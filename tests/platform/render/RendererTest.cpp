// The GL renderer on the software driver: batching keeps the draw calls flat, render targets and
// culling masks, and what the main camera shows where. GL must be there: CI has Mesa.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/app/GlWindow.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawList.h"
#include "platform/render/ImageIO.h"
#include "platform/render/Light.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Model.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/Renderer.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"

namespace cattery {
namespace {

std::unique_ptr<GlWindow> OpenGl() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string why;
    WindowOptions o;
    o.hidden = true;
    o.fitToDisplay = false;
    o.width = 64;
    o.height = 64;
    auto w = GlWindow::Open(o, &why);
    EXPECT_NE(w, nullptr) << "no GL context on the offscreen driver: " << why;
    return w;
}

std::shared_ptr<Model> Cube(glm::vec3 colour) {
    auto m = std::make_shared<Model>();
    PrimitiveDesc d;
    d.size = glm::vec3(1.0f);
    d.color = glm::vec4(colour, 1.0f);
    m->AddPart("cube", d);
    return m;
}

struct Stage {
    Scene scene;
    Camera* cam = nullptr;

    Stage() {
        SceneObject* c = scene.CreateObject("cam");
        c->tag = "MainCamera";
        cam = c->AddComponent<Camera>();
        cam->backgroundColor = Color(0, 0, 0, 1);
        c->transform().SetPosition({0, 10, -10});
        c->transform().LookAt(glm::vec3(0.0f));
        SceneObject* sun = scene.CreateObject("sun");
        sun->AddComponent<Light>();
        sun->transform().SetEulerAngles({60, 30, 0});
    }
    MeshFilter* Add(const std::shared_ptr<Model>& m, glm::vec3 at, bool isStatic, int layer = 0) {
        SceneObject* o = scene.CreateObject("thing");
        o->layer = layer;
        o->transform().SetPosition(at);
        auto* f = o->AddComponent<MeshFilter>();
        f->model = m;
        f->isStatic = isStatic;
        return f;
    }
};

TEST(Renderer, DrawCallsDoNotGrowWithTheNumberOfStaticOrRepeatedObjects) {
    auto gl = OpenGl();
    ASSERT_TRUE(gl);
    struct Case {
        int statics, dynamics;
    };
    int calls[2][2] = {};
    const Case cases[] = {{4, 3}, {300, 200}};
    for (int i = 0; i < 2; ++i) {
        Stage s;
        auto a = Cube({1, 0, 0}), b = Cube({0, 1, 0});
        // All in one floor cell of the static batches, all in view.
        for (int k = 0; k < cases[i].statics; ++k)
            s.Add(a, {0.2f + float(k % 20) * 0.38f, 0, 0.2f + float(k / 20) * 0.5f}, true);
        for (int k = 0; k < cases[i].dynamics; ++k)
            s.Add(b, {float(k % 10) * 0.5f - 2.5f, 1, float(k / 10) * 0.3f}, false);
        Renderer r(s.scene);
        OffscreenTarget fb(64, 64, 1);
        r.SetScreen(64, 64, fb.framebuffer());
        r.DrawFrame();
        calls[i][0] = r.stats().drawCalls;
        EXPECT_EQ(r.stats().instances, cases[i].dynamics) << "every dynamic cube is in view";
        r.DrawFrame();
        calls[i][1] = r.stats().drawCalls;
        EXPECT_EQ(r.stats().staticRebuilds, 1) << "nothing moved: the static batch stays";
        EXPECT_EQ(r.stats().staticShadowDraws, 1) << "nothing moved: the static shadow depth stays";
    }
    // First frame: the static and the moving casters' shadows, then the static batch and one instanced
    // call for the moving cubes. Later frames keep the static shadow.
    EXPECT_EQ(calls[0][0], 4);
    EXPECT_EQ(calls[0][1], 3);
    EXPECT_EQ(calls[1][0], calls[0][0]);
    EXPECT_EQ(calls[1][1], calls[0][1]);
}

TEST(Renderer, MovingAStaticObjectRebuildsItsBatch) {
    auto gl = OpenGl();
    ASSERT_TRUE(gl);
    Stage s;
    MeshFilter* f = s.Add(Cube({1, 1, 1}), {0, 0, 0}, true);
    Renderer r(s.scene);
    OffscreenTarget fb(64, 64, 1);
    r.SetScreen(64, 64, fb.framebuffer());
    r.DrawFrame();
    f->transform().SetPosition({1, 0, 0});
    r.DrawFrame();
    EXPECT_EQ(r.stats().staticRebuilds, 2);
    f->sceneObject().SetActive(false);
    r.DrawFrame();
    EXPECT_EQ(r.stats().staticRebuilds, 3);
    EXPECT_EQ(r.stats().drawCalls, 0) << "nothing left to draw";
}

TEST(Renderer, ACameraDrawsOnlyItsLayersIntoTheTargetItsPathNames) {
    auto gl = OpenGl();
    ASSERT_TRUE(gl);
    RegisterRenderTargets({"RenderTex/0", "RenderTex/1", "RenderTex/2", "RenderTex/3", "RenderTex/show"}, 32);
    auto target = RenderTexture::Get("RenderTex/show");
    EXPECT_EQ(Resources::Load<Texture>("RenderTex/show").get(), target.get()) << "one target per path";
    EXPECT_EQ(Resources::Load<RenderTexture>("RenderTex/3").get(), RenderTexture::Get("RenderTex/3").get());
    EXPECT_EQ(Resources::Load<RenderTexture>("RenderTex/999"), nullptr);

    Stage s;
    s.cam->backgroundColor = Color(0, 0, 1, 1);
    // A portrait camera far from the shop sees a red cube on layer 8 behind a green one on layer 0.
    SceneObject* pc = s.scene.CreateObject("portrait");
    Camera* portrait = pc->AddComponent<Camera>();
    portrait->targetTexture = target;
    portrait->cullingMask = 1 << 8;
    portrait->backgroundColor = Color(0, 0, 0, 1);
    pc->transform().SetPosition({800, 800, 795});
    s.Add(Cube({1, 0, 0}), {800, 800, 800}, false, 8);
    s.Add(Cube({0, 1, 0}), {800, 800, 798}, false, 0);
    // The screen shows the target through a texture view over the whole canvas.
    SceneObject* ui = s.scene.CreateObject("ui");
    ui->AddComponent<Canvas>()->size = {64, 64};
    ui->AddComponent<RectTransform>();
    SceneObject* view = s.scene.CreateObject("view", &ui->transform());
    auto* rt = view->AddComponent<RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    rt->sizeDelta = {0, 0};
    view->AddComponent<RawImage>()->texture = target;

    Renderer r(s.scene);
    OffscreenTarget fb(64, 64, 1);
    r.SetScreen(64, 64, fb.framebuffer());
    r.DrawFrame();
    EXPECT_EQ(target->renderedFrames, 1u);
    std::vector<uint8_t> px;
    fb.ReadPixels(px);
    const uint8_t* centre = &px[(32 * 64 + 32) * 4];
    EXPECT_GT(centre[0], 60) << "the red cube on the camera's layer";
    EXPECT_LT(centre[1], 20) << "the green cube is on a layer the camera does not draw";
    EXPECT_LT(centre[2], 20) << "the target covers the screen's background";
}

TEST(Renderer, ACameraDrawsItsTargetOnlyInFramesThatShowIt) {
    auto gl = OpenGl();
    ASSERT_TRUE(gl);
    RegisterRenderTargets({"RenderTex/0", "RenderTex/1", "RenderTex/2", "RenderTex/3", "RenderTex/show"}, 32);
    auto target = RenderTexture::Get("RenderTex/2");
    const uint64_t before = target->renderedFrames;
    Stage s;
    SceneObject* pc = s.scene.CreateObject("portrait");
    Camera* portrait = pc->AddComponent<Camera>();
    portrait->targetTexture = target;
    portrait->cullingMask = 1 << 8;
    SceneObject* ui = s.scene.CreateObject("ui");
    ui->AddComponent<Canvas>()->size = {64, 64};
    ui->AddComponent<RectTransform>();
    SceneObject* view = s.scene.CreateObject("view", &ui->transform());
    view->AddComponent<RectTransform>()->sizeDelta = {20, 20};
    view->AddComponent<RawImage>()->texture = target;
    // A cube far out of the main camera's sight, painted with the target.
    MeshFilter* painted = s.Add(Cube({1, 1, 1}), {500, 0, 0}, false);
    auto* paint = painted->sceneObject().AddComponent<MeshRenderer>();

    Renderer r(s.scene);
    OffscreenTarget fb(64, 64, 1);
    r.SetScreen(64, 64, fb.framebuffer());
    struct Step {
        const char* what;
        bool viewOn, painted;
        uint64_t frames;  // drawn into the target so far
    };
    const Step steps[] = {
        {"shown by a texture view", true, false, 1},
        {"the view switched off: nothing shows it", false, false, 1},
        {"shown again: drawn in that same frame", true, false, 2},
        {"a material drawn with it shows it too", false, true, 3},
        {"neither", false, false, 3},
    };
    for (const Step& st : steps) {
        view->SetActive(st.viewOn);
        paint->material().mainTexture = st.painted ? target : nullptr;
        r.DrawFrame();
        EXPECT_EQ(target->renderedFrames - before, st.frames) << st.what;
    }
}

TEST(Renderer, TheSceneUnderOpaqueInterfaceIsMaskedAndThePictureStaysTheSame) {
    auto gl = OpenGl();
    ASSERT_TRUE(gl);
    // A 16 x 16 sprite: a see-through rim two texels wide round an opaque green middle, drawn over the
    // whole 64 x 64 screen, so its middle is magnified four times over a big red cube (and covers enough
    // of the screen for the interface to hide what it covers).
    Image8 img{16, 16, {}};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool rim = x < 2 || y < 2 || x >= 14 || y >= 14;
            img.rgba.insert(img.rgba.end(), {0, 200, 0, uint8_t(rim ? 0 : 255)});
        }
    const auto file = std::filesystem::temp_directory_path() / "cattery-mask-sprite.png";
    std::string why;
    ASSERT_TRUE(WritePng(file, img, &why)) << why;
    auto tex = std::make_shared<Texture>(16, 16);
    tex->file = file;

    Stage s;
    s.cam->backgroundColor = Color(0, 0, 1, 1);
    s.Add(Cube({1, 0, 0}), {0, 0, 0}, false)->transform().SetLocalScale(glm::vec3(9.0f));
    SceneObject* ui = s.scene.CreateObject("ui");
    ui->AddComponent<Canvas>()->size = {64, 64};
    ui->AddComponent<RectTransform>();
    // Under the sprite's left part, a plain purple bar: hidden where the sprite's middle covers it.
    SceneObject* under = s.scene.CreateObject("under", &ui->transform());
    auto* ur = under->AddComponent<RectTransform>();
    ur->anchorMin = {0, 0};
    ur->anchorMax = {0, 1};
    ur->pivot = {0, 0.5f};
    ur->sizeDelta = {40, 0};
    under->AddComponent<Image>()->color = Color(1, 0, 1, 0.5f);
    SceneObject* o = s.scene.CreateObject("sprite", &ui->transform());
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    rt->sizeDelta = {0, 0};
    auto* image = o->AddComponent<Image>();
    image->sprite = Sprite::Whole(tex);

    Renderer r(s.scene);
    OffscreenTarget fb(64, 64, 4);
    r.SetScreen(64, 64, fb.framebuffer());
    std::vector<uint8_t> masked, plain;
    r.DrawFrame();
    EXPECT_EQ(r.stats().maskDraws, 2) << "the sprite's middle is opaque: masked under the scene and the bar";
    fb.ReadPixels(masked);
    // A hair less than opaque: nothing is masked, and every pixel is drawn over the scene.
    image->color = Color(1, 1, 1, 254.0f / 255.0f);
    r.DrawFrame();
    EXPECT_EQ(r.stats().maskDraws, 0);
    fb.ReadPixels(plain);

    ASSERT_EQ(masked.size(), plain.size());
    int differ = 0;
    for (size_t i = 0; i < masked.size(); ++i)
        if (std::abs(int(masked[i]) - int(plain[i])) > 2) ++differ;
    EXPECT_EQ(differ, 0) << "the masks left out only pixels the sprite paints over";
    const uint8_t* middle = &masked[(32 * 64 + 32) * 4];
    EXPECT_EQ(middle[0], 0);
    EXPECT_EQ(middle[1], 200);
    const uint8_t* rim = &masked[(32 * 64 + 1) * 4];
    EXPECT_GT(rim[0], 60) << "the cube shows through the rim";
    EXPECT_GT(rim[2], 60) << "and the bar over it";
}

TEST(Renderer, ATargetCountsAsOpaqueOnlyWhileItsCameraClearsItOpaque) {
    auto gl = OpenGl();
    ASSERT_TRUE(gl);
    RegisterRenderTargets({"RenderTex/0", "RenderTex/1", "RenderTex/2", "RenderTex/3", "RenderTex/show"}, 32);
    auto target = RenderTexture::Get("RenderTex/3");
    Stage s;
    s.cam->backgroundColor = Color(0, 0, 1, 1);
    SceneObject* pc = s.scene.CreateObject("portrait");
    Camera* portrait = pc->AddComponent<Camera>();
    portrait->targetTexture = target;
    portrait->cullingMask = 0;
    portrait->backgroundColor = Color(0, 1, 0, 1);
    SceneObject* ui = s.scene.CreateObject("ui");
    ui->AddComponent<Canvas>()->size = {64, 64};
    ui->AddComponent<RectTransform>();
    auto full = [&](const char* name) {
        SceneObject* o = s.scene.CreateObject(name, &ui->transform());
        auto* rt = o->AddComponent<RectTransform>();
        rt->anchorMin = {0, 0};
        rt->anchorMax = {1, 1};
        rt->sizeDelta = {0, 0};
        return o;
    };
    full("bar")->AddComponent<Image>()->color = Color(1, 0, 1, 0.5f);
    full("view")->AddComponent<RawImage>()->texture = target;

    Renderer r(s.scene);
    OffscreenTarget fb(64, 64, 1);
    r.SetScreen(64, 64, fb.framebuffer());
    std::vector<uint8_t> px;
    // Never drawn, the target is see-through: the bar shows.
    pc->SetActive(false);
    r.DrawFrame();
    EXPECT_EQ(r.stats().maskDraws, 0);
    fb.ReadPixels(px);
    const uint8_t* centre = &px[(32 * 64 + 32) * 4];
    EXPECT_GT(centre[0], 100) << "the bar through the blank target";
    pc->SetActive(true);
    r.DrawFrame();
    EXPECT_EQ(r.stats().maskDraws, 2) << "the portrait hides the scene and the bar";
    fb.ReadPixels(px);
    EXPECT_EQ(centre[0], 0);
    EXPECT_EQ(centre[1], 255);
    EXPECT_EQ(centre[2], 0);
}

TEST(Renderer, ABelowFullRenderScaleDrawsTheSceneSmallerAndKeepsTheInterfaceSharp) {
    auto gl = OpenGl();
    ASSERT_TRUE(gl);
    Stage s;
    s.cam->backgroundColor = Color(0, 0, 1, 1);
    s.Add(Cube({1, 0, 0}), {0, 0, 0}, false);
    // A white bar over the left half of the canvas, whose right edge falls between two pixels.
    SceneObject* ui = s.scene.CreateObject("ui");
    ui->AddComponent<Canvas>()->size = {64, 64};
    ui->AddComponent<RectTransform>();
    SceneObject* bar = s.scene.CreateObject("bar", &ui->transform());
    auto* rt = bar->AddComponent<RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {0, 0};
    rt->pivot = {0, 0};
    rt->sizeDelta = {29, 8};
    bar->AddComponent<Image>();

    Renderer r(s.scene);
    OffscreenTarget fb(64, 64, 1);
    r.SetScreen(64, 64, fb.framebuffer());
    std::vector<uint8_t> full, half;
    r.DrawFrame();
    // The depth mask under the opaque bar comes and goes with the scene's size: not counted here.
    const int fullCalls = r.stats().drawCalls - r.stats().maskDraws;
    fb.ReadPixels(full);
    r.SetRenderScale(0.5f);
    r.DrawFrame();
    fb.ReadPixels(half);
    EXPECT_EQ(r.stats().drawCalls - r.stats().maskDraws, fullCalls + 1)
        << "one more: the scene drawn up to the screen";

    auto at = [](const std::vector<uint8_t>& px, int x, int yFromBottom) {
        return &px[(size_t(63 - yFromBottom) * 64 + size_t(x)) * 4];
    };
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(at(half, 32, 32)[c], at(full, 32, 32)[c], 3) << "the cube's middle, channel " << c;
    for (int x = 26; x < 32; ++x)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(at(half, x, 4)[c], at(full, x, 4)[c]) << "the bar's edge at x = " << x;
    EXPECT_EQ(at(half, 28, 4)[1], 255) << "inside the bar";
    EXPECT_LT(at(half, 29, 4)[1], 40) << "just past it: the interface is not filtered";

    struct Case {
        float asked, kept;
    };
    for (const Case c : {Case{0.0f, 0.25f}, Case{2.0f, 1.0f}, Case{std::nanf(""), 1.0f}, Case{0.6f, 0.6f}}) {
        r.SetRenderScale(c.asked);
        EXPECT_FLOAT_EQ(r.renderScale(), c.kept) << c.asked;
    }
    r.SetRenderScale(1.0f);
    r.DrawFrame();
    EXPECT_EQ(r.stats().drawCalls - r.stats().maskDraws, fullCalls)
        << "back at full scale the scene goes straight to the screen";
}

// What moves is drawn into the shadow map only when its shadow can fall into the main camera's view:
// a caster out of sight still shadows what the camera sees, one whose shadow lands out of sight is left
// out.
TEST(Renderer, OnlyMovingCastersWhoseShadowReachesTheViewAreDrawnIntoTheShadowMap) {
    auto gl = OpenGl();
    ASSERT_TRUE(gl);
    Stage s;
    MeshFilter* floor = s.Add(Cube({0.5f, 0.5f, 0.5f}), {0, -0.1f, 0}, true);
    floor->castShadows = false;
    floor->transform().SetLocalScale({60, 0.2f, 60});
    const glm::vec3 sun = glm::normalize(Light::main(s.scene)->transform().forward());
    ASSERT_LT(sun.y, -0.5f);
    // Where a caster at `height` stands for its shadow's middle to land on `ground`.
    auto above = [&](glm::vec3 ground, float height) { return ground - sun * (height / -sun.y); };
    s.Add(Cube({0, 1, 0}), {-3, 0.5f, 3}, false);
    // High up behind the camera, its shadow on the middle of the screen.
    MeshFilter* overhead = s.Add(Cube({0, 0, 1}), above({0, 0, 0}, 20.0f), false);
    overhead->transform().SetLocalScale(glm::vec3(3.0f));
    // Level with the camera, to its side: inside the sun's box round the view, its shadow beside it.
    MeshFilter* aside = s.Add(Cube({0, 0, 1}), {10, 10, -10}, false);

    Plane view[6];
    s.cam->pixelWidth = s.cam->pixelHeight = 64;
    FrustumPlanes(s.cam->projectionMatrix() * s.cam->worldToCameraMatrix(), view);
    for (const MeshFilter* f : {overhead, aside})
        ASSERT_FALSE(SphereVisible(view, f->transform().position(), 2.6f)) << "out of the camera's sight";
    const glm::vec3 asideLands = aside->transform().position() + sun * (10.0f / -sun.y);
    ASSERT_FALSE(SphereVisible(view, asideLands, 1.0f)) << "the side cube's shadow is out of sight";

    Renderer r(s.scene);
    OffscreenTarget fb(64, 64, 1);
    r.SetScreen(64, 64, fb.framebuffer());
    r.DrawFrame();
    EXPECT_EQ(r.stats().shadowCasters, 2) << "the cube in view and the one overhead";
    std::vector<uint8_t> shaded, lit;
    fb.ReadPixels(shaded);
    overhead->sceneObject().SetActive(false);
    r.DrawFrame();
    EXPECT_EQ(r.stats().shadowCasters, 1);
    fb.ReadPixels(lit);
    const size_t middle = (32 * 64 + 32) * 4;
    EXPECT_LT(int(shaded[middle]) + 20, int(lit[middle])) << "the overhead cube's shadow is on the floor";
}

// The sweep of a caster along the sun against a box-shaped view: the cases a culling test gets wrong
// when it checks only the caster's own sphere or only where its shadow lands.
TEST(ShadowReach, ASweptCasterReachesTheViewWhereverItsShadowOrItselfIsInside) {
    ShadowReach reach;
    // The view: the box -1 < x < 1, 0 < y < 4, -1 < z < 1, planes facing in.
    const Plane box[6] = {{{1, 0, 0}, 1},  {{-1, 0, 0}, 1}, {{0, 1, 0}, 0},
                          {{0, -1, 0}, 4}, {{0, 0, 1}, 1},  {{0, 0, -1}, 1}};
    std::copy(std::begin(box), std::end(box), reach.view);
    reach.sunDirection = glm::normalize(glm::vec3(1, -1, 0));
    reach.lowestReceiver = 0.0f;
    struct Case {
        glm::vec3 c;
        float r;
        bool reaches;
        const char* what;
    } cases[] = {
        {{0, 1, 0}, 0.5f, true, "inside the view"},
        {{-10, 10, 0}, 0.5f, true, "its shadow lands in the middle"},
        {{-10, 10, 3}, 0.5f, false, "its shadow lands beside the view"},
        {{-10, 10, 1.4f}, 0.5f, true, "its shadow's edge overlaps the view"},
        {{3, 1, 0}, 0.5f, false, "beside the view, its shadow further off"},
        {{-3, 1, 0}, 0.5f, false, "its shadow lands short of the view"},
        {{-3, 3, 0}, 0.5f, true, "its shadow ends on the view's floor"},
        {{0, -1, 0}, 0.5f, false, "under the lowest receiver"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reach.Reaches(c.c, c.r), c.reaches) << c.what;
    reach.sunDirection = glm::vec3(1, 0, 0);
    EXPECT_TRUE(reach.Reaches({-10, 10, 3}, 0.5f)) << "a level sun culls nothing";
}

}  // namespace
}  // namespace cattery
