/*
 * Finds, loads and caches resources by type and path. The static Resources calls forward to the
 * current world's store, which owns the search roots and the cache, while loaders and seeds sit in
 * one process-wide registry behind a reader-writer lock. A load goes through the path check, the
 * cache, the loader lookup and the file search before the loader runs. A store runs the registered
 * seeds when it is built and after each ClearCache.
 */
#include "platform/resources/Resources.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "platform/core/CurrentWorld.h"
#include "platform/core/Log.h"

namespace cattery {
namespace {

struct LoaderEntry {
    std::vector<std::string> extensions;
    Resources::LoaderFn fn;
};

struct Seed {
    std::string name;
    std::shared_ptr<const Resources::SeedFn> fn;
};

// What every store shares. Entries are handed out as shared pointers, so a loader replaced on one thread
// stays whole for a load under way on another.
struct Registry {
    std::shared_mutex mutex;
    std::unordered_map<std::type_index, std::shared_ptr<const LoaderEntry>> loaders;
    std::vector<Seed> seeds;
};

// Built on first use, so registrations made during static initialisation work in whatever order
// they run.
Registry& R() {
    static Registry r;
    return r;
}

std::shared_ptr<const LoaderEntry> FindLoader(std::type_index type) {
    Registry& r = R();
    std::shared_lock lock(r.mutex);
    auto it = r.loaders.find(type);
    return it == r.loaders.end() ? nullptr : it->second;
}

void AddSeeds(ResourceStore& store) {
    // Copied out so that the lock is released before any seed runs: a seed that registers
    // something needs the same mutex exclusively and would deadlock.
    std::vector<std::shared_ptr<const Resources::SeedFn>> seeds;
    {
        Registry& r = R();
        std::shared_lock lock(r.mutex);
        for (const Seed& s : r.seeds)
            seeds.push_back(s.fn);
    }
    for (const auto& fn : seeds)
        (*fn)(store);
}

std::string Printable(std::string_view path) {
    std::string out;
    for (char c : path) {
        if (c == '\0')
            out += "\\0";
        else
            out += c;
    }
    return out;
}

}  // namespace

namespace resources_detail {

ResourceStore& MakeCurrent() {
    // Called for its side effect: the dereference below relies on it having set tCurrent.
    CurrentWorld();
    return *tCurrent;
}

}  // namespace resources_detail

bool Resources::IsSafePath(std::string_view path, std::string* why) {
    auto fail = [&](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    if (path.empty()) return fail("empty path");
    if (path.find('\0') != std::string_view::npos) return fail("contains a NUL byte");
    if (path.front() == '/' || path.front() == '\\') return fail("absolute path");
    if (path.size() >= 2 && path[1] == ':') return fail("absolute path");
    size_t start = 0;
    // Compares whole steps between separators, so "a/../b" is refused while "a..b" passes.
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") return fail("'..' leaves the asset folder");
        start = end + 1;
    }
    return true;
}

void Resources::SetSearchPaths(std::vector<std::filesystem::path> roots) {
    Current().SetSearchPaths(std::move(roots));
}

const std::vector<std::filesystem::path>& Resources::SearchPaths() {
    return Current().SearchPaths();
}

std::filesystem::path Resources::Resolve(std::type_index type, std::string_view path) {
    return Current().Resolve(type, path);
}

std::shared_ptr<Resource> Resources::LoadTyped(std::type_index type, std::string_view path) {
    return Current().LoadTyped(type, path);
}

void Resources::AddTyped(std::type_index type, std::string_view path, std::shared_ptr<Resource> r) {
    Current().AddTyped(type, path, std::move(r));
}

void Resources::ClearCache() {
    Current().ClearCache();
}

void Resources::RegisterLoaderTyped(std::type_index type, std::vector<std::string> extensions, LoaderFn fn) {
    auto entry = std::make_shared<const LoaderEntry>(LoaderEntry{std::move(extensions), std::move(fn)});
    Registry& r = R();
    std::unique_lock lock(r.mutex);
    r.loaders[type] = std::move(entry);
}

void Resources::RegisterSeed(std::string name, SeedFn seed) {
    auto fn = std::make_shared<const SeedFn>(std::move(seed));
    {
        Registry& r = R();
        std::unique_lock lock(r.mutex);
        // A seed of the same name is replaced in its slot, so it keeps its place in the order
        // AddSeeds runs them.
        auto it = std::find_if(r.seeds.begin(), r.seeds.end(), [&](const Seed& s) { return s.name == name; });
        if (it != r.seeds.end())
            it->fn = fn;
        else
            r.seeds.push_back({std::move(name), fn});
    }
    (*fn)(Current());
}

ResourceStore::ResourceStore() : roots_{CATTERY_ASSETS_DIR, CATTERY_GENERATED_DIR} {
    AddSeeds(*this);
}

ResourceStore::~ResourceStore() = default;

void ResourceStore::SetSearchPaths(std::vector<std::filesystem::path> roots) {
    roots_ = std::move(roots);
    // Cached entries would otherwise go on answering with files from the old roots.
    ClearCache();
}

void ResourceStore::ClearCache() {
    Unload();
    AddSeeds(*this);
}

void ResourceStore::Unload() {
    // Moved out first: a resource's destructor may ask the store for something.
    auto old = std::move(cache_);
    // A moved-from map is only in some valid state; clearing makes it surely empty before
    // destructors run below and ask for resources.
    cache_.clear();
    old.clear();
}

std::filesystem::path ResourceStore::Resolve(std::type_index type, std::string_view path) const {
    const auto loader = FindLoader(type);
    if (!loader) return {};
    std::error_code ec;
    for (const auto& root : roots_)
        for (const std::string& ext : loader->extensions) {
            std::filesystem::path file = root / (std::string(path) + ext);
            if (std::filesystem::is_regular_file(file, ec)) return file;
        }
    return {};
}

std::shared_ptr<Resource> ResourceStore::LoadTyped(std::type_index type, std::string_view path) {
    std::string why;
    if (!Resources::IsSafePath(path, &why)) {
        Log::Error("resources: refused path \"{}\": {}", Printable(path), why);
        return nullptr;
    }
    auto key = std::make_pair(type, std::string(path));
    // Checked before the loader lookup, so resources put in by AddTyped need neither a loader nor
    // a file.
    if (auto c = cache_.find(key); c != cache_.end()) return c->second;
    const auto loader = FindLoader(type);
    if (!loader) {
        Log::Error("resources: no loader for the type of \"{}\"", path);
        return nullptr;
    }
    std::filesystem::path file = Resolve(type, path);
    if (file.empty()) return nullptr;
    std::shared_ptr<Resource> r = loader->fn(file, key.second);
    // A null result is not cached, so the next request tries the file again.
    if (r) {
        // Must come before the emplace, which moves the key away.
        r->path = key.second;
        cache_.emplace(std::move(key), r);
    }
    return r;
}

void ResourceStore::AddTyped(std::type_index type, std::string_view path, std::shared_ptr<Resource> r) {
    if (r) r->path = std::string(path);
    // Replaces any entry for the key. A null is stored too, and LoadTyped then returns null
    // without searching for a file.
    cache_[std::make_pair(type, std::string(path))] = std::move(r);
}

}  // namespace cattery
