// The portrait cameras: one per cell, placed further along x at every opening and drawing into the
// target of the cell's position; one show camera for the baby, replaced at each mix.
#include "genetics/GeneticPanelFixture.h"

#include "platform/render/Camera.h"

namespace cattery {
namespace {

using test::GeneticPanelTest;

// Runs two openings in one test because the x offset carries over from one opening to the next,
// while the render targets start again at 0. A single opening could not tell the running count
// from the cell's index.
TEST_F(GeneticPanelTest, CellCamerasMoveOnAlongXAtEveryOpeningAndKeepTheirTargets) {
    PlayerPrefs::SetInt("cat_01", 0);
    PlayerPrefs::SetInt("cat_128", 0);
    Load();
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        panel->ShowPanel(room, 1);
        ASSERT_EQ(cams->rendercamList.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            SceneObject& cam = *cams->rendercamList[i];
            EXPECT_EQ(cam.transform().parent(), &cams->transform());
            // Cameras stand 5 apart and the count carries on: the first opening puts them at x =
            // 0, 5 and 10, the second at 15, 20 and 25.
            EXPECT_EQ(cam.transform().localPosition(), glm::vec3(5.0f * float(opening * 3 + int(i)), 0, 0));
            auto* cell = cam.GetComponent<RenderCamCell>();
            // The target goes by the place in the list, so the first camera of the second opening
            // draws into RenderTex/0 again.
            const auto target = Resources::Load<RenderTexture>(fmt::format("RenderTex/{}", i));
            ASSERT_TRUE(target);
            EXPECT_EQ(cell->cam->targetTexture, target);
            EXPECT_EQ(Cell(i)->petImg->texture, target);
            EXPECT_EQ(cell->skinnedMesh->material().mainTexture,
                      Resources::Load<Texture>("PetTexures/cat_" + Cell(i)->geneStr));
            EXPECT_TRUE(cell->anim->GetBool("turn"));
            // Only its own layer: the shop's objects stay out of the portrait.
            EXPECT_EQ(cell->cam->cullingMask, 1 << 12);
            EXPECT_EQ(cell->skinnedMesh->sceneObject().layer, 12);
        }
        EXPECT_EQ(cams->curcount, 3 * (opening + 1));
        // A copy of the references, since HidePanel empties the list and the old cameras could no
        // longer be reached through it.
        const std::vector<Ref<SceneObject>> made = cams->rendercamList;
        panel->HidePanel();
        EXPECT_TRUE(cams->rendercamList.empty());
        Frame();
        for (const Ref<SceneObject>& c : made)
            EXPECT_FALSE(c) << "closing destroyed the cell cameras";
    }
}

TEST_F(GeneticPanelTest, TwoMixesLeaveOneShowCameraThatOutlivesThePanel) {
    Load();
    cams->DestroyShowCam();  // before any mix: nothing to do
    EXPECT_FALSE(cams->showcam);
    panel->ShowPanel(room, 1);
    // The second click completes the pair and makes the mix: the show camera is there at once,
    // with no frame run in between.
    CellOf("0")->OnClick();
    CellOf("1")->OnClick();
    const Ref<SceneObject> first = cams->showcam;
    ASSERT_TRUE(first);
    EXPECT_EQ(first->transform().localPosition(), glm::vec3(800.0f));
    const auto show = Resources::Load<RenderTexture>("RenderTex/show");
    EXPECT_EQ(first->GetComponent<RenderCamCell>()->cam->targetTexture, show);
    EXPECT_EQ(panel->rawImageBaby->texture, show);
    EXPECT_EQ(first->GetComponent<RenderCamCell>()->skinnedMesh->material().mainTexture,
              Resources::Load<Texture>("PetTexures/cat_01"));

    // Only one slot is emptied, so a single further click completes a pair again and sets off the
    // second mix.
    panel->CloseBtn(1);
    EXPECT_TRUE(cams->showcam) << "emptying a slot keeps the baby's camera";
    CellOf("2")->OnClick();  // mixed again: 0 and 2 give 2
    Frame();
    EXPECT_FALSE(first);
    ASSERT_TRUE(cams->showcam);
    // The portrait cameras sit under the same parent, so only those drawing into the show target
    // are counted.
    size_t showCameras = 0;
    for (Transform* c : cams->transform().children())
        if (c->sceneObject().GetComponent<RenderCamCell>()->cam->targetTexture == show) ++showCameras;
    EXPECT_EQ(showCameras, 1u);
    EXPECT_EQ(cams->showcam->GetComponent<RenderCamCell>()->skinnedMesh->material().mainTexture,
              Resources::Load<Texture>("PetTexures/cat_2"));

    panel->HidePanel();
    Frame();
    EXPECT_TRUE(cams->showcam) << "closing the panel leaves the show camera";
    EXPECT_TRUE(cams->rendercamList.empty());
}

}  // namespace
}  // namespace cattery
