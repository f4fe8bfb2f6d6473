// Sliced images: the nine parts and their UVs, when they rebuild, the border file next to a sprite's
// image, and the main scene's panels.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/CommandLine.h"
#include "app/Registration.h"
#include "platform/app/Engine.h"
#include "platform/core/Log.h"
#include "platform/image/Texture.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneLoader.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"
#include "support/TestFiles.h"
#include "support/TestWorld.h"

namespace cattery {
namespace {

using test::PngHeader;

// One quad of a mesh by its corners, so that meshes compare whatever order their parts come in.
struct Part {
    glm::vec2 min, max, uvMin, uvMax;
    // Sorts by the lower edge, then the left edge, so parts run in rows from the bottom, left to
    // right. The upper corner breaks ties, and the UVs take no part in the order: two quads on the
    // same rectangle with different UVs would compare as equal.
    auto Key() const { return std::make_tuple(min.y, min.x, max.y, max.x); }
    bool operator<(const Part& o) const { return Key() < o.Key(); }
};

// Cuts a mesh into quads of four vertices and sorts them for comparison with Grid. Corners 0 and 2
// alone are read, so this assumes upright rectangles, and z is dropped.
std::vector<Part> Parts(const UIMesh& m) {
    std::vector<Part> out;
    // These are EXPECT rather than ASSERT because a fatal assertion needs a function that returns
    // void. A bad count is reported here and the function still returns what it can.
    EXPECT_EQ(m.vertices.size() % 4, 0u);
    EXPECT_EQ(m.indices.size(), m.vertices.size() / 4 * 6);
    // The bound q + 3 leaves out an incomplete quad at the end instead of reading past the
    // vertices.
    for (size_t q = 0; q + 3 < m.vertices.size(); q += 4) {
        // AddQuad's order: bottom left, top left, top right, bottom right.
        const UIVertex& lo = m.vertices[q];
        const UIVertex& hi = m.vertices[q + 2];
        out.push_back({glm::vec2(lo.position), glm::vec2(hi.position), lo.uv0, hi.uv0});
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Every part of a grid of cuts with width and height, centre optional.
std::vector<Part> Grid(const std::vector<float>& x, const std::vector<float>& y, const std::vector<float>& u,
                       const std::vector<float>& v, bool centre) {
    // Builds the expected parts from cut positions: n cuts give n - 1 columns or rows. Here u must
    // be as long as x, and v as long as y, because cut i of one belongs to cut i of the other.
    std::vector<Part> out;
    for (size_t j = 0; j + 1 < y.size(); ++j)
        for (size_t i = 0; i + 1 < x.size(); ++i) {
            // Cells without area are left out, as the mesh is expected to leave them out. The cuts
            // 100, 130, 130, 160 give columns of 30, 0 and 30, so the middle column disappears.
            if (x[i + 1] <= x[i] || y[j + 1] <= y[j]) continue;
            // Cell (1, 1) is the centre only in a grid of four cuts per axis. A simple quad has
            // two cuts per axis and one cell, (0, 0), which this test cannot remove.
            if (!centre && i == 1 && j == 1) continue;
            out.push_back({{x[i], y[j]}, {x[i + 1], y[j + 1]}, {u[i], v[j]}, {u[i + 1], v[j + 1]}});
        }
    // The same order as in Parts, so the test can compare the two lists index by index.
    std::sort(out.begin(), out.end());
    return out;
}

class SlicedImage : public ::testing::Test {
protected:
    // With both anchors and the pivot at the bottom left, the position is the panel's lower left
    // corner and sizeDelta is its full size. Place(100, 200, 300, 200) covers x from 100 to 400
    // and y from 200 to 400.
    void Place(float x, float y, float w, float h) {
        rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
        rt->anchoredPosition = {x, y};
        rt->sizeDelta = {w, h};
    }
    // The rectangle is x, y, width and height in texture pixels; the border is left, bottom,
    // right, top. The texture gets a size but no picture, which is enough for tests that look at
    // geometry and UVs.
    static std::shared_ptr<Sprite> MakeSprite(int tw, int th, glm::vec4 rect, glm::vec4 border) {
        auto s = std::make_shared<Sprite>();
        s->texture = std::make_shared<Texture>(tw, th);
        s->rect = rect;
        s->border = border;
        return s;
    }

    // The members below are initialised in the order they are declared, and each uses an earlier
    // one. The scene has to come first, then the canvas, the panel object and its components.
    Scene scene;
    SceneObject* canvas = [this] {
        SceneObject* o = scene.CreateObject("Canvas");
        o->AddComponent<Canvas>()->size = {1000, 1000};
        return o;
    }();
    SceneObject* obj = scene.CreateObject("Panel", &canvas->transform());
    RectTransform* rt = obj->AddComponent<RectTransform>();
    Image* image = obj->AddComponent<Image>();
};

TEST_F(SlicedImage, CornersKeepTheirSizeEdgesAndCentreStretch) {
    // The generated panel: 128 x 128 with borders left 40, bottom 48, right 40, top 40.
    const auto panel = MakeSprite(128, 128, {0, 0, 128, 128}, {40, 48, 40, 40});
    // The cuts as shares of the texture: a = 0.3125, b = 0.375, c = 0.6875. One c serves both axes
    // because the right and top borders are both 40, and 128 - 40 = 88.
    const float a = 40.0f / 128, b = 48.0f / 128, c = 88.0f / 128;
    // A 64 x 32 part of a 128 x 64 atlas at (32, 16), with 8-pixel borders: UVs stay inside the part.
    const auto part = MakeSprite(128, 64, {32, 16, 64, 32}, {8, 8, 8, 8});
    struct Case {
        const char* name;
        std::shared_ptr<Sprite> sprite;
        glm::vec2 size;
        float multiplier;
        bool fillCenter;
        int32_t fillMethod;
        // Expected cuts: x and y in canvas units with the panel's corner at (100, 200) included, u
        // and v as shares of the whole texture.
        std::vector<float> x, y, u, v;
    };
    // In the first case the panel spans 100 to 400 across, so borders of 40 cut at 140 and 360;
    // upwards it spans 200 to 400 and is cut at 200 + 48 = 248 and 400 - 40 = 360. A multiplier of
    // 2 divides the borders, giving 20 on the left and 24 at the bottom, so the cuts move to 120
    // and 224 while the UVs stay the same.
    const Case cases[] = {
        {"larger than the sprite",
         panel,
         {300, 200},
         1,
         true,
         Image::None,
         {100, 140, 360, 400},
         {200, 248, 360, 400},
         {0, a, c, 1},
         {0, b, c, 1}},
        {"multiplier 2 halves the corners",
         panel,
         {300, 200},
         2,
         true,
         Image::None,
         {100, 120, 380, 400},
         {200, 224, 380, 400},
         {0, a, c, 1},
         {0, b, c, 1}},
        {"zero multiplier counts as 1",
         panel,
         {300, 200},
         0,
         true,
         Image::None,
         {100, 140, 360, 400},
         {200, 248, 360, 400},
         {0, a, c, 1},
         {0, b, c, 1}},
        // 80 of border across 60: each side gets 3/4; 88 up 44: each gets 1/2. No edges, no centre.
        {"smaller than the borders shrinks the corners",
         panel,
         {60, 44},
         1,
         true,
         Image::None,
         {100, 130, 130, 160},
         {200, 224, 224, 244},
         {0, a, c, 1},
         {0, b, c, 1}},
        {"exactly the borders: corners only",
         panel,
         {80, 88},
         1,
         true,
         Image::None,
         {100, 140, 140, 180},
         {200, 248, 248, 288},
         {0, a, c, 1},
         {0, b, c, 1}},
        {"without the centre",
         panel,
         {300, 200},
         1,
         false,
         Image::None,
         {100, 140, 360, 400},
         {200, 248, 360, 400},
         {0, a, c, 1},
         {0, b, c, 1}},
        {"a fill is ignored",
         panel,
         {300, 200},
         1,
         true,
         Image::Horizontal,
         {100, 140, 360, 400},
         {200, 248, 360, 400},
         {0, a, c, 1},
         {0, b, c, 1}},
        {"part of an atlas",
         part,
         {200, 100},
         1,
         true,
         Image::None,
         {100, 108, 292, 300},
         {200, 208, 292, 300},
         {0.25f, 0.3125f, 0.6875f, 0.75f},
         {0.25f, 0.375f, 0.625f, 0.75f}},
        {"zero border draws simple",
         MakeSprite(128, 128, {0, 0, 128, 128}, {0, 0, 0, 0}),
         {300, 200},
         1,
         true,
         Image::None,
         {100, 400},
         {200, 400},
         {0, 1},
         {0, 1}},
        {"one zero border leaves that side out",
         MakeSprite(128, 128, {0, 0, 128, 128}, {0, 32, 0, 0}),
         {300, 200},
         1,
         true,
         Image::None,
         {100, 100, 400, 400},
         {200, 232, 400, 400},
         {0, 0, 1, 1},
         {0, 0.25f, 1, 1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Place(100, 200, k.size.x, k.size.y);
        // One image serves all the cases, so every setting that a case can vary is assigned again
        // here; otherwise a value would carry over from the case before.
        image->sprite = k.sprite;
        image->type = Image::Sliced;
        image->pixelsPerUnitMultiplier = k.multiplier;
        image->fillCenter = k.fillCenter;
        image->fillMethod = k.fillMethod;
        // One half, so that a fill that was honoured would change the mesh. With a full amount the
        // case with Image::Horizontal could not tell an ignored fill from a complete one.
        image->fillAmount = 0.5f;
        image->Rebuild();
        const std::vector<Part> got = Parts(image->mesh());
        const std::vector<Part> want = Grid(k.x, k.y, k.u, k.v, k.fillCenter);
        // Fatal, because the loop below indexes got by the size of want. A mismatch ends the whole
        // test, not just this case.
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE(::testing::Message() << "part " << i);
            // The cuts come out of float divisions and sums, so these comparisons allow a few
            // units in the last place.
            EXPECT_FLOAT_EQ(got[i].min.x, want[i].min.x);
            EXPECT_FLOAT_EQ(got[i].min.y, want[i].min.y);
            EXPECT_FLOAT_EQ(got[i].max.x, want[i].max.x);
            EXPECT_FLOAT_EQ(got[i].max.y, want[i].max.y);
            EXPECT_FLOAT_EQ(got[i].uvMin.x, want[i].uvMin.x);
            EXPECT_FLOAT_EQ(got[i].uvMin.y, want[i].uvMin.y);
            EXPECT_FLOAT_EQ(got[i].uvMax.x, want[i].uvMax.x);
            EXPECT_FLOAT_EQ(got[i].uvMax.y, want[i].uvMax.y);
        }
    }
}

TEST_F(SlicedImage, SimpleIgnoresTheBorderAndSlicedWithoutASpriteIsARectangle) {
    Place(0, 0, 300, 200);
    image->sprite = MakeSprite(128, 128, {0, 0, 128, 128}, {40, 48, 40, 40});
    image->type = Image::Simple;
    image->Rebuild();
    // Four vertices are a single quad: the sprite has a border, but the Simple type does not cut
    // along it.
    EXPECT_EQ(image->mesh().vertices.size(), 4u);

    image->sprite = nullptr;
    image->type = Image::Sliced;
    image->Rebuild();
    ASSERT_EQ(image->mesh().vertices.size(), 4u);
    // Vertex 2 is the top right corner, and the panel starts at (0, 0), so the corner equals the
    // size.
    EXPECT_EQ(image->mesh().vertices[2].position, glm::vec3(300, 200, 0));
}

// The cases run in order on one image and one sprite and build on each other, so moving or
// removing one changes what the later ones expect.
TEST_F(SlicedImage, EachSliceSettingRebuildsTheMesh) {
    Place(0, 0, 300, 200);
    const auto sprite = MakeSprite(128, 128, {0, 0, 128, 128}, {40, 48, 40, 40});
    image->sprite = sprite;
    struct Case {
        const char* name;
        // Captureless lambdas convert to this plain function pointer. The sprite is passed along
        // because some cases change it rather than the image.
        void (*change)(Image&, Sprite&);
        size_t vertices;  // after the change
    };
    // Nine parts give 36 vertices and eight give 32. The multiplier leaves the count at 32 and
    // moves the cuts only, so there the result of Rebuild is what shows the change. With a zero
    // border the image is one quad, although fillCenter is still false.
    const Case cases[] = {
        {"sliced", [](Image& i, Sprite&) { i.type = Image::Sliced; }, 36},
        {"centre left out", [](Image& i, Sprite&) { i.fillCenter = false; }, 32},
        {"multiplier", [](Image& i, Sprite&) { i.pixelsPerUnitMultiplier = 4; }, 32},
        {"the sprite's border",
         [](Image&, Sprite& s) {
             // The sprite is edited in place and the image keeps the same pointer, so Rebuild has
             // to notice the border's value and not just a different sprite.
             s.border = {0, 0, 0, 0};
         },
         4},
        {"simple again",
         [](Image& i, Sprite& s) {
             // The border comes back in the same step as the type changes, so the four vertices
             // come from Simple and not from a missing border.
             s.border = {10, 10, 10, 10};
             i.type = Image::Simple;
         },
         4},
    };
    // Brings the mesh up to date first. Without it, the first case could report a rebuild because
    // of the new sprite or size instead of the type.
    image->Rebuild();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change(*image, *sprite);
        EXPECT_TRUE(image->Rebuild());
        EXPECT_EQ(image->mesh().vertices.size(), c.vertices);
        // A second call without a change must report false, which shows that the true above came
        // from the setting.
        EXPECT_FALSE(image->Rebuild()) << "nothing changed since";
    }
}

TEST(SlicedImageSceneData, FieldsLoadFromSceneFiles) {
    RegisterAllTypes();
    Scene scene;
    SceneLoader::LoadSceneFromString(scene, R"({"name": "t", "objects": [
        {"name": "UIRoot", "components": [{"type": "Canvas"}, {"type": "RectTransform"}], "children": [
          {"name": "Panel", "components": [{"type": "RectTransform"},
            {"type": "Image", "imageType": 1, "fillCenter": false, "pixelsPerUnitMultiplier": 2.5}]}]}]})",
                                     "sliced.json");
    const auto* img = scene.Find("UIRoot/Panel")->GetComponent<Image>();
    ASSERT_NE(img, nullptr);
    // The number 1 in the JSON maps to Sliced, so the enum's values are part of the scene format
    // and cannot be renumbered freely.
    EXPECT_EQ(img->type, Image::Sliced);
    EXPECT_FALSE(img->fillCenter);
    EXPECT_FLOAT_EQ(img->pixelsPerUnitMultiplier, 2.5f);
}

TEST(SlicedImageSceneData, MainScenePanelsAreSlicedWithBorderedSprites) {
    RegisterAllTypes();
    // Declared before the engine, which is given a reference to it, so the store is destroyed
    // after the engine.
    auto store = PrefsStore::OpenMemory();
    Engine engine(*store);
    // No frame is run afterwards: the checks see the scene as loaded.
    engine.LoadScene(MainScenePath());
    for (const char* path : {"UIRoot/MoneyPanel", "UIRoot/TipBanner"}) {
        SCOPED_TRACE(path);
        SceneObject* o = engine.scene().Find(path);
        ASSERT_NE(o, nullptr);
        const auto* img = o->GetComponent<Image>();
        ASSERT_NE(img, nullptr);
        EXPECT_EQ(img->type, Image::Sliced);
        ASSERT_NE(img->sprite, nullptr);
        // Checks that there is a border but not its widths, so the artwork can change its borders
        // without touching this test.
        EXPECT_TRUE(img->sprite->hasBorder())
            << "the generator writes a border file for " << img->sprite->path;
    }
}

class SpriteBorderFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running side by side out of each other's files. Tests
        // within one process reuse the name, which works because TearDown removes the directory.
        dir = std::filesystem::temp_directory_path() / ("cattery-border-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "UI");
        // Names such as "UI/panel" are looked up under the temporary directory from here on, so
        // this has to come before a test's first Load.
        Resources::SetSearchPaths({dir});
        RegisterSpriteLoader();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // UI/<name>.png of 128 x 128, with UI/<name>.json holding `json` unless it is null.
    void Write(const std::string& name, const char* json) {
        // The bytes stand for a 128 x 128 image; the tests look at its size and border, not at
        // pixels. The stream is a temporary, closed at the end of its statement, so the file is
        // complete before a test loads it.
        const auto png = PngHeader(128, 128);
        std::ofstream(dir / "UI" / (name + ".png"), std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        // Null writes no file at all, which is a different case from a file with broken content.
        if (json) std::ofstream(dir / "UI" / (name + ".json")) << json;
    }
    test::TestWorld world;
    std::filesystem::path dir;
};

TEST_F(SpriteBorderFiles, ABorderFileNextToTheImageGivesTheBorder) {
    Write("panel", R"({"size": [128, 128], "border": {"left": 40, "bottom": 48, "right": 40, "top": 40}})");
    Write("plain", nullptr);
    // The limits themselves: 0 + 128 across and 64 + 64 upwards both equal 128. The missing "size"
    // also shows that this entry is optional.
    Write("nosize", R"({"border": {"left": 0, "bottom": 64, "right": 128, "top": 64}})");
    LogCapture log;
    const auto panel = Resources::Load<Sprite>("UI/panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->border, glm::vec4(40, 48, 40, 40));
    EXPECT_EQ(panel->rect, glm::vec4(0, 0, 128, 128));
    const auto plain = Resources::Load<Sprite>("UI/plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->hasBorder());
    const auto nosize = Resources::Load<Sprite>("UI/nosize");
    ASSERT_NE(nosize, nullptr);
    EXPECT_EQ(nosize->border, glm::vec4(0, 64, 128, 64)) << "borders that exactly fill the image are fine";
    // Counts over the three loads together, so neither a missing border file nor a missing "size"
    // may be logged as an error.
    EXPECT_EQ(log.Count(LogLevel::Error), 0u) << log.All();
}

TEST_F(SpriteBorderFiles, ABrokenBorderFileIsNamedAndTheSpriteLoadsWithoutABorder) {
    struct Case {
        // Also used as the file's name, so the names must differ and be valid in a path.
        const char* name;
        const char* json;
        const char* says;
    };
    // The borders marked wide and high both add up to 140 (80 + 60 and 100 + 40), more than the
    // image's 128. "othersize" has a usable border, but its "size" disagrees with the image.
    const Case cases[] = {
        {"syntax", R"({"border": {"left": 4,)", "not valid JSON"},
        {"array", R"([40, 48, 40, 40])", "expected an object"},
        {"noborder", R"({"size": [128, 128]})", "missing \"border\""},
        {"bordernumber", R"({"border": 40})", "\"border\" must be an object"},
        {"missingtop", R"({"border": {"left": 4, "bottom": 4, "right": 4}})", "no \"top\""},
        {"negative", R"({"border": {"left": -4, "bottom": 4, "right": 4, "top": 4}})",
         "\"border.left\" must be zero or more"},
        {"text", R"({"border": {"left": 4, "bottom": "4", "right": 4, "top": 4}})",
         "\"border.bottom\" must be a number"},
        {"wide", R"({"border": {"left": 80, "bottom": 4, "right": 60, "top": 4}})", "wider than the image"},
        {"high", R"({"border": {"left": 4, "bottom": 100, "right": 4, "top": 40}})", "higher than the image"},
        {"othersize", R"({"size": [64, 64], "border": {"left": 4, "bottom": 4, "right": 4, "top": 4}})",
         "\"size\" is 64 x 64 but the image is 128 x 128"},
        {"badsize", R"({"size": 128, "border": {"left": 4, "bottom": 4, "right": 4, "top": 4}})",
         "\"size\" must be [width, height]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.name, c.json);
        // A new capture for each case, made before the load, so the count of one below belongs to
        // this file alone.
        LogCapture log;
        const auto sprite = Resources::Load<Sprite>(std::string("UI/") + c.name);
        ASSERT_NE(sprite, nullptr) << "the image itself is fine";
        EXPECT_NE(sprite->texture, nullptr);
        // A faulty file gives no part of its border: "missingtop" has three usable sides of 4, and
        // the result is still zero on all four.
        EXPECT_EQ(sprite->border, glm::vec4(0.0f));
        // Exactly one error per file, so a loader that went on and reported follow-up problems
        // would fail here.
        EXPECT_EQ(log.Count(LogLevel::Error), 1u) << log.All();
        EXPECT_TRUE(log.Contains(std::string(c.name) + ".json", LogLevel::Error)) << log.All();
        EXPECT_TRUE(log.Contains(c.says, LogLevel::Error)) << log.All();
    }
}

}  // namespace
}  // namespace cattery
