// Many customers in the real shop loop, headless: thirty sent to the eight spots of one bed, and a
// customer whose spot is walled off. Everyone arrives, on its own or by the stuck rule, and nobody stands
// in anybody. The figures are printed for the record.
//
// How long "stuck" may last: a customer blocked short of its spot (someone stands on it) arrives when its
// threshold, raised by 0.4 at each 1 s check that finds it within 0.3 of the last one, reaches its wanted
// speed, which is its top speed while it is more than slowdownDistance away: up to (4.5 - 0.2) / 0.4 =
// 11 checks for the fastest. Jostled by others it may need a few checks more.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/Registration.h"
#include "core/GameTestSupport.h"
#include "customers/CustomerKit.h"
#include "platform/random/Random.h"
#include "platform/time/Time.h"

namespace cattery {
namespace {

constexpr float kDt = 0.02f;
constexpr float kStuckRuleBound = 14.0f;  // seconds; see above
constexpr float kRadius = 0.4f;           // the customers' avoidance radius

// Per customer: the longest time it went with a path to follow yet less than 0.3 of progress, and when
// it first arrived.
struct Track {
    Ref<CustumerAI> c;
    glm::vec3 mark{0.0f};
    float since = 0.0f;
    float longestStuck = 0.0f;
    float arrivedAt = -1.0f;
    bool hadPath = false;
};

class CrowdTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        RegisterAllTypes();
        Random::InitState(5);
        test::RegisterCustomerTemplates();
        shop = test::MakeShop(*scene);
    }

    // A customer that only walks where it is sent: nothing to claim, already given a place.
    CustumerAI* Walker(int kind) {
        CustumerAI* c = shop.Spawn(kind);
        c->CancelInvoke();
        c->havetarget = true;
        return c;
    }

    void Watch(std::vector<Track>& tracks) {
        const float now = Time::time();
        for (Track& t : tracks) {
            if (!t.c || t.arrivedAt >= 0.0f) continue;
            AvoidanceAgent* a = t.c->agent.get();
            const glm::vec3 p = a->transform().position();
            if (!a->vectorPath.empty()) t.hadPath = true;
            if (t.hadPath && a->vectorPath.empty()) {
                t.arrivedAt = now;
                continue;
            }
            if (glm::distance(p, t.mark) >= 0.3f) {
                t.mark = p;
                t.since = now;
            }
            t.longestStuck = std::max(t.longestStuck, now - t.since);
        }
    }

    test::Shop shop;
};

TEST_F(CrowdTest, ThirtyCustomersToTheEightSpotsOfOneBed) {
    Bed* bed = shop.AddBed({0, 0, 2}, 0);
    std::vector<Track> tracks;
    for (int i = 0; i < 30; ++i) {
        CustumerAI* c = Walker(1 + i % 8);
        c->SetTarget(bed->aroundpos[static_cast<size_t>(i % 8)]->transform().position(), glm::vec3(0.0f));
        Track t;
        t.c = c;
        t.mark = c->transform().position();
        t.since = Time::time();
        tracks.push_back(t);
        for (int f = 0; f < 10; ++f) {  // one every 0.2 s from the door
            scene->RunFrame(kDt);
            Watch(tracks);
        }
    }
    // The deepest two customers ever stand in one another, as a share of the radius.
    float deepest = 0.0f;
    auto overlap = [&] {
        for (size_t i = 0; i < tracks.size(); ++i)
            for (size_t j = i + 1; j < tracks.size(); ++j) {
                const glm::vec3 a = tracks[i].c->transform().position(),
                                b = tracks[j].c->transform().position();
                deepest =
                    std::max(deepest, (2 * kRadius - glm::length(glm::vec2(a.x - b.x, a.z - b.z))) / kRadius);
            }
    };
    for (int f = 0; f < 6000; ++f) {
        scene->RunFrame(kDt);
        Watch(tracks);
        overlap();
    }
    float worst = 0.0f, last = 0.0f;
    int arrived = 0;
    for (const Track& t : tracks) {
        worst = std::max(worst, t.longestStuck);
        if (t.arrivedAt >= 0.0f) {
            ++arrived;
            last = std::max(last, t.arrivedAt);
        }
    }
    // Closest pair of customers standing at the spots (centre distance; two radii are 0.8).
    float closest = 1e9f;
    for (size_t i = 0; i < tracks.size(); ++i)
        for (size_t j = i + 1; j < tracks.size(); ++j) {
            const glm::vec3 a = tracks[i].c->transform().position(), b = tracks[j].c->transform().position();
            closest = std::min(closest, glm::length(glm::vec2(a.x - b.x, a.z - b.z)));
        }
    std::printf(
        "figure: crowd of 30: arrived %d, last arrival %.2f s, longest stuck %.2f s, closest pair %.3f, "
        "deepest overlap %.0f%% of the radius\n",
        arrived, last, worst, closest, 100.0f * deepest);
    EXPECT_EQ(arrived, 30);
    EXPECT_LE(worst, kStuckRuleBound);
    EXPECT_LE(deepest, 0.2f);
}

// Customers sent to one spot stand beside one another at the end, not in one another.
TEST_F(CrowdTest, CustomersAtTheSpotsDoNotOverlap) {
    Bed* bed = shop.AddBed({0, 0, 2}, 0);
    std::vector<CustumerAI*> cs;
    for (int i = 0; i < 30; ++i) {
        cs.push_back(Walker(1));
        cs.back()->SetTarget(bed->aroundpos[static_cast<size_t>(i % 8)]->transform().position(),
                             glm::vec3(0.0f));
        for (int f = 0; f < 10; ++f)
            scene->RunFrame(kDt);
    }
    for (int f = 0; f < 1500; ++f)
        scene->RunFrame(kDt);
    for (size_t i = 0; i < cs.size(); ++i)
        for (size_t j = i + 1; j < cs.size(); ++j) {
            const glm::vec3 a = cs[i]->transform().position(), b = cs[j]->transform().position();
            EXPECT_GE(glm::length(glm::vec2(a.x - b.x, a.z - b.z)), 0.8f - 0.05f) << i << " " << j;
        }
}

TEST_F(CrowdTest, ACustomerWhoseSpotIsWalledOffIsStillServed) {
    Bed* bed = shop.AddBed({0, 0, 2}, 1);
    // Only spot 0 is free, and it is boxed in.
    for (size_t i = 1; i < bed->aroundpos.size(); ++i)
        bed->aroundpos[i]->LockPos(true);
    const glm::vec3 spot = bed->aroundpos[0]->transform().position();
    shop.Box("WallN", spot + glm::vec3(0, 1, 0.9f), {2, 2, 0.2f});
    shop.Box("WallS", spot + glm::vec3(0, 1, -0.9f), {2, 2, 0.2f});
    shop.Box("WallE", spot + glm::vec3(0.9f, 1, 0), {0.2f, 2, 2});
    shop.Box("WallW", spot + glm::vec3(-0.9f, 1, 0), {0.2f, 2, 2});
    CustumerAI* c = shop.Spawn();
    std::vector<Track> tracks(1);
    tracks[0].c = c;
    tracks[0].mark = c->transform().position();
    float boughtAt = -1.0f;
    for (int f = 0; f < 1500 && boughtAt < 0.0f; ++f) {
        scene->RunFrame(kDt);
        Watch(tracks);
        if (c->buying) boughtAt = Time::time();
    }
    ASSERT_TRUE(c->havepet);
    std::printf("figure: walled-off spot: buying at %.2f s, %.2f from its spot, longest stuck %.2f s\n",
                boughtAt, glm::distance(c->transform().position(), spot), tracks[0].longestStuck);
    EXPECT_GT(boughtAt, 0.0f);
    EXPECT_LE(tracks[0].longestStuck, 2.0f);
}

}  // namespace
}  // namespace cattery
