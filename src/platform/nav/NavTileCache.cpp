/*
 * Keeps finished tiles in a map from key bytes to entry, backed by one file. The first Find or
 * Store pulls the whole file in through Load; after that lookups stay in memory. Find and Store
 * mark the slots they touch, and Save writes just the marked ones, and only when the file no
 * longer matches what is wanted. Nothing here locks, so one thread at a time may use a cache.
 */
#include "platform/nav/NavTileCache.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/core/Log.h"

namespace cattery::nav_detail {
namespace {

// Bumped whenever the key's layout or the entries' change.
constexpr char kMagic[] = "cattery navmesh tiles 1\n";

// Passing an earlier result as h carries the hash on: Fnv(data, n, Fnv(key, m)) covers the key's
// bytes and then the data's, without joining them in memory.
uint64_t Fnv(const void* p, size_t n, uint64_t h = 1469598103934665603ull) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
        h = (h ^ b[i]) * 1099511628211ull;
    return h;
}

void PutU32(std::string& out, uint32_t v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// Reads a little struct of the file; false at its end.
struct Reader {
    // Borrowed: the string must outlive the reader and the pointers Bytes hands out, which point
    // into it.
    const std::string& s;
    size_t at = 0;
    bool U32(uint32_t& v) {
        if (s.size() - at < sizeof v) return false;
        std::memcpy(&v, s.data() + at, sizeof v);
        at += sizeof v;
        return true;
    }
    bool Bytes(size_t n, const char*& p) {
        // at never passes s.size(), so the subtraction cannot wrap. A damaged length such as
        // 0xFFFFFFFF fails here before anything is read or allocated for it.
        if (s.size() - at < n) return false;
        p = s.data() + at;
        at += n;
        return true;
    }
};

}  // namespace

void NavTileCache::Load() {
    // Set before the early returns, so a missing or damaged file is not read again at each lookup.
    loaded_ = true;
    std::ifstream in(file_, std::ios::binary);
    if (!in) return;  // no cache yet
    const std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t magic = sizeof kMagic - 1;
    if (s.size() < magic || s.compare(0, magic, kMagic) != 0) {
        Log::Warning("navmesh tile cache {}: not a tile cache of this version; its tiles are built again",
                     file_.string());
        // Makes the next Save replace the file even if no tile is stored in between.
        changed_ = true;
        return;
    }
    Reader r{s, magic};
    int entries = 0;
    while (r.at < s.size()) {
        // key length, key, built flag, polygons, data length, data, checksum (low and high words)
        uint32_t keyLen = 0, built = 0, polys = 0, dataLen = 0, sumLo = 0, sumHi = 0;
        const char* key = nullptr;
        const char* data = nullptr;
        const bool whole = r.U32(keyLen) && r.Bytes(keyLen, key) && r.U32(built) && r.U32(polys) &&
                           r.U32(dataLen) && r.Bytes(dataLen, data) && r.U32(sumLo) && r.U32(sumHi);
        const uint64_t sum = whole ? Fnv(data, dataLen, Fnv(key, keyLen)) : 0;
        if (!whole || sum != (uint64_t(sumHi) << 32 | sumLo) || built > 1) {
            Log::Warning("navmesh tile cache {}: damaged after {} tiles; the rest are built again",
                         file_.string(), entries);
            changed_ = true;
            return;
        }
        // The slot starts with used false; an entry that nobody asks for is left out by Save.
        Slot& slot = slots_[std::string(key, keyLen)];
        slot.entry.built = built == 1;
        slot.entry.polys = static_cast<int>(polys);
        slot.entry.data.assign(data, data + dataLen);
        ++entries;
    }
}

const NavTileCache::Entry* NavTileCache::Find(const std::string& key) {
    if (!loaded_) Load();
    const auto it = slots_.find(key);
    if (it == slots_.end()) {
        ++misses_;
        return nullptr;
    }
    ++hits_;
    it->second.used = true;
    // Points into the map's node, so storing other keys leaves it valid; storing under the same
    // key overwrites what it shows.
    return &it->second.entry;
}

void NavTileCache::Store(const std::string& key, Entry entry) {
    if (!loaded_) Load();
    Slot& slot = slots_[key];
    slot.entry = std::move(entry);
    slot.used = true;
    changed_ = true;
}

bool NavTileCache::Save() {
    if (!changed_) return true;
    std::string out(kMagic);
    for (const auto& [key, slot] : slots_) {
        if (!slot.used) continue;
        const Entry& e = slot.entry;
        PutU32(out, static_cast<uint32_t>(key.size()));
        out += key;
        PutU32(out, e.built ? 1u : 0u);
        PutU32(out, static_cast<uint32_t>(e.polys));
        PutU32(out, static_cast<uint32_t>(e.data.size()));
        out.append(reinterpret_cast<const char*>(e.data.data()), e.data.size());
        const uint64_t sum = Fnv(e.data.data(), e.data.size(), Fnv(key.data(), key.size()));
        PutU32(out, static_cast<uint32_t>(sum));
        PutU32(out, static_cast<uint32_t>(sum >> 32));
    }
    std::filesystem::path tmp = file_;
    tmp += ".new";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(out.data(), static_cast<std::streamsize>(out.size()));
        // Closing flushes the last bytes, so a full disk shows in f here, before the old file is
        // replaced.
        f.close();
        if (!f) {
            Log::Warning("navmesh tile cache {}: cannot be written; the next start builds its tiles",
                         tmp.string());
            std::error_code ec;
            std::filesystem::remove(tmp, ec);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, file_, ec);
    if (ec) {
        Log::Warning("navmesh tile cache {}: cannot replace it ({}); the next start builds its tiles",
                     file_.string(), ec.message());
        std::filesystem::remove(tmp, ec);
        return false;
    }
    // Reached only on success: after a failure changed_ stays true and a later Save tries again.
    changed_ = false;
    return true;
}

}  // namespace cattery::nav_detail
