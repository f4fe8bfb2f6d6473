// The gene mixing rule, the catalogue lookup and the catalogue file the main scene and `cattery mix` share.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/Registration.h"
#include "genetics/GeneCatalogue.h"
#include "genetics/GeneticSave.h"
#include "genetics/MixCommand.h"
#include "platform/core/Log.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneLoader.h"

namespace cattery {
namespace {

// The order is part of the mixing test, since it numbers both the rows and the columns of the
// grid; a code moved here has to move there as well.
const std::array<std::string, 12> kKnown = {"0",  "1",  "2",  "8",   "01",  "08",
                                            "12", "18", "28", "012", "018", "128"};

// Pins MixDNA for the full 12 by 12 grid and then for chosen edge cases. The rule is not
// symmetric: row "01", column "2" gives "012", but row "2", column "01" gives "201". A change that
// sorts or swaps the arguments therefore fails here.
TEST(MixDNA, GivesTheRuleTableForEveryKnownPairAndTheOrderAndEmptyCases) {
    // Row = father (xx), column = mother (xy), columns in the order of kKnown.
    const std::vector<std::pair<std::string, std::array<std::string, 12>>> grid = {
        {"0", {"0", "01", "2", "08", "01", "08", "012", "18", "28", "012", "018", "128"}},
        {"1", {"01", "1", "12", "18", "01", "018", "12", "18", "128", "012", "018", "128"}},
        {"2", {"2", "12", "2", "28", "201", "28", "12", "218", "28", "012", "128", "128"}},
        {"8", {"08", "18", "28", "8", "018", "08", "812", "18", "28", "128", "018", "128"}},
        {"01", {"01", "01", "012", "018", "01", "018", "012", "0118", "128", "012", "018", "128"}},
        {"08", {"08", "018", "28", "08", "018", "08", "128", "018", "28", "08012", "018", "128"}},
        {"12", {"012", "12", "12", "128", "012", "128", "12", "128", "128", "012", "128", "128"}},
        {"18", {"18", "18", "182", "18", "1801", "018", "128", "18", "128", "128", "018", "128"}},
        {"28", {"28", "128", "28", "28", "128", "28", "128", "128", "28", "128", "128", "128"}},
        {"012", {"012", "012", "012", "128", "012", "01208", "012", "128", "128", "012", "128", "128"}},
        {"018", {"018", "018", "128", "018", "018", "018", "128", "018", "128", "128", "018", "128"}},
        {"128", {"128", "128", "128", "128", "128", "128", "128", "128", "128", "128", "128", "128"}},
    };
    ASSERT_EQ(grid.size(), kKnown.size());
    for (size_t r = 0; r < grid.size(); ++r) {
        // Checks the row label against kKnown, so that a row out of place is reported as such and
        // not as twelve wrong mixes. The ASSERT also stops before mislabelled rows are compared.
        ASSERT_EQ(grid[r].first, kKnown[r]);
        for (size_t c = 0; c < kKnown.size(); ++c)
            EXPECT_EQ(GeneticSave::MixDNA(kKnown[r], kKnown[c]), grid[r].second[c])
                << "MixDNA(\"" << kKnown[r] << "\", \"" << kKnown[c] << "\")";
    }

    // Here xx is the father and xy the mother, the order in which MixDNA takes them.
    struct Case {
        std::string xx, xy, baby;
    };
    // The cases step through the rule: equal codes, one code contained in the other as an unbroken
    // piece, the pair table, and last plain joining. "18" is a piece of "018", so containment
    // settles that pair, while "08" is not a piece of "018" because the 1 lies between its digits,
    // so that pair needs the table.
    const Case cases[] = {
        {"018", "018", "018"},  // equal
        {"018", "18", "018"},   // father contains mother
        {"18", "018", "018"},   // mother contains father
        {"08", "018", "018"},   // not contiguous: the pair table, both ways
        {"018", "08", "018"},   {"0", "18", "18"},
        {"18", "0", "18"},      {"01", "2", "012"},  // no rule: joined in argument order
        {"2", "01", "201"},     {"12", "8", "128"},
        {"8", "12", "812"},     {"01", "18", "0118"},
        {"18", "01", "1801"},   {"08", "012", "08012"},
        {"012", "08", "01208"}, {"abc", "xyz", "abcxyz"},  // texts outside the rule are joined too
        {"201", "0", "201"},    {"02", "1", "021"},        // 02 names no pair, though 0 and 2 do
        {"018", "", "018"},                                // the empty code is contained in every code
        {"", "018", "018"},     {"", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GeneticSave::MixDNA(c.xx, c.xy), c.baby)
            << "MixDNA(\"" << c.xx << "\", \"" << c.xy << "\")";
}

// Uses a bare component outside a scene, so the lists are filled by hand. They are matched by
// position: "12" is found at index 2 of the codes, and index 2 of the names gives "Tortoiseshell".
// The whole code has to match, which is why "18" finds nothing although "018" is listed.
TEST(GetBabyNameByDna, ReturnsTheFirstEntrysNameOrEmpty) {
    GeneticSave genetics;
    genetics.所有猫咪基因 = {"0", "018", "12", "018"};
    genetics.所有猫咪名字 = {"Snowdrop", "Cream Tabby", "Tortoiseshell", "Second Cream"};
    genetics.猫咪星级 = {1, 3, 3, 4};
    const std::pair<std::string, std::string> cases[] = {
        {"0", "Snowdrop"},
        {"12", "Tortoiseshell"},
        {"018", "Cream Tabby"},  // listed twice: the first position wins
        {"201", ""},             // an unknown combination has no entry
        {"18", ""},              // a substring of a listed code is not that code
        {"", ""},
    };
    for (const auto& [dna, name] : cases)
        EXPECT_EQ(genetics.GetBabyNameByDna(dna), name) << "dna \"" << dna << "\"";
}

// With three codes and one name, index 0 still resolves while index 2 points past the end of the
// names. The lookup must return an empty text and log the code and its index instead of reading
// out of range.
TEST(GetBabyNameByDna, MisalignedNamesGiveEmptyAndAnError) {
    GeneticSave genetics;
    genetics.所有猫咪基因 = {"0", "1", "2"};
    genetics.所有猫咪名字 = {"Snowdrop"};
    LogCapture log;
    EXPECT_EQ(genetics.GetBabyNameByDna("0"), "Snowdrop");
    // Counted before the failing lookup, which shows that short lists alone log nothing here; the
    // error comes from asking for a code without a name.
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    EXPECT_EQ(genetics.GetBabyNameByDna("2"), "");
    EXPECT_TRUE(log.Contains("\"2\" is catalogue entry 2", LogLevel::Error)) << log.All();
}

// Guards the shipped data, which the mixing rule relies on for names. The file may list codes
// beyond kKnown, but those too need a name and a star level from 0 to kMaxStars.
TEST(GeneCatalogue, MainFileListsEveryKnownCodeOnceWithANameAndStars) {
    const auto catalogue = GeneCatalogue::Main();
    ASSERT_TRUE(catalogue);
    // These are ASSERTs because the loop below indexes names and stars by the position of the
    // gene; a shorter list would be read past its end.
    ASSERT_EQ(catalogue->names.size(), catalogue->genes.size());
    ASSERT_EQ(catalogue->stars.size(), catalogue->genes.size());
    // Parse accepts a repeated code with just a warning, so the main file's uniqueness has to be
    // checked here.
    for (const std::string& code : kKnown)
        EXPECT_EQ(std::count(catalogue->genes.begin(), catalogue->genes.end(), code), 1) << code;
    for (size_t i = 0; i < catalogue->genes.size(); ++i) {
        EXPECT_FALSE(catalogue->names[i].empty()) << catalogue->genes[i];
        EXPECT_GE(catalogue->stars[i], 0);
        EXPECT_LE(catalogue->stars[i], GeneCatalogue::kMaxStars);
    }
}

// Pairs bad JSON with a piece of the message it must cause. The entry index counts from 0: in the
// first case entry 0 is complete and entry 1 lacks its stars, so the message has to say
// entries[1], after the file name handed to Parse.
TEST(GeneCatalogue, RefusesBadEntriesNamingThem) {
    const std::pair<std::string, std::string> cases[] = {
        {R"({"entries": [{"gene": "0", "name": "A", "stars": 1}, {"gene": "1", "name": "B"}]})",
         "t.json: entries[1]: \"stars\""},
        {R"({"entries": [{"gene": "0", "name": "A", "stars": 6}]})", "entries[0]: \"stars\" must be"},
        {R"({"entries": [{"gene": "0", "name": "A", "stars": -1}]})", "entries[0]: \"stars\" must be"},
        {R"({"entries": [{"gene": "0", "name": "A", "stars": 1.5}]})", "entries[0]: \"stars\" must be"},
        {R"({"entries": [{"gene": "", "name": "A", "stars": 1}]})", "entries[0]: \"gene\""},
        {R"({"entries": [{"gene": 18, "name": "A", "stars": 1}]})", "entries[0]: \"gene\""},
        // A code becomes a file name and a save key.
        {R"({"entries": [{"gene": "../../etc/passwd", "name": "A", "stars": 1}]})",
         "entries[0]: \"gene\" must be a gene code (the digits 0, 1, 2 and 8), got \"../../etc/passwd\""},
        {R"({"entries": [{"gene": "0 1", "name": "A", "stars": 1}]})",
         "entries[0]: \"gene\" must be a gene code"},
        {R"({"entries": [{"gene": "0", "stars": 1}]})", "entries[0]: \"name\""},
        {R"({"entries": [{"gene": "0", "name": "A", "stars": 1, "star": 2}]})", "unknown field \"star\""},
        {R"({"entries": [], "extra": 1})", "unknown field \"extra\""},
        {R"({"genes": []})", "\"entries\" list"},
        {R"({"entries": [)", "not valid JSON"},
    };
    for (const auto& [json, message] : cases) {
        try {
            (void)GeneCatalogue::Parse(json, "t.json");
            // Reached when Parse did not throw. ADD_FAILURE records the failure without leaving
            // the test, so the remaining cases still run.
            ADD_FAILURE() << "accepted " << json;
        } catch (const std::runtime_error& e) {
            // Looks for a part of the message, so wording around it may change without breaking
            // the test; the field name and, where listed, the entry index may not.
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

// Unlike the bad entries above, a repeated code does not stop the load. Both entries stay in file
// order, so the three lists remain aligned by position, and a name lookup that takes the first
// match would answer "A".
TEST(GeneCatalogue, DuplicateCodeIsKeptWithAWarning) {
    LogCapture log;
    const auto c = GeneCatalogue::Parse(
        R"({"entries": [{"gene": "0", "name": "A", "stars": 1}, {"gene": "0", "name": "B", "stars": 2}]})",
        "t.json");
    EXPECT_EQ(c->genes, (std::vector<std::string>{"0", "0"}));
    EXPECT_EQ(c->names, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(c->stars, (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(log.Contains("entries[1]: gene code \"0\" is also entries[0]", LogLevel::Warning))
        << log.All();
}

// Splits building the component from waking it, so a test can set the lists or the catalogue in
// between.
class GeneticSaveInScene : public ::testing::Test {
protected:
    // The object is created not yet live, so Awake has not run when the pointer is returned. The
    // test sets its fields first and then passes obj to GoLive; fields set later would miss the
    // check and the copy made at Awake.
    GeneticSave* Stage() {
        obj = scene.CreateObject("Genetics", nullptr, false);
        return obj->AddComponent<GeneticSave>();
    }
    Scene scene;
    // Set by Stage and null until then, so Stage has to come before GoLive.
    SceneObject* obj = nullptr;
};

// The authored "stale" code must be replaced and not added to: after Awake the three lists equal
// the file's entries.
TEST_F(GeneticSaveInScene, TakesTheCatalogueFileAtAwake) {
    GeneticSave* genetics = Stage();
    genetics->所有猫咪基因 = {"stale"};
    genetics->catalogue = GeneCatalogue::Parse(
        R"({"entries": [{"gene": "0", "name": "A", "stars": 0}, {"gene": "128", "name": "B", "stars": 5}]})",
        "t.json");
    LogCapture log;
    scene.GoLive({obj});
    EXPECT_EQ(genetics->所有猫咪基因, (std::vector<std::string>{"0", "128"}));
    EXPECT_EQ(genetics->所有猫咪名字, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(genetics->猫咪星级, (std::vector<int32_t>{0, 5}));
    // Runs both halves together: "0" is not part of "128", so the pair table gives "128", whose
    // entry is at index 1, hence "B".
    EXPECT_EQ(genetics->GetBabyNameByDna(GeneticSave::MixDNA("0", "128")), "B");
    EXPECT_EQ(log.Count(LogLevel::Error), 0u) << log.All();
}

TEST_F(GeneticSaveInScene, SceneDataNamesTheSharedCatalogueFile) {
    // The loader finds component types by the name in the JSON, so they have to be registered
    // before the scene text is read.
    RegisterAllTypes();
    SceneLoader::LoadSceneFromString(scene, R"({"objects": [{"name": "Genetics", "components": [
        {"type": "GeneticSave", "catalogue": {"resource": "Genetics/catalogue"}}]}]})",
                                     "genetics.json");
    const GeneticSave* genetics = scene.FindObjectOfType<GeneticSave>();
    ASSERT_NE(genetics, nullptr);
    const auto file = GeneCatalogue::Main();
    ASSERT_TRUE(file);
    // Compared with Main() and not with literal codes, so editing the catalogue does not break
    // this test, while a scene that names another file does.
    EXPECT_EQ(genetics->所有猫咪基因, file->genes);
    EXPECT_EQ(genetics->所有猫咪名字, file->names);
    EXPECT_EQ(genetics->猫咪星级, file->stars);
}

// No catalogue is set, so the authored lists stand as they are. Codes and names agree at 2 and
// just the star list is short, which shows that its length is checked as well; the message gives
// the object's name and the three sizes.
TEST_F(GeneticSaveInScene, ReportsMisalignedAuthoredListsAtAwake) {
    GeneticSave* genetics = Stage();
    genetics->所有猫咪基因 = {"0", "1"};
    genetics->所有猫咪名字 = {"A", "B"};
    genetics->猫咪星级 = {1};
    LogCapture log;
    scene.GoLive({obj});
    EXPECT_TRUE(log.Contains("Genetics: GeneticSave catalogue has 2 gene codes but 2 names and 1 star levels",
                             LogLevel::Error))
        << log.All();
}

}  // namespace
}  // namespace cattery
