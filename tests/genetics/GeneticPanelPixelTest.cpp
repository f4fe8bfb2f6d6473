// The genetics panel of the main scene, opened and drawn off-screen at the phone's size: every cell shows
// a live portrait of its cat (not a blank target) and its name, and a chosen pair shows the baby.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/CommandLine.h"
#include "app/Registration.h"
#include "genetics/GeneticSave.h"
#include "genetics/PetDetail.h"
#include "platform/app/Engine.h"
#include "platform/app/GlWindow.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/Camera.h"
#include "platform/render/ImageIO.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/RectTransform.h"

namespace cattery {
namespace {

constexpr int kW = 720, kH = 1280;

struct Box {
    int x0, y0, x1, y1;  // image pixels, rows from the top
};

// The canvas is the window's size here, so canvas units are pixels (y up).
Box BoxOf(const SceneObject& o) {
    const UiRect r = o.GetComponent<RectTransform>()->CanvasRect();
    return {int(r.min.x), kH - int(r.max.y), int(r.max.x), kH - int(r.min.y)};
}

// Distinct colours in a box, counted coarsely (4 bits a channel): a blank target has one or two.
int Colours(const Image8& img, Box b) {
    std::vector<bool> seen(4096, false);
    int n = 0;
    for (int y = std::max(0, b.y0); y < std::min(img.height, b.y1); ++y)
        for (int x = std::max(0, b.x0); x < std::min(img.width, b.x1); ++x) {
            const uint8_t* p = img.At(x, y);
            const int key = (p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4);
            if (!seen[size_t(key)]) {
                seen[size_t(key)] = true;
                ++n;
            }
        }
    return n;
}

// Pixels close to the labels' dark purple: glyphs, where the cards and portraits are pale.
int InkPixels(const Image8& img, Box b) {
    int n = 0;
    for (int y = std::max(0, b.y0); y < std::min(img.height, b.y1); ++y)
        for (int x = std::max(0, b.x0); x < std::min(img.width, b.x1); ++x) {
            const uint8_t* p = img.At(x, y);
            if (p[0] < 140 && p[1] < 110 && p[2] < 170) ++n;
        }
    return n;
}

TEST(GeneticPanelPixels, OpenPanelShowsEveryCellsPortraitAndNameAndTheBaby) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string why;
    WindowOptions wo;
    wo.hidden = true;
    wo.fitToDisplay = false;
    wo.width = kW;
    wo.height = kH;
    auto window = GlWindow::Open(wo, &why);
    ASSERT_TRUE(window) << "no GL context on the offscreen driver: " << why;

    RegisterAllTypes();
    auto store = PrefsStore::OpenMemory();
    // Past the first sale: the first loop's tips would lie on the banner over the parent slots.
    store->SetInt("firstsale", 1);
    Engine engine(*store);
    engine.LoadScene(MainScenePath());
    for (int i = 0; i < 3; ++i)
        engine.RunFrame(1.0f / 120.0f);
    SceneObject* holder = engine.scene().Find("GeneticSave");
    ASSERT_TRUE(holder);
    auto* panel = holder->GetComponent<GeneticSave>();
    panel->ShowPanel(nullptr, 1);
    ASSERT_EQ(panel->allCell.size(), 12u);
    // Two parents: the baby's show camera and name come up too.
    panel->ClickToShowParent(panel->allCell[1]->GetComponent<PetDetail>());
    panel->ClickToShowParent(panel->allCell[2]->GetComponent<PetDetail>());
    for (int i = 0; i < 40; ++i)  // the cells are laid out and the mix display has risen
        engine.RunFrame(1.0f / 120.0f);

    Renderer renderer(engine.scene());
    OffscreenTarget fb(kW, kH);
    renderer.SetScreen(kW, kH, fb.framebuffer());
    renderer.DrawFrame();
    Image8 img{kW, kH, {}};
    fb.ReadPixels(img.rgba);
    const auto out = std::filesystem::temp_directory_path() / "cattery-genetic-panel.png";
    ASSERT_TRUE(WritePng(out, img, &why)) << why;

    // The cells the list's mask shows whole; the others wait below it for a scroll.
    const Box list = BoxOf(panel->content->transform().parent()->sceneObject());
    size_t checked = 0;
    for (size_t i = 0; i < panel->allCell.size(); ++i) {
        SceneObject& cell = *panel->allCell[i];
        const Box b = BoxOf(cell);
        if (b.y0 < list.y0 || b.y1 > list.y1) continue;
        ++checked;
        auto* d = cell.GetComponent<PetDetail>();
        const auto* target = dynamic_cast<const RenderTexture*>(d->petImg->texture.get());
        ASSERT_TRUE(target) << "cell " << i << " shows no render target";
        EXPECT_EQ(target->renderedFrames, 1u) << "cell " << i << ": its camera drew its target";
        EXPECT_GE(Colours(img, BoxOf(d->petImg->sceneObject())), 12)
            << "cell " << i << "'s portrait is blank (" << out.string() << ")";
        EXPECT_GE(InkPixels(img, BoxOf(d->textName->sceneObject())), 40)
            << "cell " << i << " (" << d->textName->text << ") shows no name (" << out.string() << ")";
        EXPECT_GE(InkPixels(img, BoxOf(d->valueText->sceneObject())), 20) << "cell " << i << " value line";
    }
    EXPECT_GE(checked, 3u) << "a whole row of cells shows";
    EXPECT_GE(Colours(img, BoxOf(panel->rawImageBaby->sceneObject())), 12) << "the baby portrait is blank";
    EXPECT_GE(InkPixels(img, BoxOf(panel->babyTextName->sceneObject())), 40) << "the baby has no name";
    for (size_t s = 0; s < 2; ++s)
        EXPECT_GE(Colours(img, BoxOf(panel->rawImages[s]->sceneObject())), 12) << "parent slot " << s;
}

}  // namespace
}  // namespace cattery
