#include "platform/resources/Resources.h"

#include <map>
#include <unordered_map>

#include "platform/core/Log.h"

namespace cattery {
namespace {

struct LoaderEntry {
    std::vector<std::string> extensions;
    Resources::LoaderFn fn;
};

struct Store {
    std::vector<std::filesystem::path> roots{CATTERY_ASSETS_DIR, CATTERY_GENERATED_DIR};
    std::unordered_map<std::type_index, LoaderEntry> loaders;
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<Resource>, std::less<>> cache;
};

Store& S() {
    static Store s;
    return s;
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
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") return fail("'..' leaves the asset folder");
        start = end + 1;
    }
    return true;
}

void Resources::SetSearchPaths(std::vector<std::filesystem::path> roots) {
    S().roots = std::move(roots);
    S().cache.clear();
}

const std::vector<std::filesystem::path>& Resources::SearchPaths() {
    return S().roots;
}

std::filesystem::path Resources::Resolve(std::type_index type, std::string_view path) {
    Store& s = S();
    auto it = s.loaders.find(type);
    if (it == s.loaders.end()) return {};
    std::error_code ec;
    for (const auto& root : s.roots)
        for (const std::string& ext : it->second.extensions) {
            std::filesystem::path file = root / (std::string(path) + ext);
            if (std::filesystem::is_regular_file(file, ec)) return file;
        }
    return {};
}

std::shared_ptr<Resource> Resources::LoadTyped(std::type_index type, std::string_view path) {
    std::string why;
    if (!IsSafePath(path, &why)) {
        Log::Error("resources: refused path \"{}\": {}", Printable(path), why);
        return nullptr;
    }
    Store& s = S();
    auto key = std::make_pair(type, std::string(path));
    if (auto c = s.cache.find(key); c != s.cache.end()) return c->second;
    auto it = s.loaders.find(type);
    if (it == s.loaders.end()) {
        Log::Error("resources: no loader for the type of \"{}\"", path);
        return nullptr;
    }
    std::filesystem::path file = Resolve(type, path);
    if (file.empty()) return nullptr;
    std::shared_ptr<Resource> r = it->second.fn(file, key.second);
    if (r) {
        r->path = key.second;
        s.cache.emplace(std::move(key), r);
    }
    return r;
}

void Resources::RegisterLoaderTyped(std::type_index type, std::vector<std::string> extensions, LoaderFn fn) {
    S().loaders[type] = LoaderEntry{std::move(extensions), std::move(fn)};
}

void Resources::AddTyped(std::type_index type, std::string_view path, std::shared_ptr<Resource> r) {
    if (r) r->path = std::string(path);
    S().cache[std::make_pair(type, std::string(path))] = std::move(r);
}

void Resources::ClearCache() {
    S().cache.clear();
}

}  // namespace cattery
