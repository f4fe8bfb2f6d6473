// Every input the fuzzers keep, crash inputs and corpus alike, through the same reader functions the
// fuzz targets call (fuzz/FuzzReaders.h), so a fixed crash cannot come back unnoticed in the normal
// builds. The readers check their own promises and stop the process with a message on a broken one;
// here an exception other than the reader's own refusal fails the case with the input named.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzReaders.h"

namespace cattery::test {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> Inputs(std::string_view target, const char* kind) {
    std::vector<fs::path> files;
    const fs::path dir = fs::path(CATTERY_FUZZ_DIR) / kind / target;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FuzzReplay : public ::testing::TestWithParam<fuzz::Target> {};

TEST_P(FuzzReplay, KeptInputs) {
    const fuzz::Target& target = GetParam();
    for (const char* kind : {"crashes", "corpus"}) {
        for (const fs::path& file : Inputs(target.name, kind)) {
            const std::string bytes = Read(file);
            SCOPED_TRACE(file.string());
            EXPECT_NO_THROW(target.run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        }
    }
}

// The kept folders must belong to a target, or their inputs would silently go unreplayed.
TEST(FuzzReplayFolders, EveryFolderIsATarget) {
    for (const char* kind : {"crashes", "corpus"}) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(fs::path(CATTERY_FUZZ_DIR) / kind, ec)) {
            const std::string name = entry.path().filename().string();
            const auto& all = fuzz::Targets();
            EXPECT_TRUE(
                std::any_of(all.begin(), all.end(), [&](const fuzz::Target& t) { return t.name == name; }))
                << kind << "/" << name << " has no fuzz target";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(fuzz::Targets()),
                         [](const ::testing::TestParamInfo<fuzz::Target>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace cattery::test
