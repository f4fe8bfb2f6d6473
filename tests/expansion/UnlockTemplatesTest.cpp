// The authored unlock templates: the zone is a flat patch the player walks over with nothing solid on
// it, the label carries what the zone writes to, and the effect bursts and is gone within its time.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "app/Registration.h"
#include "expansion/ConfettiBurst.h"
#include "expansion/UnlockManager.h"
#include "expansion/UnlockUI.h"
#include "platform/physics/BoxCollider.h"
#include "platform/random/Random.h"
#include "platform/render/MeshFilter.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/Template.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "support/TestWorld.h"

namespace cattery {
namespace {

class UnlockTemplatesTest : public ::testing::Test {
protected:
    // Both registrations come before any Load, since the templates are read through the resource
    // loaders and are built from registered component types.
    void SetUp() override {
        RegisterAllTypes();
        SceneLoader::RegisterResourceLoaders();
    }
    // A failed load is recorded with its path, but null is still returned, because gtest's ASSERT
    // macros cannot be used in a function that returns a value. Callers must check the result
    // before using it.
    std::shared_ptr<Template> Load(const char* path) {
        auto t = Resources::Load<Template>(path);
        EXPECT_NE(t, nullptr) << path;
        return t;
    }
    test::TestWorld world;
};

// Walks the whole tree, parent before children, and appends to out, so colliders on nested objects
// are found too.
void Colliders(SceneObject& o, std::vector<Collider*>& out) {
    std::vector<Collider*> here;
    o.GetComponents<Collider>(here);
    out.insert(out.end(), here.begin(), here.end());
    for (Transform* c : o.transform().children())
        Colliders(c->sceneObject(), out);
}

TEST_F(UnlockTemplatesTest, TheZoneIsAFlatPatchUnderItsTriggerWithNothingSolid) {
    auto t = Load("Expansion/UnlockZone");
    ASSERT_TRUE(t);
    SceneObject& root = *t->root;
    const auto* zone = root.GetComponent<UnlockManager>();
    ASSERT_NE(zone, nullptr);
    EXPECT_TRUE(zone->unlockuiPrefab && zone->unlockEfx && zone->petroom);
    EXPECT_GE(zone->needVale, zone->解锁次数);

    std::vector<Collider*> colliders;
    Colliders(root, colliders);
    // Exactly one collider in the whole tree, shown below to be a trigger, is what proves that
    // nothing solid is left to block the player.
    ASSERT_EQ(colliders.size(), 1u);
    const auto* trigger = dynamic_cast<BoxCollider*>(colliders[0]);
    ASSERT_NE(trigger, nullptr);
    EXPECT_TRUE(trigger->isTrigger);
    EXPECT_EQ(&trigger->sceneObject(), &root) << "the zone hears its own trigger";

    const auto* patch = root.GetComponent<MeshFilter>();
    ASSERT_TRUE(patch && patch->model);
    // The bounds start inverted so that the first vertex replaces both. A model without vertices
    // would pass the two height checks but fail the width checks, as hi.x would still be -1e9.
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const ModelPart& part : patch->model->parts)
        for (const ModelVertex& v : part.vertices) {
            lo = glm::min(lo, v.position);
            hi = glm::max(hi, v.position);
        }
    EXPECT_GE(lo.y, 0.0f);
    EXPECT_LE(hi.y, 0.12f) << "low enough to walk over";
    // The patch shows where the trigger is: the same square, give or take a few centimetres.
    const glm::vec3 half = trigger->size * 0.5f;
    // Both sides are compared separately, so an off-centre patch fails even at the right width:
    // with a half size of 1, a patch from -0.9 to 1.1 is out by 0.1.
    EXPECT_NEAR(hi.x, half.x, 0.05f);
    EXPECT_NEAR(-lo.x, half.x, 0.05f);
    EXPECT_NEAR(hi.z, half.z, 0.05f);
    EXPECT_NEAR(-lo.z, half.z, 0.05f);
    EXPECT_LE(trigger->center.y - half.y, 0.0f) << "the trigger reaches the floor";
}

TEST_F(UnlockTemplatesTest, TheLabelHasAPriceAFillAndACashIconReadableOnAPhone) {
    auto t = Load("Expansion/UnlockLabel");
    ASSERT_TRUE(t);
    const auto* ui = t->root->GetComponent<UnlockUI>();
    ASSERT_NE(ui, nullptr);
    ASSERT_TRUE(ui->cashObj && ui->textMesh && ui->fill);
    EXPECT_NE(ui->fill->fillMethod, Image::None);
    EXPECT_EQ(ui->fill->fillAmount, 0.0f) << "nothing paid until the zone says so";
    EXPECT_TRUE(ui->fill->sprite);
    const auto* cash = ui->cashObj->GetComponent<Image>();
    ASSERT_NE(cash, nullptr);
    // This compares the sprite handles, not the pictures, so it relies on repeated loads of one
    // path giving the same sprite.
    EXPECT_EQ(cash->sprite, Resources::Load<Sprite>("UI/cash"));
    // On a 720 x 1280 canvas: large enough to read, small enough to leave the shop in view.
    EXPECT_GE(ui->textMesh->fontSize, 36);
    const glm::vec2 size = t->root->GetComponent<RectTransform>()->sizeDelta;
    // At most a third of the canvas width, and under a fifth of its height.
    EXPECT_LE(size.x, 240.0f);
    EXPECT_LE(size.y, 240.0f);
}

TEST_F(UnlockTemplatesTest, TheEffectBurstsOutAndIsGoneWithinItsTime) {
    auto t = Load("Expansion/UnlockEfx");
    ASSERT_TRUE(t);
    // A fixed seed before the effect is created keeps any random choices the same on every run, so
    // the thresholds below cannot pass one time and fail the next.
    Random::InitState(3);
    Scene scene;
    SceneObject* efx = scene.Instantiate(*t, glm::vec3(2, 0, 1), glm::quat(1, 0, 0, 0));
    const auto* burst = efx->GetComponent<ConfettiBurst>();
    ASSERT_NE(burst, nullptr);
    const auto& pieces = efx->transform().children();
    // Enough pieces for the average below to mean something, and never zero, as it divides by
    // their number.
    ASSERT_GE(pieces.size(), 8u);
    // Advances in whole frames of a sixtieth of a second and rounds up, so 0.11 seconds takes 7
    // frames.
    auto run = [&](float seconds) {
        for (float s = 0.0f; s < seconds; s += 1.0f / 60.0f)
            scene.RunFrame(1.0f / 60.0f);
    };
    run(burst->duration * 0.35f);
    glm::vec2 mean(0.0f);
    for (const Transform* p : pieces) {
        const glm::vec3 at = p->localPosition();
        EXPECT_GT(at.y, burst->height * 0.5f) << p->sceneObject().name << " flies up";
        EXPECT_GT(p->localScale().x, 0.9f) << "and shows";
        // Pieces on opposite sides cancel out: x offsets of 1 and -1 average to 0, while a burst
        // to one side would keep its full offset.
        mean += glm::vec2(at.x, at.z);
    }
    EXPECT_LT(glm::length(mean / static_cast<float>(pieces.size())), burst->spread * 0.3f)
        << "out to every side, not off to one";
    // Together with the first run this is 1.05 times the duration, just past the end. The pieces
    // still exist then, shrunk to nothing and back near the floor.
    run(burst->duration * 0.7f);
    for (const Transform* p : pieces) {
        EXPECT_EQ(p->localScale(), glm::vec3(0.0f)) << p->sceneObject().name;
        EXPECT_LT(p->localPosition().y, 0.1f);
    }
    // Switched off and on, it bursts again.
    efx->SetActive(false);
    // No frame runs between the two calls, so the switch itself must restart the burst. Without a
    // restart the effect would stand at 1.4 times its duration after the next run, with its pieces
    // still down.
    efx->SetActive(true);
    run(burst->duration * 0.35f);
    for (const Transform* p : pieces)
        EXPECT_GT(p->localPosition().y, burst->height * 0.5f);
}

}  // namespace
}  // namespace cattery
