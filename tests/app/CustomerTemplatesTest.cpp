// The customers' authored data as the shop uses it: every template the spawner can draw is a shopper
// with the walking agent, hand anchor, heart effect and clips the customer code drives, and no body that
// could push the player or block the navmesh; the progress ring fills radially; the gift box is a box of
// the size the customer's hand expects; and the shop's entrance leads onto the walkable floor.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_inverse.hpp>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Registration.h"
#include "core/GameManager.h"
#include "customers/AvoidanceAgent.h"
#include "customers/CustomerManager.h"
#include "customers/CustumerAI.h"
#include "customers/Waiting.h"
#include "pets/LoveHearts.h"
#include "platform/anim/AnimClip.h"
#include "platform/anim/Animator.h"
#include "platform/app/Engine.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/RVOController.h"
#include "platform/nav/Seeker.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/MeshFilter.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Template.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace cattery {
namespace {

// The frame counts below follow from this step: 60 frames are one second of play, 90 are one and a
// half.
constexpr float kDt = 1.0f / 60.0f;

// Walks depth first and puts an object before its children, starting with `o` itself. The ring
// test relies on this order to tell which image comes before the fill. The pointers are borrowed
// from the scene and hold only while the objects live.
void Descendants(SceneObject& o, std::vector<SceneObject*>& out) {
    out.push_back(&o);
    for (Transform* c : o.transform().children())
        Descendants(c->sceneObject(), out);
}

template <class T>
std::vector<T*> AllIn(SceneObject& root) {
    // Visits the root and its whole subtree, so a component hidden on a child is found too; the
    // checks that there is no collider or body depend on that.
    std::vector<SceneObject*> objects;
    Descendants(root, objects);
    std::vector<T*> out;
    for (SceneObject* o : objects)
        o->GetComponents<T>(out);
    return out;
}

// World-space box of what the filters under `root` draw.
struct Box {
    // The box starts inside out, so the first vertex replaces both corners. If nothing is drawn it
    // stays that way and its size is negative; callers check for meshes first or use lower bounds
    // that such a box fails. The start for `max` is lowest(), as the float min() is a tiny
    // positive number.
    glm::vec3 min{std::numeric_limits<float>::max()};
    glm::vec3 max{std::numeric_limits<float>::lowest()};
    glm::vec3 size() const { return max - min; }
};

// Moves each vertex to world space before taking the extremes, so the box stays tight when objects
// are turned or scaled. A filter with an empty part name counts with its whole model, one with a
// name only with the part of that name.
Box DrawnBox(SceneObject& root) {
    Box b;
    for (MeshFilter* f : AllIn<MeshFilter>(root)) {
        if (!f->model) continue;
        const glm::mat4& m = f->transform().localToWorldMatrix();
        for (const ModelPart& part : f->model->parts) {
            if (!f->part.empty() && part.name != f->part) continue;
            for (const ModelVertex& v : part.vertices) {
                const glm::vec3 p(m * glm::vec4(v.position, 1.0f));
                b.min = glm::min(b.min, p);
                b.max = glm::max(b.max, p);
            }
        }
    }
    return b;
}

// The vertex of the object's drawn part farthest from the object's own origin, in world space: the hand
// at the end of an arm that turns about its shoulder.
glm::vec3 FarEnd(SceneObject& limb) {
    const MeshFilter* f = limb.GetComponent<MeshFilter>();
    glm::vec3 best(0.0f);
    // Starting below zero lets a vertex lying exactly on the origin count, as its length 0 is
    // greater than -1. Without a filter or model the function returns the world origin; if no part
    // has the name, it returns the limb's own origin.
    float far = -1.0f;
    if (!f || !f->model) return best;
    for (const ModelPart& part : f->model->parts) {
        if (part.name != f->part) continue;
        for (const ModelVertex& v : part.vertices)
            if (glm::length(v.position) > far) {
                far = glm::length(v.position);
                best = v.position;
            }
    }
    return limb.transform().TransformPoint(best);
}

// The name has a space before the number, and numbering starts at 1: the third template is
// `Customers/顾客_prefab 3`.
std::string TemplatePath(int k) {
    return "Customers/顾客_prefab " + std::to_string(k);
}

class CustomerTemplates : public ::testing::Test {
protected:
    // The types are registered before the scene that is built from them is loaded. A failed ASSERT
    // in here makes gtest skip the test body, so the tests can use `manager` and its pool without
    // checking them again.
    void SetUp() override {
        RegisterAllTypes();
        store = PrefsStore::OpenMemory();
        engine = std::make_unique<Engine>(*store);
        engine->LoadScene(MainScenePath());
        engine->RunFrame(kDt);
        Scene& scene = engine->scene();
        SceneObject* spawner = scene.Find("CustomerManager");
        ASSERT_NE(spawner, nullptr);
        manager = spawner->GetComponent<CustomerManager>();
        ASSERT_NE(manager, nullptr);
        ASSERT_TRUE(manager->curtomerPool);
    }
    // A customer made the way the spawner makes one: under the pool, at its origin.
    SceneObject* Spawn(int k) {
        // Gives null when the path does not resolve, so callers must assert on the result before
        // using it. The customer belongs to the scene, which keeps it until it is destroyed or the
        // fixture ends.
        auto t = Resources::Load<Template>(TemplatePath(k));
        if (!t) return nullptr;
        SceneObject* c = engine->scene().Instantiate(*t, &manager->curtomerPool->transform());
        c->transform().SetLocalPosition({0.0f, 0.0f, 0.0f});
        return c;
    }

    // Declared before the engine on purpose: members are destroyed in reverse order, and the
    // engine was built on a reference to this store, so the store has to outlive it. `manager` is
    // only borrowed from the engine's scene.
    std::unique_ptr<PrefsStore> store;
    std::unique_ptr<Engine> engine;
    CustomerManager* manager = nullptr;
};

TEST_F(CustomerTemplates, EveryTemplateTheSpawnerDrawsIsAShopperWithAnAgentAndNoBody) {
    // With a count of zero the loop below would run no rounds and the test would pass without
    // looking at a template.
    ASSERT_GE(manager->cusType, 1);
    const auto cash = Resources::Load<Template>("Pickups/cash");
    ASSERT_TRUE(cash);
    for (int k = 1; k <= manager->cusType; ++k) {
        SCOPED_TRACE(TemplatePath(k));
        SceneObject* c = Spawn(k);
        ASSERT_NE(c, nullptr) << "the spawner's path does not resolve";

        auto* ai = c->GetComponent<CustumerAI>();
        ASSERT_NE(ai, nullptr);
        // Compares the handles, so the customer must hold the very template that this path
        // resolves to, not one that looks like it.
        EXPECT_EQ(ai->cashPrefab, cash);
        ASSERT_TRUE(ai->handpos);
        EXPECT_EQ(ai->handpos->name, "handpos");
        EXPECT_EQ(ai->handpos->transform().parent(), &c->transform());
        const glm::vec3 hand = ai->handpos->transform().localPosition();
        EXPECT_NEAR(hand.x, 0.0f, 0.01f);
        EXPECT_NEAR(hand.y, 1.0f, 0.2f) << "chest height";
        EXPECT_NEAR(hand.z, 0.45f, 0.1f) << "in front";
        ASSERT_TRUE(ai->loveEfx);
        EXPECT_EQ(ai->loveEfx->name, "LoveEfx");
        EXPECT_TRUE(ai->loveEfx->transform().IsChildOf(c->transform()));
        EXPECT_FALSE(ai->loveEfx->activeSelf()) << "hidden until the customer buys";
        EXPECT_NE(ai->loveEfx->GetComponent<LoveHearts>(), nullptr);
        EXPECT_FALSE(AllIn<MeshFilter>(*ai->loveEfx).empty()) << "hearts to show";

        auto* agent = c->GetComponent<AvoidanceAgent>();
        ASSERT_NE(agent, nullptr);
        EXPECT_EQ(agent->groundMask, 1);
        EXPECT_NE(c->GetComponent<Seeker>(), nullptr);
        auto* rvo = c->GetComponent<RVOController>();
        ASSERT_NE(rvo, nullptr);
        EXPECT_FLOAT_EQ(rvo->radius, 0.4f);
        EXPECT_NE(c->GetComponent<Animator>(), nullptr);

        EXPECT_TRUE(AllIn<Collider>(*c).empty()) << "a collider would push the player and block the navmesh";
        EXPECT_TRUE(AllIn<RigidBody>(*c).empty());

        // Drawn from its own model by part names that exist, standing on the floor at a person's height.
        for (MeshFilter* f : AllIn<MeshFilter>(*c)) {
            ASSERT_TRUE(f->model) << f->sceneObject().Path();
            // An empty part name stands for the whole model, so there is nothing to look up. A
            // name that matches no part would leave the limb undrawn without any other sign.
            if (!f->part.empty()) {
                EXPECT_GE(f->model->FindPart(f->part), 0) << f->sceneObject().Path() << ": " << f->part;
            }
            EXPECT_NE(f->model->path, "models/player");
        }
        Transform* model = c->transform().Find("Model");
        ASSERT_NE(model, nullptr);
        EXPECT_GE(AllIn<MeshFilter>(model->sceneObject()).size(), 6u) << "body, head, two arms and two legs";
        // The feet are measured against the customer's own height in the world, since the box is
        // in world space. The size limits leave room for the scales from 0.85 to 1.15 that the
        // next test allows: if nothing else scales the figure, a model between about 1.89 and 2.52
        // tall passes at either end.
        const Box body = DrawnBox(model->sceneObject());
        EXPECT_NEAR(body.min.y - c->transform().position().y, 0.0f, 0.05f) << "feet on the floor";
        EXPECT_GT(body.size().y, 1.6f);
        EXPECT_LT(body.size().y, 2.9f);
        EXPECT_LT(body.size().x, 1.4f);
    }
}

// What sets them apart from the camera high above: the colour on top (hat or hair) and the size. None
// wears the player's colour on top.
TEST_F(CustomerTemplates, TheEightDifferOnTopAndInSizeAndNoneWearsThePlayersTop) {
    // Takes the colour of the highest vertex, using heights as the model stores them with no
    // object transform applied. On a tie the first vertex wins. The channels are packed into one
    // number for comparing: 255, 128, 0 gives 0xFF8000.
    auto topColour = [](const Model& m) {
        float high = std::numeric_limits<float>::lowest();
        uint32_t colour = 0;
        for (const ModelPart& p : m.parts)
            for (const ModelVertex& v : p.vertices)
                if (v.position.y > high) {
                    high = v.position.y;
                    colour = uint32_t(v.color[0]) << 16 | uint32_t(v.color[1]) << 8 | v.color[2];
                }
        return colour;
    };
    const auto player = Resources::Load<Model>("models/player");
    ASSERT_TRUE(player);
    // Maps a colour to the template that showed it first, so a failure can name the twin. The
    // entry is therefore added only after the check.
    std::map<uint32_t, int> tops;
    std::set<float> scales;
    std::set<std::string> models;
    for (int k = 1; k <= manager->cusType; ++k) {
        SCOPED_TRACE(TemplatePath(k));
        SceneObject* c = Spawn(k);
        ASSERT_NE(c, nullptr);
        Transform* model = c->transform().Find("Model");
        ASSERT_NE(model, nullptr);
        const float s = model->localScale().y;
        // The small margin absorbs float rounding, as 0.85 and 1.15 have no exact binary form.
        EXPECT_GE(s, 0.85f - 1e-4f);
        EXPECT_LE(s, 1.15f + 1e-4f);
        scales.insert(s);
        Transform* headObject = model->Find("Head");
        // A missing head object, filter or model all end in the single assertion below instead of
        // a null dereference.
        const MeshFilter* head = headObject ? headObject->sceneObject().GetComponent<MeshFilter>() : nullptr;
        ASSERT_TRUE(head && head->model);
        models.insert(head->model->path);
        const uint32_t top = topColour(*head->model);
        EXPECT_NE(top, topColour(*player)) << "the player's colour on top";
        EXPECT_EQ(tops.count(top), 0u) << "same colour on top as template " << tops[top];
        tops[top] = k;
    }
    // A set drops duplicates, so its size reaches the template count only if no two templates
    // share a model. The scales are looser: some may repeat as long as five different values
    // remain.
    EXPECT_EQ(models.size(), size_t(manager->cusType)) << "a model each";
    EXPECT_GE(scales.size(), 5u) << "sizes vary";
}

// The customer code only sets the three bools; the clips must make them read: legs swing in turn while
// walking, the hands come together at the hand anchor while holding, and the figure hops while happy.
TEST_F(CustomerTemplates, WalkSwingsTheLegsHoldBringsTheHandsToTheAnchorHappyHops) {
    for (int k = 1; k <= manager->cusType; ++k) {
        SCOPED_TRACE(TemplatePath(k));
        SceneObject* c = Spawn(k);
        ASSERT_NE(c, nullptr);
        // Only the clips run here: the behaviour would set the bools its own way.
        c->GetComponent<CustumerAI>()->SetEnabled(false);
        c->GetComponent<AvoidanceAgent>()->SetEnabled(false);
        auto* anim = c->GetComponent<Animator>();
        // The limits below assume clips at normal speed, so it is set here rather than left at
        // whatever value the customer starts with.
        anim->speed = 1.0f;
        engine->RunFrame(kDt);
        std::vector<AnimClip*> clips;
        c->GetComponents<AnimClip>(clips);
        std::set<std::string> parameters;
        for (AnimClip* clip : clips)
            parameters.insert(clip->parameter);
        EXPECT_EQ(parameters, (std::set<std::string>{"Walk", "Hold", "happy"}));
        // The set above merges clips that share a parameter and so cannot show a lost one;
        // comparing the counts does.
        EXPECT_EQ(anim->clipCount(), clips.size()) << "a clip was rejected";

        Transform* model = c->transform().Find("Model");
        Transform* legL = c->transform().Find("Model/LegL");
        Transform* legR = c->transform().Find("Model/LegR");
        ASSERT_TRUE(model && legL && legR);
        // Hip positions are taken once, before the walk starts, as the fixed points the feet are
        // measured from.
        const glm::vec3 hipsL = legL->position(), hipsR = legR->position();
        auto footZ = [&](Transform* leg, glm::vec3 hips) {
            // The foot is a point 0.6 below the leg's origin, carried along by the leg's rotation
            // and scale. At scale 1, legs swung 20 degrees forward and back are 2 × 0.6 × sin 20°
            // = 0.41 apart, just over the limit; legs swinging together would give 0.
            return leg->TransformPoint({0.0f, -0.6f, 0.0f}).z - hips.z;
        };
        anim->SetBool("Walk", true);
        float apartMost = 0.0f;
        for (int f = 0; f < 90; ++f) {
            engine->RunFrame(kDt);
            // The legs pass each other in every stride, so a single sample could find them side by
            // side. The widest gap over the whole walk is what counts.
            apartMost = std::max(apartMost, std::abs(footZ(legL, hipsL) - footZ(legR, hipsR)));
        }
        EXPECT_GT(apartMost, 0.4f) << "one foot ahead of the other";
        anim->SetBool("Walk", false);

        auto* ai = c->GetComponent<CustumerAI>();
        anim->SetBool("Hold", true);
        // Holding is a pose to arrive at, not a cycle, so it is measured once, after a second.
        // That second also gives the walk, switched off just before, time to die away.
        for (int f = 0; f < 60; ++f)
            engine->RunFrame(kDt);
        const glm::vec3 anchor = ai->handpos->transform().position();
        for (const char* arm : {"Model/ArmL", "Model/ArmR"}) {
            Transform* t = c->transform().Find(arm);
            ASSERT_NE(t, nullptr) << arm;
            // An arm turns about its shoulder, so the vertex farthest from its origin serves as
            // the hand. It has to be found after the frames have run, as the arm's transform
            // places it.
            const glm::vec3 hand = FarEnd(t->sceneObject());
            EXPECT_LT(glm::length(hand - anchor), 0.4f)
                << arm << " reaches (" << hand.x << ", " << hand.y << ", " << hand.z << ")";
        }
        anim->SetBool("Hold", false);

        // Read before `happy` is set, as the hop is a difference from this height. It is the local
        // height of the model inside the customer, so moving the customer itself would not count.
        const float rest = model->localPosition().y;
        anim->SetBool("happy", true);
        float highest = rest;
        for (int f = 0; f < 90; ++f) {
            engine->RunFrame(kDt);
            highest = std::max(highest, model->localPosition().y);
        }
        EXPECT_GT(highest - rest, 0.08f) << "a hop off the floor";
        // Removes this customer before the next round spawns one at the same spot, so the clips
        // are tried on one figure at a time.
        engine->scene().Destroy(c);
        engine->RunFrame(kDt);
    }
}

TEST_F(CustomerTemplates, TheRingFillsRadiallyOverAFaintFullRing) {
    auto t = Resources::Load<Template>("waiting");
    ASSERT_TRUE(t);
    // The ring is interface, so it goes under the game manager's `infoParent` and not into the
    // world like the customers.
    SceneObject* ring = engine->scene().Instantiate(*t, &GameManager::instance->infoParent->transform());
    auto* rect = ring->GetComponent<RectTransform>();
    ASSERT_NE(rect, nullptr);
    EXPECT_GE(rect->sizeDelta.x, 70.0f);
    EXPECT_LE(rect->sizeDelta.x, 110.0f);
    EXPECT_FLOAT_EQ(rect->sizeDelta.x, rect->sizeDelta.y);
    auto* waiting = ring->GetComponent<Waiting>();
    ASSERT_NE(waiting, nullptr);
    ASSERT_TRUE(waiting->fillImg);
    Image* fill = waiting->fillImg.get();
    EXPECT_EQ(fill->sceneObject().name, "Fill");
    EXPECT_EQ(fill->fillMethod, Image::Radial360);
    EXPECT_EQ(fill->type, Image::Simple) << "a sliced image ignores its fill";
    ASSERT_TRUE(fill->sprite);
    EXPECT_TRUE(fill->sprite->texture);

    // Behind the fill (drawn first), a whole ring of its own sprite.
    const Image* back = nullptr;
    // Images come in tree order, parents first. The loop stops at the fill, leaving `back` on the
    // last image before it; if the fill comes first, `back` stays null and the assertion fails.
    for (Image* i : AllIn<Image>(*ring)) {
        if (i == fill) break;
        back = i;
    }
    ASSERT_NE(back, nullptr) << "a backing image drawn before the fill";
    EXPECT_EQ(back->fillMethod, Image::None);
    ASSERT_TRUE(back->sprite);
    EXPECT_NE(back->sprite, fill->sprite);
}

TEST_F(CustomerTemplates, TheGiftBoxIsABoxAboutSixTenthsWideWithoutABody) {
    auto t = Resources::Load<Template>("petbox");
    ASSERT_TRUE(t);
    // Without a parent the box is placed by its template alone, so its world-space corners can be
    // read as distances from its own origin in the checks below, as long as the template sits at
    // zero.
    SceneObject* box = engine->scene().Instantiate(*t, nullptr);
    EXPECT_TRUE(AllIn<Collider>(*box).empty());
    EXPECT_TRUE(AllIn<RigidBody>(*box).empty());
    // An empty box would come back inside out from DrawnBox, so make sure there is something to
    // measure.
    ASSERT_FALSE(AllIn<MeshFilter>(*box).empty());
    const Box b = DrawnBox(*box);
    EXPECT_GT(b.size().x, 0.5f);
    EXPECT_LT(b.size().x, 0.75f);
    EXPECT_GT(b.size().y, 0.4f);
    EXPECT_LT(b.size().y, 0.9f);
    // Held by its origin at the hand: the origin lies inside the box, not under it.
    EXPECT_LT(b.min.y, 0.0f);
    EXPECT_GT(b.max.y, 0.0f);
}

// The entrance: the spawn point and the exit stand on the walkable floor, in front of the door, and both
// lead into the shop.
TEST_F(CustomerTemplates, TheDoorwayLeadsFromTheSpawnPointAndTheExitIntoTheShop) {
    Scene& scene = engine->scene();
    GameManager* gm = GameManager::instance.get();
    ASSERT_NE(gm, nullptr);
    ASSERT_TRUE(gm->顾客离开位置);
    ASSERT_TRUE(gm->infoParent);
    ASSERT_TRUE(gm->bedManager);
    ASSERT_EQ(gm->customerManager.get(), manager);
    const glm::vec3 pool = manager->curtomerPool->transform().position();
    const glm::vec3 exit = gm->顾客离开位置->transform().position();
    // The spawn point and the exit are pinned to exact places one unit apart. The shop lies
    // towards positive z from them, and the door must have a z below -13.
    EXPECT_NEAR(glm::length(pool - glm::vec3(0, 0, -13)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::length(exit - glm::vec3(0, 0, -12)), 0.0f, 1e-4f);
    SceneObject* door = scene.Find("Shop/Walls/Front");
    ASSERT_NE(door, nullptr);
    EXPECT_LT(door->transform().position().z, pool.z) << "the door is behind the spawn point";

    NavMesh& nav = NavMesh::Of(scene);
    // The mesh has to be built before it is asked for points or paths.
    ASSERT_TRUE(nav.EnsureBuilt());
    for (const glm::vec3& from : {pool, exit}) {
        glm::vec3 on;
        ASSERT_TRUE(nav.NearestPoint(from, on));
        // NearestPoint may succeed for a place off the floor by moving it to the closest walkable
        // one, so the distance decides. Height is left out of it: only x and z are compared.
        EXPECT_LT(glm::length(glm::vec2(on.x - from.x, on.z - from.z)), 0.05f) << "on the floor, not near it";
        // One target straight ahead and one far to either side, tried from both starting points,
        // so six paths in all. A route that gets only part of the way is flagged apart from an
        // error, hence the two checks.
        for (const glm::vec3& to : {glm::vec3(0, 0, 2), glm::vec3(-10, 0, 10), glm::vec3(10, 0, 10)}) {
            NavPath p;
            nav.ComputePath(from, to, p);
            EXPECT_FALSE(p.error);
            EXPECT_FALSE(p.partial) << "(" << from.z << ") to (" << to.x << ", " << to.z << ")";
        }
    }
}

}  // namespace
}  // namespace cattery
