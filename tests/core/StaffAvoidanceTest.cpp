// Nobody walks through anybody: the player (moved by physics) is kept out of customers and helpers, and
// walking agents go round the player, standing or walking, as one that never gives way.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "StaffKit.h"
#include "platform/nav/RVOController.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/prefs/PrefsStore.h"
#include "player/PlayerAvoidance.h"
#include "player/PlayerController.h"
#include "support/TestWorld.h"

namespace cattery {
namespace {

constexpr float kDt = 0.02f;

float Flat(const glm::vec3& a, const glm::vec3& b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

class StaffAvoidance : public ::testing::Test {
protected:
    // A fresh shop.
    void Open() {
        scene.reset();
        scene = std::make_unique<Scene>();
        kit = test::MakeStaffShop(*scene);
    }

    // The player as the scene lays it out, at `at`; with or without its avoidance presence.
    PlayerController* Player(const glm::vec3& at, bool avoidance) {
        // It starts where it was saved: the pose of the case before must not carry over.
        PlayerPrefs::SetFloat("posx", at.x);
        PlayerPrefs::SetFloat("posz", at.z);
        PlayerPrefs::SetFloat("roty", 0.0f);
        SceneObject* o = scene->CreateObject("Player", nullptr, false);
        o->tag = "Player";
        o->transform().SetPosition(at);
        auto* rb = o->AddComponent<RigidBody>();
        rb->freezeRotationX = rb->freezeRotationY = rb->freezeRotationZ = true;
        auto* cap = o->AddComponent<CapsuleCollider>();
        cap->radius = 0.35f;
        cap->height = 1.6f;
        cap->center = {0, 0.8f, 0};
        if (avoidance) {
            auto* c = o->AddComponent<RVOController>();
            c->radius = 0.35f;
            c->external = true;
            o->AddComponent<PlayerAvoidance>();
        }
        auto* pc = o->AddComponent<PlayerController>();
        pc->speed = 5.0f;
        scene->GoLive({o});
        return pc;
    }
    // A customer standing at `at`, looking for nothing.
    CustumerAI* Customer(const glm::vec3& at) {
        CustumerAI* c = kit.shop.Spawn();
        c->CancelInvoke();
        c->transform().SetPosition(at);
        c->agent->maxSpeed = 3.0f;
        return c;
    }
    void Run(float seconds, const std::function<void()>& each = {}) {
        for (int i = 0, n = int(seconds / kDt); i < n; ++i) {
            scene->RunFrame(kDt);
            if (each) each();
        }
    }

    std::unique_ptr<PrefsStore> store = PrefsStore::OpenMemory();
    test::TestWorld world{store.get()};
    std::unique_ptr<Scene> scene;
    test::StaffShop kit;
};

TEST_F(StaffAvoidance, ThePlayerDoesNotWalkThroughAStandingCustomerOrHelper) {
    struct Case {
        const char* name;
        bool avoidance;
        bool helper;
    };
    for (const Case& c : {Case{"customer", true, false}, Case{"helper", true, true},
                          Case{"customer, no presence (the fault)", false, false}}) {
        SCOPED_TRACE(c.name);
        Open();
        const glm::vec3 in{0.1f, 0, 0};  // a little off the line: the player slides past
        Transform* other = c.helper ? &kit.Hire(in, 0)->transform() : &Customer(in)->transform();
        PlayerController* p = Player({0, 0, -4}, c.avoidance);
        p->Move({0, 1});  // straight at it along +z
        float nearest = 100.0f;
        Run(3.0f, [&] { nearest = std::min(nearest, Flat(p->transform().position(), other->position())); });
        if (c.avoidance) {
            EXPECT_GE(nearest, 0.75f - 0.02f);
            EXPECT_GT(p->transform().position().z, 2.0f) << "it slid round and walked on";
        } else {
            EXPECT_LT(nearest, 0.3f) << "without its presence the player walks straight through";
        }
    }
}

TEST_F(StaffAvoidance, AgentsGoRoundThePlayerStandingOrWalking) {
    struct Case {
        const char* name;
        glm::vec2 stick;
    };
    for (const Case& c : {Case{"standing", {0, 0}}, Case{"walking at it", {0, -1}}}) {
        SCOPED_TRACE(c.name);
        Open();
        PlayerController* p = Player({0, 0, 2}, true);
        CustumerAI* customer = Customer({0, 0, -5});
        customer->state = CustumerAI::State::goout;  // removed once it arrives
        customer->SetTarget({0, 0, 7}, {0, 0, 8});
        Ref<CustumerAI> alive(customer);
        p->Move(c.stick);
        float nearest = 100.0f;
        Run(8.0f, [&] {
            if (c.stick.y != 0.0f && p->transform().position().z < -6.0f) p->StopMove();
            if (alive)
                nearest = std::min(nearest, Flat(p->transform().position(), alive->transform().position()));
        });
        EXPECT_FALSE(alive) << "it reached its exit";
        EXPECT_GE(nearest, 0.75f - 0.05f);
    }
}

}  // namespace
}  // namespace cattery
