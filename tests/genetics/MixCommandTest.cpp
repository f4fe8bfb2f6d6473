/*
 * Checks the text that mixing two codes prints, first on a small parsed catalogue and then by
 * running the command into a temporary file, whose content must equal the line built from the main
 * catalogue.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "genetics/GeneCatalogue.h"
#include "genetics/MixCommand.h"

namespace cattery {
namespace {

TEST(MixCommand, PrintsTheBabyCodeAndItsCatalogueName) {
    const auto catalogue = GeneCatalogue::Parse(
        R"({"entries": [{"gene": "012", "name": "Calico", "stars": 4}, {"gene": "8", "name": "", "stars": 0}]})",
        "t.json");
    // Father first: swapping the two codes gives "201", which has no entry.
    EXPECT_EQ(MixLine("01", "2", *catalogue), "012\tCalico\n");
    EXPECT_EQ(MixLine("2", "01", *catalogue), "201\t(not in the catalogue)\n");
    EXPECT_EQ(MixLine("8", "", *catalogue), "8\t\n") << "a listed code with an empty name is still listed";
}

TEST(MixCommand, RunMixReadsTheMainCatalogue) {
    const auto catalogue = GeneCatalogue::Main();
    ASSERT_TRUE(catalogue);
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(RunMix("01", "2", out), 0);
    // C requires repositioning between writing to a stream and reading it back.
    std::rewind(out);
    char buffer[128] = {};
    const size_t n = std::fread(buffer, 1, sizeof buffer - 1, out);
    std::fclose(out);
    EXPECT_EQ(std::string(buffer, n), MixLine("01", "2", *catalogue));
    EXPECT_EQ(std::string(buffer, n).substr(0, 4), "012\t");
}

}  // namespace
}  // namespace cattery
