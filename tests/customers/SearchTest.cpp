// The purchase search over the bed list: the shuffle, the claim, the fallback spot, and the beds that
// cannot take a customer (spots locked, fewer than eight spots, none at all).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/Registration.h"
#include "core/GameTestSupport.h"
#include "customers/CustomerKit.h"
#include "platform/core/Log.h"
#include "platform/random/Random.h"

namespace cattery {
namespace {

class SearchTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        RegisterAllTypes();
        Random::InitState(3);
        shop = test::MakeShop(*scene);
        // A customer that never comes to life: the search only writes its fields.
        who = Stage("Asking")->AddComponent<CustumerAI>();
    }

    // The bed and spot index the point belongs to, or {-1, -1}.
    std::pair<int, int> Where(const glm::vec3& p) const {
        for (size_t b = 0; b < made.size(); ++b)
            for (size_t s = 0; s < made[b]->aroundpos.size(); ++s)
                if (glm::distance(made[b]->aroundpos[s]->transform().position(), p) < 1e-4f)
                    return {static_cast<int>(b), static_cast<int>(s)};
        return {-1, -1};
    }
    Bed* Add(int pets, int spots = 8) {
        made.push_back(shop.AddBed({4.0f * static_cast<float>(made.size()), 0, 4}, pets, spots,
                                   "Bed" + std::to_string(made.size())));
        return made.back();
    }
    int IndexOf(const Bed* b) const {
        for (size_t i = 0; i < made.size(); ++i)
            if (made[i] == b) return static_cast<int>(i);
        return -1;
    }
    std::vector<int> Order() const {
        std::vector<int> o;
        for (const Ref<Bed>& b : shop.beds->beds)
            o.push_back(IndexOf(b.get()));
        return o;
    }
    glm::vec3 Search(bool havepet, bool havetarget) {
        return shop.beds->SerachValueAbleTarget(havepet, havetarget, who);
    }

    test::Shop shop;
    CustumerAI* who = nullptr;
    std::vector<Bed*> made;
};

TEST_F(SearchTest, AClaimedCustomerOnlyClearsItsFlag) {
    Add(2);
    Add(3);
    who->haverealtarget = true;
    for (bool havetarget : {false, true}) {
        EXPECT_EQ(Search(true, havetarget), glm::vec3(0.0f));
        EXPECT_FALSE(who->haverealtarget);
        EXPECT_EQ(Order(), (std::vector<int>{0, 1}));  // not shuffled
        EXPECT_EQ(made[0]->cauPetCount, 2);
        EXPECT_EQ(made[1]->cauPetCount, 3);
        EXPECT_FALSE(who->bed);
    }
}

TEST_F(SearchTest, OneBedIsClaimedPetByPetThenOffersOnlyAWaitingSpot) {
    Bed* bed = Add(3);
    for (int left : {2, 1, 0}) {
        const auto [b, s] = Where(Search(false, true));
        EXPECT_EQ(b, 0);
        EXPECT_GE(s, 0);
        EXPECT_TRUE(who->haverealtarget);
        EXPECT_EQ(who->bed.get(), bed);
        EXPECT_EQ(who->lookpos.get(), bed->centerlook.get());
        EXPECT_EQ(bed->cauPetCount, left);
        EXPECT_EQ(Order(), std::vector<int>{0});
    }
    // Nothing left: with somewhere to go already, nothing; without, a spot to wait at and no claim.
    who->bed = nullptr;
    EXPECT_EQ(Search(false, true), glm::vec3(0.0f));
    EXPECT_FALSE(who->haverealtarget);
    EXPECT_FALSE(who->bed);
    const auto [b, s] = Where(Search(false, false));
    EXPECT_EQ(b, 0);
    EXPECT_GE(s, 0);
    EXPECT_LT(s, 8);
    EXPECT_FALSE(who->haverealtarget);
    EXPECT_EQ(who->bed.get(), bed);
    EXPECT_EQ(who->lookpos.get(), bed->centerlook.get());
    EXPECT_EQ(bed->cauPetCount, 0);
    EXPECT_EQ(bed->curPetCounts, 3);  // claims leave the pets where they are
}

TEST_F(SearchTest, TwoBedsSwapAtEverySearchAndTheFirstInTheNewOrderWins) {
    // Bed 0 has eight pets, bed 1 one: the swap puts bed 1 first, and it wins over the eight.
    Add(8);
    Add(1);
    std::vector<int> winners;
    std::vector<std::vector<int>> orders;
    for (int i = 0; i < 4; ++i) {
        winners.push_back(Where(Search(false, true)).first);
        orders.push_back(Order());
    }
    EXPECT_EQ(orders, (std::vector<std::vector<int>>{{1, 0}, {0, 1}, {1, 0}, {0, 1}}));
    // Bed 1's single pet goes to the first search; from then on bed 1 is passed over.
    EXPECT_EQ(winners, (std::vector<int>{1, 0, 0, 0}));
    EXPECT_EQ(made[0]->cauPetCount, 5);
    EXPECT_EQ(made[1]->cauPetCount, 0);
}

TEST_F(SearchTest, TheWinnerIsAlwaysTheFirstQualifyingBedOfTheShuffledList) {
    // Five beds, some empty: whatever the draws, no earlier bed in the new order could have served.
    for (int pets : {0, 2, 0, 1, 3})
        Add(pets);
    for (int i = 0; i < 6; ++i) {
        const int winner = Where(Search(false, true)).first;
        ASSERT_GE(winner, 0) << i;
        for (int b : Order()) {
            if (b == winner) break;
            EXPECT_EQ(made[static_cast<size_t>(b)]->cauPetCount, 0)
                << "bed " << b << " came first, search " << i;
        }
    }
    int left = 0;
    for (Bed* b : made)
        left += b->cauPetCount;
    EXPECT_EQ(left, 0);
    EXPECT_EQ(Search(false, true), glm::vec3(0.0f));
}

TEST_F(SearchTest, LockedSpotsAreNotCandidatesButTheFallbackIgnoresThem) {
    Bed* locked = Add(2);
    for (const Ref<BedPos>& p : locked->aroundpos)
        p->LockPos(true);
    EXPECT_EQ(Search(false, true), glm::vec3(0.0f));
    EXPECT_FALSE(who->haverealtarget);
    EXPECT_EQ(locked->cauPetCount, 2);
    // One free spot left: it is the one drawn, every time.
    locked->aroundpos[5]->LockPos(false);
    EXPECT_EQ(Where(Search(false, true)), std::make_pair(0, 5));
    EXPECT_EQ(locked->cauPetCount, 1);
    // All locked again: the fallback sends the customer to any of the eight regardless.
    locked->aroundpos[5]->LockPos(true);
    EXPECT_EQ(Where(Search(false, false)).first, 0);
    EXPECT_FALSE(who->haverealtarget);
    EXPECT_EQ(locked->cauPetCount, 1);
}

// The waiting spot is drawn among the spots a bed really has, and only among beds that have any.
struct FallbackCase {
    const char* name;
    std::vector<int> spots;  // per bed; no bed has pets
    std::set<std::pair<int, int>> reachable;
};

class FallbackSpots : public SearchTest, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(FallbackSpots, DrawsOnlyExistingSpots) {
    const FallbackCase& c = GetParam();
    for (int n : c.spots)
        Add(0, n);
    Log::ClearRecent();
    std::set<std::pair<int, int>> seen;
    for (int i = 0; i < 400; ++i) {
        who->bed = nullptr;
        const glm::vec3 v = Search(false, false);
        const auto w = Where(v);
        if (c.reachable.empty()) {
            EXPECT_EQ(v, glm::vec3(0.0f));
            EXPECT_FALSE(who->bed);
            continue;
        }
        ASSERT_TRUE(c.reachable.count(w)) << w.first << "/" << w.second;
        EXPECT_EQ(IndexOf(who->bed.get()), w.first);
        seen.insert(w);
    }
    EXPECT_EQ(seen, c.reachable);  // and each of them comes up
}

std::set<std::pair<int, int>> All(int bed, int n) {
    std::set<std::pair<int, int>> s;
    for (int i = 0; i < n; ++i)
        s.insert({bed, i});
    return s;
}

INSTANTIATE_TEST_SUITE_P(Beds, FallbackSpots,
                         ::testing::Values(FallbackCase{"EightSpots", {8}, All(0, 8)},
                                           FallbackCase{"ThreeSpots", {3}, All(0, 3)},
                                           FallbackCase{"TwelveSpotsFirstEightOnly", {12}, All(0, 8)},
                                           FallbackCase{"BedWithoutSpotsIsSkipped", {0, 2}, All(1, 2)},
                                           FallbackCase{"NoSpotsAnywhere", {0, 0}, {}}),
                         [](const ::testing::TestParamInfo<FallbackCase>& i) {
                             return std::string(i.param.name);
                         });

TEST_F(SearchTest, DrawsComeFromTheRunsSeededGenerator) {
    for (int i = 0; i < 3; ++i)
        Add(8);
    // Many searches in one frame: with the run's generator the draws differ between searches and the
    // whole sequence repeats for the same seed.
    const std::vector<Ref<Bed>> start = shop.beds->beds;
    auto run = [&](uint64_t seed) {
        Random::InitState(seed);
        shop.beds->beds = start;
        for (Bed* b : made)
            b->cauPetCount = 8;
        std::vector<std::pair<int, int>> out;
        for (int i = 0; i < 12; ++i)
            out.push_back(Where(Search(false, true)));
        return out;
    };
    const auto a = run(41);
    EXPECT_EQ(run(41), a);
    EXPECT_NE(run(42), a);
    std::set<int> spots;
    for (const auto& w : a)
        spots.insert(w.second);
    EXPECT_GT(spots.size(), 2u);
}

}  // namespace
}  // namespace cattery
