// The navmesh's tile file: a start with it builds the same mesh, to the byte, as a start without it,
// whatever became of the file or the shop since it was written.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <recastnavigation/DetourNavMesh.h>

#include "platform/core/Log.h"
#include "platform/nav/NavMesh.h"
#include "platform/physics/BoxCollider.h"
#include "platform/scene/Scene.h"
#include "support/TestWorld.h"

namespace cattery {
namespace {

namespace fs = std::filesystem;

// A 20 × 20 floor, a wall across it at `wallX`, and a block standing on it.
void Shop(Scene& scene, float wallX) {
    auto box = [&](const char* name, glm::vec3 at, glm::vec3 size) {
        SceneObject* o = scene.CreateObject(name);
        o->transform().SetPosition(at);
        o->AddComponent<BoxCollider>()->size = size;
    };
    box("Floor", {0, -0.1f, 0}, {20, 0.2f, 20});
    box("Wall", {wallX, 1, 0}, {16, 2, 0.4f});
    box("Block", {5, 0.5f, 6}, {1, 1, 1});
}

// Every tile's place and Detour bytes, in the mesh's order.
std::vector<std::string> Tiles(NavMesh& nav) {
    std::vector<std::string> out;
    const dtNavMesh& m = *nav.detourMesh();
    for (int i = 0; i < m.getMaxTiles(); ++i) {
        const dtMeshTile* t = m.getTile(i);
        if (!t || !t->header) continue;
        out.push_back(std::to_string(t->header->x) + "," + std::to_string(t->header->y) + ":" +
                      std::string(reinterpret_cast<const char*>(t->data), static_cast<size_t>(t->dataSize)));
    }
    return out;
}

struct Built {
    std::vector<std::string> tiles;
    int fromCache = 0;
};

Built Build(float wallX, const fs::path& cacheFile, int threads = 0) {
    NavMesh::SetTileCacheFile(cacheFile);
    NavMesh::SetBuildThreads(threads);
    Scene scene;
    Shop(scene, wallX);
    NavMesh& nav = NavMesh::Of(scene);
    EXPECT_TRUE(nav.EnsureBuilt());
    Built b{Tiles(nav), nav.tilesFromCache()};
    NavMesh::SetTileCacheFile({});
    NavMesh::SetBuildThreads(0);
    return b;
}

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void Write(const fs::path& p, const std::string& s) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << s;
}

TEST(NavTileCache, AStartWithTheFileBuildsTheMeshAStartWithoutItWould) {
    test::TestWorld world;
    const fs::path dir = fs::temp_directory_path() / ("cattery-navtiles-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "save.db.navtiles";

    struct Case {
        const char* name;
        float wallX;  // the shop the second start finds
        // What happened to the file between the starts.
        std::function<void(const fs::path&)> meanwhile;
        bool allFromCache;  // every tile of the second start comes from the file
        bool noneFromCache;
        const char* warning;  // said in the log, or null
    };
    const Case cases[] = {
        {"SameShop", -2.0f, [](const fs::path&) {}, true, false, nullptr},
        {"WallMoved", 1.0f, [](const fs::path&) {}, false, false, nullptr},
        {"FileGone", -2.0f, [](const fs::path& f) { fs::remove(f); }, false, true, nullptr},
        {"Truncated", -2.0f,
         [](const fs::path& f) {
             const std::string s = Read(f);
             Write(f, s.substr(0, s.size() / 2));
         },
         false, false, "damaged after"},
        {"AByteFlipped", -2.0f,
         [](const fs::path& f) {
             std::string s = Read(f);
             s[s.size() / 2] = static_cast<char>(s[s.size() / 2] ^ 0x10);
             Write(f, s);
         },
         false, false, "damaged after"},
        {"NotATileFile", -2.0f, [](const fs::path& f) { Write(f, "SQLite format 3"); }, false, true,
         "not a tile cache"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file);
        const Built first = Build(-2.0f, file);
        EXPECT_EQ(first.fromCache, 0);
        ASSERT_TRUE(fs::exists(file));
        c.meanwhile(file);

        const Built plain = Build(c.wallX, {});
        LogCapture log;
        const Built second = Build(c.wallX, file);
        EXPECT_EQ(second.tiles, plain.tiles);  // the same mesh, byte for byte
        ASSERT_FALSE(second.tiles.empty());
        if (c.allFromCache) {
            EXPECT_GE(second.fromCache, static_cast<int>(second.tiles.size()));
        }
        if (c.noneFromCache) {
            EXPECT_EQ(second.fromCache, 0);
        }
        if (!c.allFromCache && !c.noneFromCache) {
            EXPECT_GT(second.fromCache, 0);  // what did not change is not built again
            EXPECT_LT(second.fromCache, static_cast<int>(second.tiles.size()));
        }
        if (c.warning) {
            EXPECT_TRUE(log.Contains(c.warning, LogLevel::Warning)) << log.All();
        } else {
            EXPECT_EQ(log.Count(LogLevel::Warning), 0u) << log.All();
        }

        // The file now holds the second start's tiles: a third start builds nothing.
        const Built third = Build(c.wallX, file);
        EXPECT_EQ(third.tiles, plain.tiles);
        EXPECT_GE(third.fromCache, static_cast<int>(third.tiles.size()));
    }
    fs::remove_all(dir);
}

// A whole build makes the same mesh, to the byte, on one thread or on several: without the file, with a
// file of another shop (some tiles found, the rest built on the threads and stored in order), and with
// the file that build wrote.
TEST(NavTileCache, ThreadsBuildTheSameMesh) {
    test::TestWorld world;
    const fs::path dir = fs::temp_directory_path() / ("cattery-navthreads-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "save.db.navtiles";
    const Built one = Build(1.0f, {}, 1);
    ASSERT_GT(one.tiles.size(), 8u);
    for (int threads : {2, 3, 16}) {
        SCOPED_TRACE(threads);
        EXPECT_EQ(Build(1.0f, {}, threads).tiles, one.tiles);
        fs::remove(file);
        Build(-2.0f, file, threads);
        const Built mixed = Build(1.0f, file, threads);
        EXPECT_EQ(mixed.tiles, one.tiles);
        EXPECT_GT(mixed.fromCache, 0);
        EXPECT_LT(mixed.fromCache, static_cast<int>(one.tiles.size()));
        const Built again = Build(1.0f, file, threads);
        EXPECT_EQ(again.tiles, one.tiles);
        EXPECT_GE(again.fromCache, static_cast<int>(one.tiles.size()));
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace cattery
