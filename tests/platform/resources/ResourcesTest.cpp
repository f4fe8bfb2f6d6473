/*
 * Checks how resources are found by a path without extension under a list of root folders, and how
 * they are cached, added from memory or refused. Each test gets its own temporary tree with two
 * search roots and one file outside them. A loader for .note files counts its runs, which lets a
 * test tell a cached answer or a refused path from a real load.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/core/Log.h"
#include "platform/resources/Resources.h"
#include "support/TestWorld.h"

namespace cattery {
namespace {

namespace fs = std::filesystem;

struct Note : Resource {
    std::string body;
};

class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("cattery-res-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "a" / "PetTexures");
        fs::create_directories(root / "b");
        std::ofstream(root / "a" / "PetTexures" / "cat_018.note") << "authored";
        std::ofstream(root / "b" / "generated.note") << "generated";
        // Sits in the parent of both search roots, so "../secret" would reach it from either one
        // if the path were not refused.
        std::ofstream(root / "secret.note") << "outside";
        Resources::SetSearchPaths({root / "a", root / "b"});
        // The loader captures this to count into loads, so it must not run once the fixture is
        // gone.
        Resources::RegisterLoader<Note>({".note"}, [this](const fs::path& file, const std::string&) {
            ++loads;
            auto n = std::make_shared<Note>();
            std::ifstream in(file);
            std::getline(in, n->body);
            return n;
        });
    }
    void TearDown() override { fs::remove_all(root); }
    test::TestWorld world;
    fs::path root;
    int loads = 0;
};

TEST_F(ResourcesTest, LoadsByPathFromEachRootAndCaches) {
    auto coat = Resources::Load<Note>("PetTexures/cat_018");
    ASSERT_TRUE(coat);
    EXPECT_EQ(coat->body, "authored");
    EXPECT_EQ(coat->path, "PetTexures/cat_018");
    EXPECT_EQ(Resources::Load<Note>("PetTexures/cat_018"), coat);
    EXPECT_EQ(loads, 1);
    ASSERT_TRUE(Resources::Load<Note>("generated"));
    EXPECT_EQ(Resources::Load<Note>("generated")->body, "generated");
}

TEST_F(ResourcesTest, MissingIsNullWithoutAMessage) {
    LogCapture log;
    EXPECT_EQ(Resources::Load<Note>("PetTexures/cat_201"), nullptr);
    EXPECT_EQ(log.Lines().size(), 0u);
}

TEST_F(ResourcesTest, PathsThatLeaveTheAssetFoldersAreRefusedAndLogged) {
    struct Case {
        std::string path;
        const char* why;
    };
    // The NUL case passes its length, 16 characters + the NUL + 12 more = 29. Without it the
    // string would end at the NUL and be a plain missing path.
    const Case cases[] = {
        {"../secret", "'..'"},
        {"PetTexures/../../secret", "'..'"},
        {"PetTexures/cat_..\\..\\secret", "'..'"},
        {(root / "secret").string(), "absolute"},
        {"\\secret", "absolute"},
        {"C:/secret", "absolute"},
        {std::string("PetTexures/cat_0\0../../secret", 29), "NUL"},
        {"", "empty"},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so a message from an earlier path cannot satisfy the
        // checks.
        LogCapture log;
        EXPECT_EQ(Resources::Load<Note>(c.path), nullptr) << c.path;
        EXPECT_TRUE(log.Contains("refused path", LogLevel::Error)) << c.path;
        EXPECT_TRUE(log.Contains(c.why, LogLevel::Error)) << c.path << ": " << log.All();
    }
    EXPECT_EQ(loads, 0);
    // A name that merely contains dots is fine.
    EXPECT_TRUE(Resources::IsSafePath("PetTexures/cat_..018"));
    EXPECT_TRUE(Resources::IsSafePath("Customers/顾客_prefab 1"));
}

TEST_F(ResourcesTest, AddedResourcesAnswerForTheirPath) {
    auto n = std::make_shared<Note>();
    n->body = "made in memory";
    Resources::Add<Note>("RenderTex/show", n);
    EXPECT_EQ(Resources::Load<Note>("RenderTex/show"), n);
    EXPECT_EQ(n->path, "RenderTex/show");
}

}  // namespace
}  // namespace cattery
