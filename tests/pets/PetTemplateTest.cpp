// The authored pet template: it loads with every registered type, is about half a unit long with its
// feet on the floor, carries clips for every idle action, and idles, wobbles and animates headless.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/Registration.h"
#include "pets/AIPet.h"
#include "pets/JellyMesh.h"
#include "platform/anim/AnimClip.h"
#include "platform/core/Log.h"
#include "platform/random/Random.h"
#include "platform/render/RendererMesh.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/Template.h"
#include "platform/time/Time.h"
#include "support/TestWorld.h"

namespace cattery {
namespace {

// The fixture gives each test an empty scene with a pool object to hold the pets and the template
// loaded from the resources. Types and resource loaders are registered before the load. The fixed
// seed makes the pets' random choices repeatable, and clearing the log leaves only this test's
// lines for the error checks at the end. The scene is declared after the test world, so it is
// destroyed before it.
class PetTemplateTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterAllTypes();
        SceneLoader::RegisterResourceLoaders();
        Random::InitState(7);
        Log::ClearRecent();
        scene = std::make_unique<Scene>();
        pool = scene->CreateObject("babycatpool");
        prefab = Resources::Load<Template>("Pets/pet");
    }
    test::TestWorld world;
    std::unique_ptr<Scene> scene;
    SceneObject* pool = nullptr;
    std::shared_ptr<Template> prefab;
};

// Walks the tree depth first, adding an object's own renderers before its children's. The same
// vector goes through the whole recursion, so GetComponents has to append to it.
void CollectRenderers(SceneObject& o, std::vector<MeshRenderer*>& out) {
    o.GetComponents<MeshRenderer>(out);
    for (Transform* c : o.transform().children())
        CollectRenderers(c->sceneObject(), out);
}

TEST_F(PetTemplateTest, IsACatAboutHalfAUnitLongStandingOnTheFloor) {
    ASSERT_NE(prefab, nullptr);
    SceneObject* pet = scene->Instantiate(*prefab, &pool->transform());
    std::vector<MeshRenderer*> renderers;
    CollectRenderers(*pet, renderers);
    ASSERT_GE(renderers.size(), 9u) << "body, head, two ears, tail and four legs";
    // Starts empty so that the first box sets the bounds. The boxes are axis-aligned in world
    // space, so taking in their two extreme corners covers each of them.
    Bounds all = Bounds::Empty();
    for (MeshRenderer* r : renderers) {
        ASSERT_NE(SharedMeshOf(*r), nullptr) << r->sceneObject().Path();
        const Bounds b = WorldBounds(*r);
        all.Encapsulate(b.min);
        all.Encapsulate(b.max);
    }
    EXPECT_GT(all.size().z, 0.45f);
    EXPECT_LT(all.size().z, 0.6f);
    EXPECT_LT(all.size().y, 0.4f);
    EXPECT_LT(all.size().x, 0.25f);
    EXPECT_NEAR(all.min.y, 0.0f, 0.01f) << "feet on the floor";

    auto* ai = pet->GetComponent<AIPet>();
    ASSERT_NE(ai, nullptr);
    ASSERT_TRUE(ai->ren);
    EXPECT_EQ(ai->ren->sceneObject().name, "Body");
    EXPECT_NE(ai->ren->sceneObject().GetComponent<JellyMesh>(), nullptr);
}

TEST_F(PetTemplateTest, HasClipsForEveryIdleActionAndNoneAreRejected) {
    ASSERT_NE(prefab, nullptr);
    SceneObject* pet = scene->Instantiate(*prefab, &pool->transform());
    std::vector<AnimClip*> clips;
    pet->GetComponents<AnimClip>(clips);
    // Several clips may share one parameter, so the set checks which actions have clips, while the
    // count further down uses the full list.
    std::set<std::string> parameters;
    for (AnimClip* c : clips)
        parameters.insert(c->parameter);
    EXPECT_EQ(parameters, (std::set<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    // One frame brings the animator to life so that it takes its clips. A count equal to the
    // number of clip components means none was left out.
    scene->RunFrame(0.02f);
    EXPECT_EQ(pet->GetComponent<Animator>()->clipCount(), clips.size());
    for (const LogLine& l : Log::Recent())
        EXPECT_NE(l.level, LogLevel::Error) << l.text;
}

TEST_F(PetTemplateTest, IdlesAnimatesAndWobblesHeadless) {
    ASSERT_NE(prefab, nullptr);
    std::vector<SceneObject*> pets;
    for (int i = 0; i < 5; ++i)
        pets.push_back(scene->Instantiate(*prefab, &pool->transform()));
    // The rest rotations are read before any frame runs, while no clip has posed the legs yet.
    std::vector<glm::quat> restLegs;
    for (SceneObject* p : pets)
        restLegs.push_back(p->transform().Find("Body/LegFL")->localRotation());

    std::vector<bool> legMoved(pets.size(), false), wobbled(pets.size(), false);
    // 2400 frames of 1/120 s make 20 simulated seconds. The flags latch, because a pet may well be
    // at rest again in the last frame.
    for (int f = 0; f < 120 * 20; ++f) {
        scene->RunFrame(1.0f / 120.0f);
        for (size_t i = 0; i < pets.size(); ++i) {
            auto* ai = pets[i]->GetComponent<AIPet>();
            // Leg movement counts only while the pet is going forward, so another action's pose
            // cannot satisfy the check.
            if (ai->forward && pets[i]->transform().Find("Body/LegFL")->localRotation() != restLegs[i])
                legMoved[i] = true;
            auto* jelly = pets[i]->transform().Find("Body")->sceneObject().GetComponent<JellyMesh>();
            if (jelly->MeshClone && jelly->MeshClone->vertices() != jelly->OriginalMesh->vertices())
                wobbled[i] = true;
        }
    }
    for (size_t i = 0; i < pets.size(); ++i) {
        EXPECT_TRUE(pets[i]->GetComponent<AIPet>()->AUTO());
        EXPECT_TRUE(legMoved[i]) << "pet " << i << ": walking actions swing the legs";
        EXPECT_TRUE(wobbled[i]) << "pet " << i << ": turning, walking and hopping shake the jelly";
    }
    for (const LogLine& l : Log::Recent())
        EXPECT_NE(l.level, LogLevel::Error) << l.text;
}

}  // namespace
}  // namespace cattery
