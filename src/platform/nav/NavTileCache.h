#pragma once
// Navmesh tiles kept on disk between runs, so that a start does not build again the tiles the last run
// built from the same shop. Private to src/platform/nav/*.cpp.
//
// A tile's key is every byte its build reads: the settings that shape it, its place, and the boxes that
// reach into it, in the order the build takes them. Recast and Detour make the same bytes from the same
// input, so a tile found under its key is the tile a build would make; any change to the shop changes
// the key of the tiles it touches, and only those are built. Each entry carries a checksum of its key
// and data: a damaged or truncated file is said in the log, its good entries kept and the rest built.
//
// The file is read at the first lookup and written (to a new file, then renamed over the old one) by
// Save, with the entries looked up since it was read: tiles of an older shop drop out.
#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

namespace cattery::nav_detail {

class NavTileCache {
public:
    explicit NavTileCache(std::filesystem::path file) : file_(std::move(file)) {}

    struct Entry {
        bool built = false;  // false: the tile has nothing walkable
        int polys = 0;
        std::vector<unsigned char> data;  // the Detour tile data, when built
    };
    // The entry stored under `key`, or null.
    const Entry* Find(const std::string& key);
    void Store(const std::string& key, Entry entry);
    // Writes the file when something was stored since it was read; false after logging why not.
    bool Save();

    // Found and stored since the cache was made.
    int hits() const { return hits_; }
    int misses() const { return misses_; }

private:
    void Load();

    struct Slot {
        Entry entry;
        bool used = false;
    };
    std::filesystem::path file_;
    std::unordered_map<std::string, Slot> slots_;
    bool loaded_ = false;
    bool changed_ = false;
    int hits_ = 0;
    int misses_ = 0;
};

}  // namespace cattery::nav_detail
