// One customer's life in a small shop: the first look, the walk, the purchase while the ring fills, the
// pet to the hand, the box, the cash and the walk out; and what goes with a customer when it is removed.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/Registration.h"
#include "core/GameTestSupport.h"
#include "customers/CustomerKit.h"
#include "platform/anim/Animator.h"
#include "platform/core/Log.h"
#include "platform/random/Random.h"
#include "platform/time/Time.h"
#include "player/FloorCash.h"
#include "player/Money.h"

namespace cattery {
namespace {

// Runs a small shop in fixed 0.01 s frames and checks customers and their spawner against the
// clock. The base fixture builds a fresh shop, seeds the random draws and steps the scene; one
// derived fixture follows a single purchase and notes when each stage is first seen, the other
// notes when the customer list grows. Tests set prices, pets and switches first, then create
// customers, then run frames. Events are seen only after a frame has run, so most time checks
// allow an error of about one frame.
constexpr float kDt = 0.01f;

class CustomerTest : public test::GameTest {
protected:
    // The base set-up comes first because MakeShop needs its scene, and types are registered
    // before the templates that use them. The fixed seed makes the drawn speeds, rates and spots
    // repeat from run to run. The log is cleared before the templates and shop are made, so
    // Errors() counts what those steps report as well.
    void SetUp() override {
        GameTest::SetUp();
        RegisterAllTypes();
        Random::InitState(17);
        Log::ClearRecent();
        test::RegisterCustomerTemplates();
        shop = test::MakeShop(*scene);
    }

    void Step() { scene->RunFrame(kDt); }
    // Runs frames until done() or `seconds` pass; true when done() held.
    template <class F>
    bool RunUntil(F done, float seconds) {
        // The limit becomes a whole number of frames, so 20 s is about 2000 steps. The condition
        // is tested only after a step: one that already holds still costs a frame.
        for (int i = 0, n = static_cast<int>(seconds / kDt); i < n; ++i) {
            Step();
            if (done()) return true;
        }
        return false;
    }
    std::vector<Money*> Cash() const {
        std::vector<Money*> out;
        // Only root objects are searched, so a pickup parented to something else is not counted.
        // Those already marked for destruction are left out although they are still in the list.
        for (SceneObject* r : scene->roots())
            if (Money* m = r->GetComponent<Money>(); m && !r->destroying()) out.push_back(m);
        return out;
    }
    static int Errors() {
        int n = 0;
        for (const LogLine& l : Log::Recent())
            n += l.level == LogLevel::Error;
        return n;
    }

    test::Shop shop;
};

TEST_F(CustomerTest, CreationNamesTheCustomerAndHidesItsRingUnderTheInfoLayer) {
    // 1 + i % 3 goes round templates 1, 2, 3, 1 and so on, so each of the three is created several
    // times with different draws.
    for (int i = 0; i < 20; ++i) {
        CustumerAI* c = shop.Spawn(1 + i % 3);
        const std::string& n = c->sceneObject().name;
        ASSERT_EQ(n.rfind("顾客_", 0), 0u) << n;
        // size() counts the bytes of the UTF-8 prefix, not its characters, which is what substr
        // needs to start exactly at the number.
        const int r = std::stoi(n.substr(std::string("顾客_").size()));
        EXPECT_GE(r, 100);
        EXPECT_LE(r, 998);
        ASSERT_TRUE(c->agent);
        EXPECT_GE(c->agent->maxSpeed, 2.0f);
        EXPECT_LE(c->agent->maxSpeed, 4.5f);
        EXPECT_GE(c->checkRate, 0.5f);
        EXPECT_LE(c->checkRate, 1.0f);
        // No frame has run since the spawn, so the running value must still equal the rate drawn
        // for this customer.
        EXPECT_EQ(c->checkRatecur, c->checkRate);
        ASSERT_TRUE(c->anim);
        // The walk animation is scaled to the drawn speed: a customer with speed 2.5 plays it at
        // 1, one with speed 4 at 1.6.
        EXPECT_FLOAT_EQ(c->anim->speed, c->agent->maxSpeed / 2.5f);
        ASSERT_TRUE(c->infoUI);
        ASSERT_TRUE(c->waiting);
        EXPECT_EQ(c->infoUI->transform().parent(), &shop.infoParent->transform());
        EXPECT_FALSE(c->infoUI->activeSelf());
        EXPECT_EQ(c->waiting->target.get(), &c->sceneObject());
        EXPECT_EQ(c->waiting->custumerAI.get(), c);
        EXPECT_EQ(c->state, CustumerAI::State::gotobuy);
        // Every customer starts at the pool, whatever its template says.
        EXPECT_LT(glm::distance(c->transform().position(), shop.pool->transform().position()), 1e-5f);
    }
    EXPECT_EQ(Errors(), 0);
}

// The times of one sale, seen frame by frame.
struct Sale {
    // Seconds since the customer was spawned. An empty value means that the stage was never seen,
    // so tests assert the ones they need before reading them.
    std::optional<float> firstLook, buying, ringDone, petGone, box, boxFull, leaving, removed;
    std::vector<float> cashAt;
    std::vector<glm::vec3> cashWhere;
    // petLanding is overwritten in each frame while the pet exists and so ends as its last seen
    // place; handAtPick is the hand's place in the frame the ring finished. Close together, they
    // show that the hop ended at the hand.
    glm::vec3 petLanding{0.0f}, handAtPick{0.0f};
    int loadBacks = 0;
};

class CustomerSaleTest : public CustomerTest {
protected:
    // Runs one customer through its purchase at a bed with `pets` pets and records the times.
    Sale Watch(int pets, float seconds = 30.0f) {
        bed = shop.AddBed({0, 0, 2}, pets);
        // back() needs at least one pet in the bed. The last pet is the one followed, so the pet
        // times hold only as long as a sale takes the pet from the end of the list.
        Ref<SceneObject> lastPet = bed->petsInBed.back();
        CustumerAI* c = shop.Spawn();
        customer = c;
        // Becomes empty once the object is destroyed, which lets the loop stop before it touches
        // the raw pointer c.
        Ref<SceneObject> obj(&c->sceneObject());
        Ref<SceneObject> ring = c->infoUI;
        const float t0 = Time::time();
        Sale s;
        bool wasGoout = false;
        for (int i = 0, n = static_cast<int>(seconds / kDt); i < n && obj; ++i) {
            Step();
            const float t = Time::time() - t0;
            // Must stay directly after the step: the checks below read through c, which may have
            // gone in this very frame.
            if (!obj || obj->destroying()) {
                s.removed = t;
                break;
            }
            if (!s.firstLook && c->havetarget) s.firstLook = t;
            if (!s.buying && c->buying) {
                s.buying = t;
                EXPECT_TRUE(c->loveEfx->activeSelf());
                EXPECT_TRUE(ring->activeSelf());
                EXPECT_TRUE(c->anim->GetBool("happy"));
            }
            // wasGoout lets this block run once, in the first frame with the new state. Ring,
            // heart effect and happy animation must all be off by that same frame.
            if (!wasGoout && c->state == CustumerAI::State::goout) {
                wasGoout = true;
                s.ringDone = t;
                ++s.loadBacks;
                EXPECT_FALSE(ring->activeSelf());
                EXPECT_FALSE(c->buying);
                EXPECT_FALSE(c->loveEfx->activeSelf());
                EXPECT_FALSE(c->anim->GetBool("happy"));
                s.handAtPick = c->handpos->transform().position();
            }
            if (lastPet && !lastPet->destroying()) s.petLanding = lastPet->transform().position();
            if (wasGoout && !s.petGone && (!lastPet || lastPet->destroying())) s.petGone = t;
            if (!s.box && c->handpos->transform().childCount() > 0) s.box = t;
            // 0.63 is the box's full scale. The small margin keeps a rounding error at the end of
            // its growth from delaying the recorded time.
            if (s.box && !s.boxFull && c->handpos->transform().children()[0]->localScale().x >= 0.63f - 1e-4f)
                s.boxFull = t;
            const std::vector<Money*> cash = Cash();
            // Catches up when several pickups appear in one frame. With two recorded and three
            // lying, the push makes the size 3 and cash[2] is the new one. This relies on new
            // roots being appended and on no pickup vanishing during the sale.
            while (s.cashAt.size() < cash.size()) {
                s.cashAt.push_back(t);
                s.cashWhere.push_back(cash[s.cashAt.size() - 1]->transform().position() -
                                      c->transform().position());
            }
            // Leaving is recognised by the agent's target, which is the exit's position put on the
            // floor at height 0. The comparison is exact because the coordinates are passed on
            // unchanged.
            if (!s.leaving && c->agent->target == glm::vec3(shop.exit->transform().position().x, 0,
                                                            shop.exit->transform().position().z))
                s.leaving = t;
        }
        return s;
    }

    Bed* bed = nullptr;
    Ref<CustumerAI> customer;
};

TEST_F(CustomerSaleTest, ASaleRunsOnItsClock) {
    // These two settings fix the figures below: a ring that takes 1 s and five pickups. They must
    // be set before Watch() spawns the customer.
    shop.game->购买速度 = 1.0f;
    shop.game->付款数量 = 5;
    const Sale s = Watch(2);
    ASSERT_TRUE(s.firstLook && s.buying && s.ringDone && s.petGone && s.box && s.boxFull && s.leaving &&
                s.removed);
    EXPECT_NEAR(*s.firstLook, 0.1f, kDt + 1e-4f);
    EXPECT_NEAR(*s.ringDone - *s.buying, 1.0f, kDt + 1e-4f);
    EXPECT_EQ(s.loadBacks, 1);
    // The pet hops to the hand and goes 0.35 s later; the box appears then and is full 0.2 s on.
    EXPECT_NEAR(*s.petGone - *s.ringDone, 0.35f, kDt + 1e-4f);
    EXPECT_LT(glm::distance(s.petLanding, s.handAtPick), 0.05f);
    EXPECT_NEAR(*s.box - *s.ringDone, 0.35f, kDt + 1e-4f);
    EXPECT_NEAR(*s.boxFull - *s.box, 0.2f, kDt + 1e-4f);
    // Five pickups 0.03 s apart, 2.5 above the customer, the first when the box is full.
    ASSERT_EQ(s.cashAt.size(), 5u);
    // 0.35 s for the pet's hop plus 0.2 s for the box to grow.
    EXPECT_NEAR(s.cashAt[0] - *s.ringDone, 0.55f, kDt + 1e-4f);
    for (size_t i = 1; i < s.cashAt.size(); ++i)
        EXPECT_NEAR(s.cashAt[i] - s.cashAt[i - 1], 0.03f, kDt + 1e-4f) << i;
    for (const glm::vec3& d : s.cashWhere) {
        EXPECT_NEAR(d.y, 2.5f, 0.3f);
        EXPECT_LT(glm::length(glm::vec2(d.x, d.z)), 0.3f);
    }
    // 0.25 s after the first pickup the customer is sent to the exit, and it gets there.
    EXPECT_NEAR(*s.leaving - s.cashAt[0], 0.25f, kDt + 1e-4f);
    // Under the 15 s after which a leaving customer is removed wherever it stands, so this one
    // went by reaching the exit.
    EXPECT_LT(*s.removed - *s.ringDone, 15.0f);
    // Two pets less the one sold. The claim lowers cauPetCount early and the pick-up lowers
    // curPetCounts later; after a sale both must agree again.
    EXPECT_EQ(bed->curPetCounts, 1);
    EXPECT_EQ(bed->cauPetCount, 1);
    EXPECT_EQ(Errors(), 0);
}

TEST_F(CustomerSaleTest, NoPaymentStillLeaves) {
    shop.game->付款数量 = 0;
    const Sale s = Watch(1);
    ASSERT_TRUE(s.ringDone && s.leaving && s.removed);
    EXPECT_TRUE(s.cashAt.empty());
    EXPECT_TRUE(Cash().empty());
    // The same 0.55 s up to the full box and 0.25 s after it as in a paid sale, so a payment of
    // zero skips the pickups but not the wait.
    EXPECT_NEAR(*s.leaving - *s.ringDone, 0.8f, kDt + 1e-4f);
    EXPECT_EQ(bed->curPetCounts, 0);
}

TEST_F(CustomerSaleTest, TheCustomerEndsFacingTheBed) {
    bed = shop.AddBed({0, 0, 2}, 1);
    CustumerAI* c = shop.Spawn();
    ASSERT_TRUE(RunUntil([&] { return c->buying; }, 20.0f));
    // 0.3 s for the turn. Height is then dropped from both directions so that only the heading
    // counts, and a dot product above 0.99 means within about 8 degrees.
    for (int i = 0; i < 30; ++i)
        Step();
    glm::vec3 toBed = bed->centerlook->transform().position() - c->transform().position();
    toBed.y = 0;
    const glm::vec3 f = c->transform().forward();
    EXPECT_GT(glm::dot(glm::normalize(toBed), glm::normalize(glm::vec3(f.x, 0, f.z))), 0.99f);
}

TEST_F(CustomerSaleTest, ARemovedCustomerTakesItsRingAndBoxAndLeavesTheList) {
    bed = shop.AddBed({0, 0, 2}, 1);
    CustumerAI* c = shop.Spawn();
    Ref<CustumerAI> ref(c);
    ASSERT_TRUE(RunUntil([&] { return c->handpos->transform().childCount() > 0; }, 20.0f));
    // The ring hangs under the shop's info parent, not under the customer, so it does not go with
    // the customer's own hierarchy. The references are taken before the removal because c cannot
    // be used after it.
    Ref<SceneObject> ring = c->infoUI;
    Ref<SceneObject> box(&c->handpos->transform().children()[0]->sceneObject());
    ASSERT_EQ(shop.spawner->custumerAIs.size(), 1u);
    scene->Destroy(&c->sceneObject());
    Step();
    EXPECT_FALSE(ref);
    EXPECT_FALSE(ring);
    EXPECT_FALSE(box);
    EXPECT_TRUE(shop.spawner->custumerAIs.empty());
}

TEST_F(CustomerSaleTest, ALeavingCustomerShortOfTheExitGoesAfterFifteenSeconds) {
    // The exit is walled off: the customer cannot get there and has no stuck rule while leaving.
    shop.exit->transform().SetPosition({0, 0, -40});
    bed = shop.AddBed({0, 0, 2}, 1);
    CustumerAI* c = shop.Spawn();
    Ref<CustumerAI> ref(c);
    ASSERT_TRUE(RunUntil([&] { return c->state == CustumerAI::State::goout; }, 20.0f));
    const float done = Time::time();
    // One second more than the expected 15, so a late removal fails on the time check below and
    // not merely on this wait.
    ASSERT_TRUE(RunUntil([&] { return !ref || ref->sceneObject().destroying(); }, 16.0f));
    EXPECT_NEAR(Time::time() - done, 15.0f, 2 * kDt);
    Step();
    EXPECT_TRUE(shop.spawner->custumerAIs.empty());
}

TEST_F(CustomerTest, TwoCustomersOnePetTheSecondWaitsThenClaimsTheNextPet) {
    Bed* first = shop.AddBed({-4, 0, 2}, 1, 8, "BedA");
    Bed* second = shop.AddBed({4, 0, 2}, 0, 8, "BedB");
    CustumerAI* a = shop.Spawn();
    CustumerAI* b = shop.Spawn();
    ASSERT_TRUE(RunUntil([&] { return a->havetarget && b->havetarget; }, 1.0f));
    EXPECT_TRUE(a->havepet);
    EXPECT_FALSE(b->havepet);
    EXPECT_EQ(a->bed.get(), first);
    EXPECT_EQ(first->cauPetCount, 0);
    ASSERT_TRUE(b->bed);  // sent to some spot to wait
    // The waiting customer keeps looking and claims a pet as soon as one is placed.
    for (int i = 0; i < 200; ++i)
        Step();
    EXPECT_FALSE(b->havepet);
    shop.Stock(*second, 1);
    // A pet placed just after a search is found at the next one, hence one full interval and two
    // frames of slack.
    ASSERT_TRUE(RunUntil([&] { return b->havepet; }, b->checkRate + 2 * kDt));
    EXPECT_EQ(b->bed.get(), second);
    EXPECT_EQ(second->cauPetCount, 0);
    EXPECT_EQ(b->lookpos.get(), second->centerlook.get());
    EXPECT_TRUE(RunUntil([&] { return b->buying; }, 20.0f));
}

TEST_F(CustomerTest, ACustomerWithoutAnyPathStillArrivesAndBuys) {
    // Its spot lies far off the walkable floor: every search fails, it never has a path to follow.
    Bed* bed = shop.MakeBed({0, 0, 60});
    shop.Stock(*bed, 1);
    shop.beds->AddBed(bed);
    CustumerAI* c = shop.Spawn();
    ASSERT_TRUE(RunUntil([&] { return c->havepet; }, 1.0f));
    // Without a path there is no walking to wait for: the customer has to be taken as arrived
    // where it stands, which the position check below confirms.
    ASSERT_TRUE(RunUntil([&] { return c->buying; }, 20.0f)) << "stuck for good at its start";
    EXPECT_TRUE(c->agent->vectorPath.empty());
    EXPECT_LT(glm::distance(c->transform().position(), shop.pool->transform().position()), 0.01f);
    EXPECT_TRUE(RunUntil([&] { return c->state == CustumerAI::State::goout; }, 2.0f));
}

TEST_F(CustomerTest, ACustomerCreatedOnItsSpotStillArrives) {
    // The first path is shorter than 0.1: it is ignored and no more searches follow.
    Bed* bed = shop.MakeBed(shop.pool->transform().position() - glm::vec3(0, 0, 1.5f), 1);
    shop.Stock(*bed, 1);
    shop.beds->AddBed(bed);
    CustumerAI* c = shop.Spawn();
    ASSERT_TRUE(RunUntil([&] { return c->havepet; }, 1.0f));
    ASSERT_TRUE(RunUntil([&] { return c->buying; }, 20.0f));
}

struct SpawnerTest : CustomerTest {
    // Returns the times, counted from the call, of frames after which the list was longer. known
    // follows the list down as well, so a customer that leaves does not hide the next arrival.
    std::vector<float> Spawns(float seconds) {
        std::vector<float> at;
        size_t known = shop.spawner->custumerAIs.size();
        const float t0 = Time::time();
        for (int i = 0, n = static_cast<int>(seconds / kDt); i < n; ++i) {
            Step();
            if (shop.spawner->custumerAIs.size() > known) at.push_back(Time::time() - t0);
            known = shop.spawner->custumerAIs.size();
        }
        return at;
    }
};

TEST_F(SpawnerTest, NothingComesUntilSwitchedOnThenEveryThreeToFourAndAHalfSeconds) {
    shop.AddBed({0, 0, 2}, 8);
    const float countdown = shop.spawner->curtt;
    EXPECT_GE(countdown, 3.0f);
    EXPECT_LE(countdown, 4.5f);
    // More than twice the longest countdown. The countdown must also stand still while the spawner
    // is off, which is why the first arrival after switching on comes exactly when it runs out.
    EXPECT_TRUE(Spawns(10.0f).empty());
    EXPECT_EQ(shop.spawner->curtt, countdown);
    shop.spawner->canSpawnCus = true;
    const std::vector<float> at = Spawns(40.0f);
    // Gaps of at most 4.5 s give at least eight arrivals in 40 s. The eight pets keep the limit of
    // four still looking from stopping the spawner before the twelfth.
    ASSERT_GE(at.size(), 6u);
    EXPECT_NEAR(at[0], countdown, kDt + 1e-4f);
    float shortest = 10, longest = 0;
    for (size_t i = 1; i < at.size(); ++i) {
        shortest = std::min(shortest, at[i] - at[i - 1]);
        longest = std::max(longest, at[i] - at[i - 1]);
    }
    EXPECT_GE(shortest, 3.0f - kDt);
    EXPECT_LE(longest, 4.5f + kDt);
    EXPECT_GT(longest - shortest, 0.2f);  // drawn, not fixed
}

TEST_F(SpawnerTest, FourStillLookingStopTheSpawnerUntilOneClaimsAPet) {
    Bed* bed = shop.AddBed({0, 0, 2}, 0);
    shop.spawner->canSpawnCus = true;
    // Four arrivals take at most 4 x 4.5 = 18 s, which leaves ample time for a fifth that must not
    // come.
    Spawns(30.0f);
    ASSERT_EQ(shop.spawner->custumerAIs.size(), 4u);
    for (const Ref<CustumerAI>& c : shop.spawner->custumerAIs)
        EXPECT_TRUE(c->DontHaveItemTarhet());
    shop.Stock(*bed, 1);
    // One claim leaves three looking, so one customer may come, and with it there are four again.
    // A search interval of at most 1 s and a countdown of at most 4.5 s fit into the 6 s.
    EXPECT_EQ(Spawns(6.0f).size(), 1u);
    EXPECT_EQ(shop.spawner->custumerAIs.size(), 5u);
}

TEST_F(SpawnerTest, OneTemplateKindAlwaysGivesTemplateOneAtThePool) {
    shop.AddBed({0, 0, 2}, 8);
    shop.spawner->cusType = 1;
    shop.spawner->canSpawnCus = true;
    shop.pool->transform().SetPosition({3, 0, -10});
    Spawns(15.0f);
    ASSERT_GE(shop.spawner->custumerAIs.size(), 2u);
    for (const Ref<CustumerAI>& c : shop.spawner->custumerAIs)
        EXPECT_EQ(c->sceneObject().tag, "kind1");
}

TEST_F(SpawnerTest, AllKindsComeUp) {
    shop.AddBed({0, 0, 2}, 8);
    shop.spawner->canSpawnCus = true;
    std::set<std::string> kinds;
    for (int i = 0; i < 60 && kinds.size() < 8; ++i) {
        // Forces an arrival in each frame instead of waiting out the countdown. The loop ends as
        // soon as all eight kinds have been seen.
        shop.spawner->curtt = 0.0f;
        for (const Ref<CustumerAI>& c : shop.spawner->custumerAIs)
            c->havepet = true;  // never four still looking
        Step();
        for (const Ref<CustumerAI>& c : shop.spawner->custumerAIs)
            kinds.insert(c->sceneObject().tag);
    }
    EXPECT_EQ(kinds.size(), 8u);
}

TEST_F(SpawnerTest, AMissingTemplateIsLoggedAndMakesNoCustomer) {
    shop.AddBed({0, 0, 2}, 8);
    shop.spawner->cusType = 9;  // there are only eight
    shop.spawner->canSpawnCus = true;
    Log::ClearRecent();
    for (int i = 0; i < 100; ++i) {
        // A hundred forced tries make a draw of the missing ninth template practically certain,
        // and the seed makes the outcome repeatable.
        shop.spawner->curtt = 0.0f;
        Step();
    }
    bool logged = false;
    for (const LogLine& l : Log::Recent())
        logged |= l.level == LogLevel::Error && l.text.find("顾客_prefab 9") != std::string::npos;
    EXPECT_TRUE(logged);
    for (const Ref<CustumerAI>& c : shop.spawner->custumerAIs)
        EXPECT_NE(c->sceneObject().tag, "kind9");
}

}  // namespace
}  // namespace cattery

namespace cattery {
namespace {

// A sale owes its pickups from the moment the pet comes off the bed; a sale without a pet owes none.
TEST_F(CustomerSaleTest, ASaleOwesItsPickupsOnlyWhenAPetCameOff) {
    shop.game->付款数量 = 5;
    bed = shop.AddBed({0, 0, 2}, 1);
    CustumerAI* c = shop.Spawn();
    // Counts are compared with this starting value, so the test does not depend on what was owed
    // or lying before.
    const int32_t before = FloorCash::Count();
    ASSERT_TRUE(RunUntil([&] { return c->state == CustumerAI::State::goout; }, 20.0f));
    EXPECT_EQ(FloorCash::Count(), before + 5);
    // A second customer whose bed has lost its pet meanwhile.
    CustumerAI* d = shop.Spawn();
    ASSERT_TRUE(RunUntil([&] { return d->havetarget; }, 1.0f));
    d->bed = nullptr;
    d->waiting->LoadNow(0.0f, true);
    // The condition never holds, so this simply runs a second. By its end the first customer's
    // five, the last due 0.67 s after its ring, have gone from owed to lying, and the total must
    // not have changed.
    RunUntil([] { return false; }, 1.0f);
    EXPECT_EQ(FloorCash::Count(), before + 5);
}

// A customer removed after taking its pet but before its spill is over (here in the frame the pet
// leaves the bed) drops what it still owes where it stood: the payment is on the floor now, not only at
// the next start.
TEST_F(CustomerSaleTest, ACustomerRemovedMidSaleDropsWhatItStillOwes) {
    shop.game->付款数量 = 5;
    bed = shop.AddBed({0, 0, 2}, 1);
    CustumerAI* c = shop.Spawn();
    const int32_t before = FloorCash::Count();
    // The first pickup would come 0.55 s after this state begins, so all five are still owed when
    // the customer is removed.
    ASSERT_TRUE(RunUntil([&] { return c->state == CustumerAI::State::goout; }, 20.0f));
    const glm::vec3 at = c->transform().position();
    scene->Destroy(&c->sceneObject());
    Step();
    int lying = 0;
    for (SceneObject* r : scene->roots()) {
        Money* m = r->GetComponent<Money>();
        if (!m || r->destroying()) continue;
        ++lying;
        EXPECT_LT(glm::distance(m->transform().position(), at), 1.5f) << "where the customer stood";
        EXPECT_FALSE(m->canadd);
    }
    EXPECT_EQ(lying, 5);
    EXPECT_EQ(FloorCash::Count(), before + 5) << "owed once, dropped once";
}

}  // namespace
}  // namespace cattery
