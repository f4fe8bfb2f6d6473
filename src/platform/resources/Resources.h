#pragma once
// The resource store: Load<T>(path) by the game's own paths ("PetTexures/cat_018", "Pets/pet"), looked up
// in assets/ and then in the build's generated-asset folder, with the extensions registered for T.
// Missing resources give null without a message; the game treats that as designed (an unknown coat).
// Paths that would leave the asset folders (".." steps, absolute paths, NUL bytes) are refused and
// logged: parts of resource paths come from the save file.
//
// Each world has its own store (search paths, loaded and added resources); Resources is the static facade
// over the current world's. Loaders and seeds are registered once for the process, before games run, and
// are shared by every store (registration is thread-safe, but a store made earlier sees a seed only if
// it is current when the seed is registered).
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/resources/Resource.h"

namespace cattery {

class ResourceStore;

namespace resources_detail {
inline thread_local constinit ResourceStore* tCurrent = nullptr;
ResourceStore& MakeCurrent();
}  // namespace resources_detail

class Resources {
public:
    // Loads one file; an error in the file itself is loud (the loader logs or throws), a missing file is not.
    using LoaderFn = std::function<std::shared_ptr<Resource>(const std::filesystem::path& file,
                                                             const std::string& resourcePath)>;
    // Adds in-memory resources to a store.
    using SeedFn = std::function<void(ResourceStore&)>;

    template <class T>
    static std::shared_ptr<T> Load(std::string_view path) {
        return std::static_pointer_cast<T>(LoadTyped(typeid(T), path));
    }
    // Replaces any loader for T.
    template <class T>
    static void RegisterLoader(std::vector<std::string> extensions, LoaderFn fn) {
        RegisterLoaderTyped(typeid(T), std::move(extensions), std::move(fn));
    }
    // A resource made in memory (render targets, test doubles) that Load<T> then returns for the path.
    template <class T>
    static void Add(std::string_view path, std::shared_ptr<T> r) {
        AddTyped(typeid(T), path, std::move(r));
    }
    // Resources every store starts with and gets back after its cache is cleared (the portrait render
    // targets). Replaces the seed of the same name; the current store gets it at once.
    static void RegisterSeed(std::string name, SeedFn seed);

    static bool IsSafePath(std::string_view path, std::string* why = nullptr);
    // Where files are found; the defaults come from the build. Clears the cache.
    static void SetSearchPaths(std::vector<std::filesystem::path> roots);
    static const std::vector<std::filesystem::path>& SearchPaths();
    // The file a path would load, or empty when none exists.
    static std::filesystem::path Resolve(std::type_index type, std::string_view path);
    static void ClearCache();

    static std::shared_ptr<Resource> LoadTyped(std::type_index type, std::string_view path);
    static void RegisterLoaderTyped(std::type_index type, std::vector<std::string> extensions, LoaderFn fn);
    static void AddTyped(std::type_index type, std::string_view path, std::shared_ptr<Resource> r);

    // The current world's store; makes the thread's default world when none is current.
    static ResourceStore& Current() {
        ResourceStore* s = resources_detail::tCurrent;
        return s ? *s : resources_detail::MakeCurrent();
    }
};

// One world's resources. One thread at a time, like its world.
class ResourceStore {
public:
    // The build's search paths, and every registered seed.
    ResourceStore();
    ~ResourceStore();
    ResourceStore(const ResourceStore&) = delete;
    ResourceStore& operator=(const ResourceStore&) = delete;

    template <class T>
    std::shared_ptr<T> Load(std::string_view path) {
        return std::static_pointer_cast<T>(LoadTyped(typeid(T), path));
    }
    template <class T>
    void Add(std::string_view path, std::shared_ptr<T> r) {
        AddTyped(typeid(T), path, std::move(r));
    }

    std::shared_ptr<Resource> LoadTyped(std::type_index type, std::string_view path);
    void AddTyped(std::type_index type, std::string_view path, std::shared_ptr<Resource> r);
    void SetSearchPaths(std::vector<std::filesystem::path> roots);
    const std::vector<std::filesystem::path>& SearchPaths() const { return roots_; }
    std::filesystem::path Resolve(std::type_index type, std::string_view path) const;
    // Drops every loaded and added resource, then adds the seeds again.
    void ClearCache();
    // Drops everything, seeds too, while the store's world is still whole (it is ending).
    void Unload();

private:
    std::vector<std::filesystem::path> roots_;
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<Resource>, std::less<>> cache_;
};

}  // namespace cattery
