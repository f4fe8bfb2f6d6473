// The display bed against the store: first set-up, the slot stack across placing and selling, restoring
// after a restart, a full bed, damaged counts, registering with the bed list and the haptic pulses.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Registration.h"
#include "core/GameTestSupport.h"
#include "customers/BedManager.h"
#include "pets/AIPet.h"
#include "pets/Bed.h"
#include "platform/core/Log.h"
#include "platform/device/JavaBridge.h"
#include "platform/random/Random.h"
#include "platform/render/Material.h"
#include "platform/scene/SceneLoader.h"

namespace cattery {
namespace {

// A small pet model for the bed: Animator and AIPet sit on the root, and ren refers by name to the
// child that carries the renderer.
constexpr const char* kPetJson = R"({
  "name": "bedpet",
  "components": [{"type": "Animator"}, {"type": "AIPet", "ren": {"ref": "Body"}}],
  "children": [{"name": "Body", "components": [{"type": "SkinnedMeshRenderer"}]}]
})";

// Beds keep their state in PlayerPrefs under keys that end in the bed's own name: a bed set up as
// "b" has its count in petnum_b and the gene of its lowest slot in pet_0b. The tests write and
// read these keys directly to play the part of an earlier or later run.
class BedTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Must come before the template is loaded, since the JSON names its components by type.
        RegisterAllTypes();
        RegisterTextureLoader();
        Random::InitState(99);
        // The recent log lines outlive a single test, so they are dropped here; otherwise the
        // error counts would include those of the test before.
        Log::ClearRecent();
        pet = SceneLoader::LoadTemplateFromString(kPetJson, "bedpet.json", "Pets/bedpet");
        coat = std::make_shared<Texture>(1, 1);
        Resources::Add<Texture>("PetTexures/cat_01", coat);
        PlayerPrefs::SetInt("Haptic", 1);
    }

    // A bed laid out like the template at (-3, 0, 2), with `spots` customer spots; Init is the caller's.
    Bed* MakeBed(int spots = 8) {
        SceneObject* root = scene->CreateObject("Bed");
        root->tag = "Bed";
        root->transform().SetPosition({-3, 0, 2});
        Bed* bed = root->AddComponent<Bed>();
        bed->petPrefab = pet;
        bed->catpos = scene->CreateObject("CatPos", &root->transform());
        bed->catpos->transform().SetLocalPosition({0, 0.31f, 0});
        bed->centerlook = scene->CreateObject("CenterLook", &root->transform());
        // Each spot is an object of its own under the bed. Eight is the length a bed accepts
        // without complaint; a test asks for seven to provoke the error.
        for (int i = 0; i < spots; ++i)
            bed->aroundpos.emplace_back(
                scene->CreateObject("Spot" + std::to_string(i), &root->transform())->AddComponent<BedPos>());
        return bed;
    }
    // A carried pet: in the player's hands at 0.55 scale, idle behaviour stopped.
    SceneObject* Carried(const std::string& gene) {
        SceneObject* p = scene->Instantiate(*pet);
        p->transform().SetPosition({0, 1, 0});
        p->transform().SetLocalScale(glm::vec3(0.55f));
        auto* ai = p->GetComponent<AIPet>();
        // The bed takes the gene it saves from babygen, so this is the value that later turns up
        // in the slot.
        ai->babygen = gene;
        ai->HideAuto();
        return p;
    }
    static int Pulses() {
        int n = 0;
        // Only vibrations with 20 as their first argument count. The argument is looked at only
        // after the name has matched, so calls with other argument types are passed over without
        // std::get throwing.
        for (const JavaCall& c : JavaBridge::Recorder().Calls())
            n += c.member == "vibrate" && std::get<int64_t>(c.args.at(0)) == 20;
        return n;
    }
    // Reads the slots without regard to the stored count, so genes left behind above the count are
    // seen too.
    static std::vector<std::string> Slots(const std::string& s, int n = 8) {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i)
            out.push_back(PlayerPrefs::GetString("pet_" + std::to_string(i) + s));
        return out;
    }
    static bool Logged(const std::string& piece) {
        // Looks at errors only, so the same words in a line of another level are no match.
        for (const LogLine& l : Log::Recent())
            if (l.level == LogLevel::Error && l.text.find(piece) != std::string::npos) return true;
        return false;
    }
    static int Errors() {
        int n = 0;
        for (const LogLine& l : Log::Recent())
            n += l.level == LogLevel::Error;
        return n;
    }
    void RunFor(float seconds) {
        // Takes a frame as 0.02 s. Adding 0.5 before the cut rounds to the nearest whole number:
        // 0.3 s gives 15 frames even if the quotient comes out just below 15.
        for (int i = 0, n = int(seconds / 0.02f + 0.5f); i < n; ++i)
            Frame();
    }

    // Used both for the beds' petPrefab and for the carried pets, so placed and recreated pets are
    // built alike.
    std::shared_ptr<Template> pet;
    std::shared_ptr<Texture> coat;
};

TEST_F(BedTest, AFreshBedWritesAnEmptyStackAndJoinsTheBedList) {
    test::Director d = MakeDirector();
    d.game->bedManager = scene->CreateObject("BedManager")->AddComponent<BedManager>();
    Bed* bed = MakeBed();
    bed->Init("bed1");
    EXPECT_EQ(bed->savestr, "bed1");
    EXPECT_TRUE(PlayerPrefs::HasKey("petnum_bed1"));
    // The fallback of -9 would come back if the key were missing, so a 0 here has really been
    // stored.
    EXPECT_EQ(PlayerPrefs::GetInt("petnum_bed1", -9), 0);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(PlayerPrefs::HasKey("pet_" + std::to_string(i) + "bed1")) << i;
    EXPECT_EQ(Slots("bed1"), std::vector<std::string>(8, ""));
    // A bed has slots 0 to 7, and set-up must not write one beyond them.
    EXPECT_FALSE(PlayerPrefs::HasKey("pet_8bed1"));
    EXPECT_EQ(bed->curPetCounts, 0);
    EXPECT_TRUE(bed->HaveEmpty());
    EXPECT_TRUE(bed->Empty());
    ASSERT_EQ(d.game->bedManager->beds.size(), 1u);
    EXPECT_EQ(d.game->bedManager->beds[0].get(), bed);
    EXPECT_EQ(Pulses(), 0);
    EXPECT_EQ(Errors(), 0);
}

// Follows the saved slots through push, pop and push. Three placements write 01, 02 and 12 to
// slots 0 to 2; the sale lowers the count to 2 but leaves the 12 where it is; the next placement
// overwrites it with 08 and the count is 3 again. Only slots below the count stand for pets.
TEST_F(BedTest, SlotsFormAStackAcrossPlacingSellingAndPlacing) {
    Bed* bed = MakeBed();
    bed->Init("b");
    std::vector<SceneObject*> pets;
    for (const char* g : {"01", "02", "12"}) {
        pets.push_back(Carried(g));
        bed->FlyToBed(pets.back(), true);
        EXPECT_EQ(pets.back()->transform().parent(), &bed->catpos->transform());
    }
    EXPECT_EQ(Pulses(), 3);
    EXPECT_EQ(PlayerPrefs::GetInt("petnum_b"), 3);
    EXPECT_EQ(Slots("b", 4), (std::vector<std::string>{"01", "02", "12", ""}));
    // Two counts are kept. curPetCounts goes down when a pet leaves the bed, cauPetCount already
    // when a customer claims one, so between claim and sale they differ.
    EXPECT_EQ(bed->curPetCounts, 3);
    EXPECT_EQ(bed->cauPetCount, 3);

    RunFor(0.3f);  // the hop takes 0.25 s; the idle behaviour restarts 0.5 s after landing
    for (SceneObject* p : pets) {
        const glm::vec3 l = p->transform().localPosition();
        EXPECT_NEAR(l.y, 0.0f, 1e-5f);
        // The landing place varies within 0.6 of the middle on x and z, so only its range can be
        // checked.
        EXPECT_LE(std::abs(l.x), 0.6f);
        EXPECT_LE(std::abs(l.z), 0.6f);
        EXPECT_EQ(p->transform().localScale(), glm::vec3(1.0f)) << "grown back from the carried 0.55";
    }
    RunFor(0.3f);
    EXPECT_TRUE(pets[0]->GetComponent<AIPet>()->AUTO()) << "idles in bed mode once landed";
    EXPECT_TRUE(pets[0]->GetComponent<AIPet>()->inbed);

    // The claim has to come before the sale: it is what lowers cauPetCount from 3 to 2, and the
    // sale does not touch that count.
    bed->LockIt();  // a customer claims one
    SceneObject* sold = bed->PickOneBabyToSale();
    EXPECT_EQ(sold, pets[2]) << "the pet placed last goes first";
    EXPECT_FALSE(sold->GetComponent<AIPet>()->AUTO());
    EXPECT_EQ(PlayerPrefs::GetInt("petnum_b"), 2);
    EXPECT_EQ(Slots("b", 3), (std::vector<std::string>{"01", "02", "12"})) << "the sold slot is left";
    EXPECT_EQ(bed->curPetCounts, 2);
    EXPECT_EQ(bed->cauPetCount, 2) << "lowered by the claim, not the sale";
    EXPECT_EQ(bed->petsInBed.size(), 2u);

    bed->FlyToBed(Carried("08"), true);
    EXPECT_EQ(PlayerPrefs::GetInt("petnum_b"), 3);
    EXPECT_EQ(Slots("b", 3), (std::vector<std::string>{"01", "02", "08"}));
    EXPECT_EQ(bed->cauPetCount, 3);
    // Three pulses from the first placements and one from this one: claiming and selling gave
    // none.
    EXPECT_EQ(Pulses(), 4);
}

// Fills the store as an earlier run would have left it and expects Init alone, without a frame
// being run, to put the pets back.
TEST_F(BedTest, ARestartRecreatesTheStoredPets) {
    test::Director d = MakeDirector();
    d.game->bedManager = scene->CreateObject("BedManager")->AddComponent<BedManager>();
    PlayerPrefs::SetInt("petnum_r", 2);
    PlayerPrefs::SetString("pet_0r", "01");
    PlayerPrefs::SetString("pet_1r", "1202");  // no coat: recreated unpainted
    PlayerPrefs::SetString("pet_2r", "02");    // stale, above the count
    Bed* bed = MakeBed();
    bed->Init("r");
    EXPECT_EQ(bed->curPetCounts, 2);
    EXPECT_EQ(bed->cauPetCount, 2);
    // Each recreated pet gives a pulse, just as a placed one does.
    EXPECT_EQ(Pulses(), 2);
    ASSERT_EQ(bed->petsInBed.size(), 2u);
    const char* genes[] = {"01", "1202"};
    for (size_t i = 0; i < 2; ++i) {
        SceneObject* p = bed->petsInBed[i].get();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->transform().parent(), &bed->catpos->transform());
        auto* ai = p->GetComponent<AIPet>();
        EXPECT_EQ(ai->babygen, genes[i]);
        EXPECT_TRUE(ai->inbed);
        const glm::vec3 l = p->transform().localPosition();
        EXPECT_EQ(l.y, 0.0f) << "put in place at once";
        EXPECT_LE(std::abs(l.x), 0.6f);
        EXPECT_LE(std::abs(l.z), 0.6f);
    }
    EXPECT_EQ(bed->petsInBed[0]->GetComponent<AIPet>()->ren->material().mainTexture, coat);
    EXPECT_EQ(bed->petsInBed[1]->GetComponent<AIPet>()->ren->material().mainTexture, nullptr);
    // Recreating goes without the saving that a placement does. If it saved, the count would climb
    // from 2 to 4 and the genes would be written again into higher slots.
    EXPECT_EQ(PlayerPrefs::GetInt("petnum_r"), 2) << "recreating saves nothing again";
    EXPECT_EQ(PlayerPrefs::GetString("pet_2r"), "02");
    EXPECT_EQ(d.game->bedManager->beds.size(), 1u);
    EXPECT_EQ(Errors(), 0);
}

// A bed with room for two is offered a third pet. The whole store is compared before and after, so
// a write to some other key would be noticed as well.
TEST_F(BedTest, AFullBedChangesNothing) {
    Bed* bed = MakeBed();
    bed->maxPets = 2;
    bed->Init("f");
    bed->FlyToBed(Carried("01"), true);
    bed->FlyToBed(Carried("02"), true);
    ASSERT_FALSE(bed->HaveEmpty());
    const std::string dump = store->DumpJson();
    const int pulses = Pulses();
    SceneObject* extra = Carried("12");
    const glm::vec3 at = extra->transform().position();
    bed->FlyToBed(extra, true);
    // The refused pet keeps its place, its carried size and its lack of a parent, so whoever
    // carries it can go on as if nothing had been tried.
    EXPECT_EQ(extra->transform().parent(), nullptr);
    EXPECT_EQ(extra->transform().position(), at);
    EXPECT_EQ(extra->transform().localScale(), glm::vec3(0.55f));
    EXPECT_EQ(bed->curPetCounts, 2);
    EXPECT_EQ(bed->cauPetCount, 2);
    EXPECT_EQ(bed->petsInBed.size(), 2u);
    EXPECT_EQ(store->DumpJson(), dump) << "writes nothing";
    EXPECT_EQ(Pulses(), pulses);
}

// Init brings a stored count into the range from 0 to the capacity and writes the result back: 12
// and 2000000000 become 8, -3 becomes 0. A count of 8 is still valid and logs nothing. A list of
// seven spots logs one error but leaves the bed usable.
TEST_F(BedTest, DamagedCountsAndAShortSpotListAreLogged) {
    struct Case {
        const char* name;
        int32_t stored;
        int spots;
        int32_t pets;        // recreated
        const char* logged;  // a piece of the error, or null
    };
    const Case cases[] = {
        {"EightOfEight", 8, 8, 8, nullptr},    {"AboveCapacity", 12, 8, 8, "petnum_"},
        {"Huge", 2000000000, 8, 8, "petnum_"}, {"Negative", -3, 8, 0, "petnum_"},
        {"SevenSpots", 0, 7, 0, "aroundpos"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log::ClearRecent();
        // A name of its own for each row keeps the keys apart in the shared store, for example
        // petnum_dHuge and petnum_dNegative.
        const std::string s = std::string("d") + c.name;
        PlayerPrefs::SetInt("petnum_" + s, c.stored);
        Bed* bed = MakeBed(c.spots);
        bed->Init(s);
        EXPECT_EQ(bed->curPetCounts, c.pets);
        EXPECT_EQ(int(bed->petsInBed.size()), c.pets);
        EXPECT_EQ(PlayerPrefs::GetInt("petnum_" + s), c.pets) << "the stored count matches the bed";
        EXPECT_EQ(Errors(), c.logged ? 1 : 0);
        if (c.logged) {
            EXPECT_TRUE(Logged(c.logged));
            // Rows with eight spots are those with a bad count, and their error has to name the
            // key. The error about the spots concerns no stored key.
            if (c.spots == 8) {
                EXPECT_TRUE(Logged("petnum_" + s)) << "names the key";
            }
        }
        // The next placement counts from what is really there.
        if (bed->HaveEmpty()) {
            // After the stored -3 the bed stands at 0, so this pet goes into slot 0 and the count
            // becomes 1; counting on from -3 would have given -2.
            bed->FlyToBed(Carried("01"), true);
            EXPECT_EQ(PlayerPrefs::GetInt("petnum_" + s), c.pets + 1);
            EXPECT_EQ(PlayerPrefs::GetString("pet_" + std::to_string(c.pets) + s), "01");
        }
        // Takes the bed away, and the frame after it lets that take effect, before the next row
        // builds its own.
        scene->Destroy(&bed->sceneObject());
        Frame();
    }
}

// With nothing to sell, the count must stay at 0 in the bed and in the store and not go down to
// -1.
TEST_F(BedTest, SellingFromAnEmptyBedGivesNothingAndLogs) {
    Bed* bed = MakeBed();
    bed->Init("e");
    EXPECT_EQ(bed->PickOneBabyToSale(), nullptr);
    EXPECT_TRUE(Logged("empty bed"));
    EXPECT_EQ(bed->curPetCounts, 0);
    EXPECT_EQ(PlayerPrefs::GetInt("petnum_e"), 0);
}

// A pet destroyed by something else must not hold its place for ever.
TEST_F(BedTest, APetDestroyedOnTheBedFreesItsPlaceAtTheNextSale) {
    PlayerPrefs::SetInt("petnum_g", 2);
    PlayerPrefs::SetString("pet_0g", "0");
    PlayerPrefs::SetString("pet_1g", "1");
    Bed* bed = MakeBed();
    bed->Init("g");
    // Fetched before anything is destroyed, so that the last check can tell which pet was sold.
    SceneObject* first = bed->petsInBed[0].get();
    scene->Destroy(bed->petsInBed[1].get());
    scene->RunFrame(0.01f);
    // The destroyed pet is on top of the stack. This sale returns nothing but still takes its
    // entry off and lowers the counts from 2 to 1; without that, each later sale would meet the
    // same dead entry and never reach the pet below.
    EXPECT_EQ(bed->PickOneBabyToSale(), nullptr);
    EXPECT_TRUE(Logged("is gone"));
    EXPECT_EQ(bed->curPetCounts, 1);
    EXPECT_EQ(PlayerPrefs::GetInt("petnum_g"), 1);
    EXPECT_EQ(bed->PickOneBabyToSale(), first) << "the one below is sold next";
}

TEST_F(BedTest, ADirectorWithoutABedListIsReportedAndTheBedStillWorks) {
    MakeDirector();  // bedManager unset
    // Two stored pets make the outcome visible: an Init that gave up at the missing list would
    // leave the bed's count at 0.
    PlayerPrefs::SetInt("petnum_n", 2);
    PlayerPrefs::SetString("pet_0n", "0");
    PlayerPrefs::SetString("pet_1n", "1");
    Bed* bed = MakeBed();
    bed->Init("n");
    EXPECT_TRUE(Logged("no bedManager"));
    EXPECT_EQ(bed->curPetCounts, 2) << "its pets are restored all the same";
}

}  // namespace
}  // namespace cattery
