#pragma once
// The resource store: Load<T>(path) by the game's own paths ("PetTexures/cat_018", "Pets/pet"), looked up
// in assets/ and then in the build's generated-asset folder, with the extensions registered for T.
// Missing resources give null without a message; the game treats that as designed (an unknown coat).
// Paths that would leave the asset folders (".." steps, absolute paths, NUL bytes) are refused and
// logged: parts of resource paths come from the save file.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/resources/Resource.h"

namespace cattery {

class Resources {
public:
    // Loads one file; an error in the file itself is loud (the loader logs or throws), a missing file is not.
    using LoaderFn = std::function<std::shared_ptr<Resource>(const std::filesystem::path& file,
                                                             const std::string& resourcePath)>;

    template <class T>
    static std::shared_ptr<T> Load(std::string_view path) {
        return std::static_pointer_cast<T>(LoadTyped(typeid(T), path));
    }
    template <class T>
    static void RegisterLoader(std::vector<std::string> extensions, LoaderFn fn) {
        RegisterLoaderTyped(typeid(T), std::move(extensions), std::move(fn));
    }
    // A resource made in memory (render targets, test doubles) that Load<T> then returns for the path.
    template <class T>
    static void Add(std::string_view path, std::shared_ptr<T> r) {
        AddTyped(typeid(T), path, std::move(r));
    }

    static bool IsSafePath(std::string_view path, std::string* why = nullptr);
    // Where files are found; the defaults come from the build.
    static void SetSearchPaths(std::vector<std::filesystem::path> roots);
    static const std::vector<std::filesystem::path>& SearchPaths();
    // The file a path would load, or empty when none exists.
    static std::filesystem::path Resolve(std::type_index type, std::string_view path);
    static void ClearCache();

    static std::shared_ptr<Resource> LoadTyped(std::type_index type, std::string_view path);
    static void RegisterLoaderTyped(std::type_index type, std::vector<std::string> extensions, LoaderFn fn);
    static void AddTyped(std::type_index type, std::string_view path, std::shared_ptr<Resource> r);
};

}  // namespace cattery
