// Helpers at work on an open floor: a room's babies carried to a bed within the carry limit, nothing lost
// on the way or at a restart, two helpers sharing one room and one bed's last places, and rooms whose
// parents are not chosen left alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "StaffKit.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/random/Random.h"
#include "support/TestWorld.h"

namespace cattery {
namespace {

// Seconds per simulated frame, so a limit of 90 seconds means 4500 frames.
constexpr float kDt = 0.02f;

// Members are destroyed in reverse order: the scene goes before the world, and the world before
// the store whose pointer it was given. Keep the declarations in this order.
struct Site {
    std::unique_ptr<PrefsStore> store = PrefsStore::OpenMemory();
    std::optional<test::TestWorld> world;
    std::unique_ptr<Scene> scene;
    test::StaffShop kit;

    // A fresh run on the same store.
    void Start() {
        // The old scene is dropped before its world, and the new world exists before the new
        // scene. The store is left alone, so whatever the last run saved is what this one finds.
        scene.reset();
        world.reset();
        world.emplace(store.get());
        // A fixed seed makes the random choices of a run repeat from one test run to the next.
        Random::InitState(77);
        scene = std::make_unique<Scene>();
        kit = test::MakeStaffShop(*scene);
    }
    // Runs frames until done() or the time is up; `each` checks every frame. True when done() held.
    bool RunUntil(float seconds, const std::function<bool()>& done, const std::function<void()>& each = {}) {
        // `each` runs before done(), so the frame that finishes the work is checked too. A failed
        // ASSERT inside `each` leaves only that lambda: the test is marked as failed, but the
        // frames go on.
        for (int i = 0, n = int(seconds / kDt); i < n; ++i) {
            scene->RunFrame(kDt);
            if (each) each();
            if (done()) return true;
        }
        return false;
    }
};

int Carried(const std::vector<HelperAI*>& helpers) {
    int n = 0;
    for (const HelperAI* h : helpers)
        n += h->currentCount;
    return n;
}

// `capacity` is the expected limit written out by hand, two pets per level: 1 gives 2, 3 gives 6
// and 5 gives 10.
struct CarryCase {
    const char* name;
    int level;
    int babies;
    int capacity;
};

class HelperCarry : public ::testing::TestWithParam<CarryCase> {};

TEST_P(HelperCarry, MovesEveryBabyToTheBedNeverCarryingMoreThanItsLevelAllows) {
    const CarryCase& c = GetParam();
    Site site;
    site.Start();
    // Needs the world that Start() made, since that is what connects PlayerPrefs to this site's
    // store.
    PlayerPrefs::SetInt("helpercarry", c.level);
    PetRoom* room = site.kit.Room({-6, 0, 0}, c.babies);
    // Eight places are more than the largest case brings, so only the carry limit can hold the
    // helper back.
    Bed* bed = site.kit.MakeBed({6, 0, 4}, 8);
    HelperAI* h = site.kit.Hire({0, 0, -6}, 0);
    ASSERT_EQ(HelperAI::Capacity(c.level), c.capacity);

    int most = 0;
    const bool done = site.RunUntil(
        90.0f, [&] { return bed->curPetCounts == c.babies && h->currentCount == 0; },
        [&] {
            most = std::max(most, h->currentCount);
            // Counts the live objects every frame. With 5 babies at level 1 the trips are 2, 2 and
            // 1, and halfway through the first the sum is 3 + 2 + 0. A pet must leave one place
            // and reach the next within the same frame.
            ASSERT_EQ(room->curBabyNum + h->currentCount + bed->curPetCounts, c.babies)
                << "a pet went missing";
            // The same sum with the room and bed counts read from the store. It fails if a
            // hand-over changes an object but saves its count in a later frame, which is when
            // quitting would lose or double a pet.
            ASSERT_EQ(PlayerPrefs::GetInt("崽子数量r") + h->currentCount + PlayerPrefs::GetInt("petnum_b"),
                      c.babies)
                << "the store lost or doubled a pet";
        });
    ASSERT_TRUE(done) << "room " << room->curBabyNum << ", carried " << h->currentCount << ", bed "
                      << bed->curPetCounts;
    // Equality also demands that the helper fills its hands when it can: min(2, 5) = 2 at level 1,
    // but min(10, 4) = 4 where the room runs out first.
    EXPECT_EQ(most, std::min(c.capacity, c.babies));
    EXPECT_EQ(room->curBabyNum, 0);
    EXPECT_EQ(PlayerPrefs::GetString("staffpets0"), "");
    // The bed saves one gene code per place, numbered from 0 without gaps, so five babies fill
    // pet_0b to pet_4b.
    for (int i = 0; i < c.babies; ++i)
        EXPECT_EQ(PlayerPrefs::GetString("pet_" + std::to_string(i) + "b"), "01");
    // Back to its spawn point with nothing to do.
    EXPECT_TRUE(site.RunUntil(20.0f, [&] { return h->state == HelperAI::State::Idle; }));
    EXPECT_LT(glm::distance(h->transform().position(), glm::vec3(0, 0, -6)), HelperAI::kReach);
}

// The case name becomes part of the test name, so it may hold only letters, digits and
// underscores, and must be unique.
INSTANTIATE_TEST_SUITE_P(Levels, HelperCarry,
                         ::testing::Values(CarryCase{"Level1", 1, 5, 2}, CarryCase{"Level3", 3, 7, 6},
                                           CarryCase{"Level5MoreRoomThanBabies", 5, 4, 10}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(HelperAI, ItsStackSurvivesARestart) {
    Site site;
    site.Start();
    site.kit.Room({-6, 0, 0}, 5);
    site.kit.MakeBed({6, 0, 4}, 8);
    HelperAI* h = site.kit.Hire({0, 0, -6}, 2);
    // Stops with two of the five pets in hand and before any delivery, leaving 5 - 2 = 3 in the
    // stored room count.
    ASSERT_TRUE(site.RunUntil(30.0f, [&] { return h->currentCount == 2; }));
    EXPECT_EQ(PlayerPrefs::GetString("staffpets2"), "01,01");
    EXPECT_EQ(PlayerPrefs::GetInt("崽子数量r"), 3);

    // The game ends with two pets in its hands; the next run recreates them there.
    site.Start();
    // Asks for 0 babies, so the 3 found below can only come from the store, under the same "r"
    // suffix as before.
    PetRoom* room = site.kit.Room({-6, 0, 0}, 0, "r", false);
    Bed* bed = site.kit.MakeBed({6, 0, 4}, 8);
    EXPECT_EQ(room->curBabyNum, 3);
    // The same number 2 has to be used again, as it selects the key "staffpets2". The checks that
    // follow run before any frame, so hiring itself must rebuild the stack.
    h = site.kit.Hire({0, 0, -6}, 2);
    ASSERT_EQ(h->currentCount, 2);
    // Counts the real objects under the hand, since a restored counter without pets would pass the
    // check above.
    ASSERT_EQ(h->handpos->transform().childCount(), 2u);
    for (const Ref<SceneObject>& pet : h->petCarryList) {
        ASSERT_TRUE(pet);
        EXPECT_EQ(pet->GetComponent<AIPet>()->babygen, "01");
    }
    EXPECT_TRUE(h->hold);
    // All five arrive: the two restored in the hands and the three still in the room.
    ASSERT_TRUE(site.RunUntil(90.0f, [&] { return bed->curPetCounts == 5 && h->currentCount == 0; }))
        << "bed " << bed->curPetCounts << ", carried " << h->currentCount;
    EXPECT_EQ(PlayerPrefs::GetString("staffpets2"), "");
}

TEST(HelperAI, ADamagedSavedStackKeepsWhatIsAGeneCode) {
    Site site;
    site.Start();
    // Of the four entries, "01" and "1" are kept, while "x9" and the empty one are dropped. The
    // shortened list is saved back at once, without a frame being run.
    PlayerPrefs::SetString("staffpets0", "01,x9,,1");
    HelperAI* h = site.kit.Hire({0, 0, -6}, 0);
    EXPECT_EQ(h->currentCount, 2);
    EXPECT_EQ(PlayerPrefs::GetString("staffpets0"), "01,1");
}

TEST(HelperAI, TwoHelpersShareOneRoomWithoutLosingAPet) {
    Site site;
    site.Start();
    PetRoom* room = site.kit.Room({-6, 0, 0}, 3);
    Bed* bed = site.kit.MakeBed({6, 0, 4}, 8);
    std::vector<HelperAI*> hs{site.kit.Hire({0, 0, -6}, 0), site.kit.Hire({1.5f, 0, -6}, 1)};
    bool bothIn = false;
    ASSERT_TRUE(site.RunUntil(
        90.0f, [&] { return bed->curPetCounts == 3 && Carried(hs) == 0; },
        [&] {
            ASSERT_EQ(room->curBabyNum + Carried(hs) + bed->curPetCounts, 3);
            // Latches, so a single shared frame is enough to fail. Comparing the rooms alone would
            // not do, because the rule concerns helpers that are collecting at the same time.
            bothIn = bothIn || (hs[0]->state == HelperAI::State::Collecting &&
                                hs[1]->state == HelperAI::State::Collecting && hs[0]->room == hs[1]->room);
        }));
    EXPECT_FALSE(bothIn) << "two helpers worked one room at once";
}

TEST(HelperAI, TwoHelpersAndOneBedsLastPlacesKeepTheRestCarried) {
    Site site;
    site.Start();
    PlayerPrefs::SetInt("helpercarry", 2);  // 4 each
    PetRoom* room = site.kit.Room({-6, 0, 0}, 6);
    // Three places for six babies, while the two helpers can hold up to eight, so both may arrive
    // with more than the bed can take.
    Bed* bed = site.kit.MakeBed({6, 0, 4}, 3);
    std::vector<HelperAI*> hs{site.kit.Hire({0, 0, -6}, 0), site.kit.Hire({1.5f, 0, -6}, 1)};
    // There is no finished state to wait for, so done() stays false and the whole minute is
    // played. The sum is checked in every frame, including those in which both compete for the
    // last places.
    site.RunUntil(
        60.0f, [] { return false; },
        [&] { ASSERT_EQ(room->curBabyNum + Carried(hs) + bed->curPetCounts, 6); });
    EXPECT_EQ(bed->curPetCounts, 3);
    EXPECT_EQ(room->curBabyNum + Carried(hs), 3);
    // What could not be placed stays in the hands and in the store.
    for (int i = 0; i < 2; ++i) {
        const std::string saved = PlayerPrefs::GetString("staffpets" + std::to_string(i));
        // The number of codes is the number of commas plus one: "01,01" has one comma and two
        // pets. An empty text needs its own case, or it would count as one.
        EXPECT_EQ(saved.empty() ? 0 : int(std::count(saved.begin(), saved.end(), ',')) + 1,
                  hs[i]->currentCount);
    }
}

TEST(HelperAI, LeavesRoomsWithoutParentsAlone) {
    Site site;
    site.Start();
    // The helper starts inside a room whose parents are not chosen; the only work is in another room.
    PetRoom* idle = site.kit.Room({0, 0, -6}, 0, "idle", false);
    PetRoom* busy = site.kit.Room({-6, 0, 0}, 2);
    site.kit.MakeBed({6, 0, 4}, 8);
    HelperAI* h = site.kit.Hire({0, 0, -6}, 0);
    bool wentIdle = false;
    // Watches every frame for the full time, because a short visit to the idle room would leave no
    // trace in a check at the end.
    site.RunUntil(
        20.0f, [] { return false; }, [&] { wentIdle = wentIdle || h->room.get() == idle; });
    EXPECT_FALSE(wentIdle);
    EXPECT_FALSE(idle->cii) << "the genetics panel was opened for a helper";
    EXPECT_EQ(PlayerPrefs::GetInt("选主idle"), 0);
    EXPECT_EQ(idle->state, PetRoom::State::NONE);
    // Proves that the helper did work during this time. Without it, one that never moved would
    // pass all the checks above.
    EXPECT_EQ(busy->curBabyNum, 0);
}

TEST(HelperAI, ANewRoomSendsIdleHelpersLookingAtOnce) {
    Site site;
    site.Start();
    HelperAI* h = site.kit.Hire({0, 0, -6}, 0);
    // Lets the helper look once and find nothing, so it goes idle and its next look lies some time
    // ahead.
    site.scene->RunFrame(kDt);
    ASSERT_EQ(h->state, HelperAI::State::Idle);
    site.kit.Room({-6, 0, 0}, 2);
    site.scene->RunFrame(kDt);
    EXPECT_EQ(h->state, HelperAI::State::Idle) << "its next look is not due yet";
    HelperAI::LookAgainAll(*site.scene);  // what an unlocked room does, through UpdateAllHelpers
    site.scene->RunFrame(kDt);
    EXPECT_EQ(h->state, HelperAI::State::ToRoom);
}

TEST(HelperAI, SpeedLevelSetsTheWalkingSpeed) {
    Site site;
    site.Start();
    HelperAI* h = site.kit.Hire({0, 0, -6}, 0);
    auto* agent = h->sceneObject().GetComponent<AvoidanceAgent>();
    // The same helper is kept throughout, so a new level has to take effect within one frame,
    // without hiring again. Levels 1, 2 and 5 give 2.6, 3.1 and 4.6.
    for (int level : {1, 2, 5}) {
        PlayerPrefs::SetInt("helperspeed", level);
        site.scene->RunFrame(kDt);
        EXPECT_FLOAT_EQ(agent->maxSpeed, 2.6f + 0.5f * float(level - 1)) << level;
    }
}

}  // namespace
}  // namespace cattery
