#pragma once
// The navmesh's input and the Recast build of one tile from it. Private to src/platform/nav/*.cpp.
//
// The input is a list of boxes: every active solid collider that does not move by simulation (static, or
// under a kinematic rigid body); triggers are skipped. The flat tops of boxes no thicker than
// floorMaxThickness are the walkable floor; every box is solid. Spheres and capsules go in as their
// bounding boxes.
//
// A tile is built from the boxes that reach into it or its border (the agent radius and a few cells):
// what lies further away cannot change its polygons, so a change rebuilds only the tiles its box touches
// after growing it by that border (TileRange).
#include <glm/glm.hpp>
#include <string>
#include <vector>

namespace cattery {

class Scene;
struct NavSettings;

namespace nav_detail {

class NavTileCache;

struct NavBox {
    glm::vec3 corners[8];  // world space
    glm::vec3 min, max;    // world bounds
    // Recast rasterises surfaces, not solids: under a box's top, between its faces, the floor would stay
    // open. An obstacle's footprint (its convex hull in x, z) is cleared from lo to hi after rasterising.
    bool floor;
    std::vector<float> hull;  // x, y, z triples, y unused; obstacles only
};

struct NavInput {
    std::vector<NavBox> boxes;
};

void Gather(const Scene& scene, float floorMaxThickness, NavInput& out);

// Cells of border round a tile, inside which geometry still shapes the tile's polygons.
int BorderCells(const NavSettings& st);
float TileWidth(const NavSettings& st);

struct TileRange {
    int x0, z0, x1, z1;  // inclusive
};
// The tiles whose polygons depend on what lies in the box [min, max].
TileRange TilesTouching(const NavSettings& st, const glm::vec3& min, const glm::vec3& max);

// Reusable buffers of one tile build.
struct TileScratch {
    std::vector<float> verts;
    std::vector<int> tris;
    std::vector<unsigned char> areas;
    std::vector<const NavBox*> picked;
    std::string key;  // the tile's key in a NavTileCache
};

enum class TileBuild : int { Built, Empty, Failed };

// The Detour data of tile (tx, tz) (dtAlloc'ed; the caller hands it to the mesh or frees it), or Empty
// when nothing walkable lies in it. Failed names the Recast step in *failedStep.
// With a cache, a tile found under its key is taken from it, and a tile built is stored in it.
TileBuild BuildTile(const NavInput& in, const NavSettings& st, int tx, int tz, TileScratch& scratch,
                    unsigned char** data, int* size, int* polys, const char** failedStep,
                    NavTileCache* cache = nullptr);

// One tile of a whole build, and what became of it.
struct TileJob {
    int tx = 0, tz = 0;
    TileBuild result = TileBuild::Empty;
    unsigned char* data = nullptr;  // dtAlloc'ed when Built: the caller's
    int size = 0, polys = 0;
    const char* failedStep = "";
    std::string key;  // with a cache: the tile's key, when it was not found
};

// Every job's tile, as BuildTile would make it: with a cache, the tiles found in it are taken on this
// thread, the others built on up to `threads` threads (this one among them, each with buffers of its
// own) and then stored in the cache in the jobs' order. Each tile depends only on the input, so the
// bytes do not depend on the threads.
// The threads a whole build uses: `asked` when above 0, else the cores this process may run on, at most 4.
int BuildThreads(int asked);
void BuildTiles(const NavInput& in, const NavSettings& st, std::vector<TileJob>& jobs, TileScratch& scratch,
                NavTileCache* cache, int threads);

}  // namespace nav_detail
}  // namespace cattery
