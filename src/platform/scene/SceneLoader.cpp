#include "platform/scene/SceneLoader.h"

// A file loads in phases, so that a reference may name an object defined later in the file:
//   1. objects (template children are copied in place) and their components, in document order, with a
//      path -> object table; sibling names that repeat make every path through them ambiguous;
//   2. plain fields, templates and resources;
//   3. object, transform and component references and event bindings;
//   4. (scenes only) Awake/OnEnable of the new objects, by execution order, then document order.
// Components are created in document order in phase 1, so their creation sequence is the document order.
// Any error throws SceneLoadError and the staged objects are destroyed at once, without lifecycle calls.
#include <cxxabi.h>
#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "platform/core/Log.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Template.h"
#include "platform/scene/TypeInfo.h"
#include "platform/scene/TypeRegistry.h"

namespace cattery {

namespace fs = std::filesystem;
// Ordered, so that the first bad key reported is the first in the file.
using Json = nlohmann::ordered_json;

namespace {

// Templates whose load is under way, outermost first. A template field may name one of them (the field then
// holds the very object the store is about to cache); a child instance of one is a cycle.
struct InFlight {
    std::string path;
    std::shared_ptr<Template> tpl;
};

// Per thread: a load and the loads nested in it run on one thread's stack.
std::vector<InFlight>& Loading() {
    static thread_local std::vector<InFlight> v;
    return v;
}

// Messages of nested template files that failed inside the resource store, which only hands back null.
// Read back by the load that asked, on its own thread.
std::unordered_map<std::string, std::string>& Failures() {
    static thread_local std::unordered_map<std::string, std::string> m;
    return m;
}

struct LoadingGuard {
    bool pushed = false;
    LoadingGuard(const std::string& path, std::shared_ptr<Template> t) {
        if (path.empty()) return;
        Loading().push_back({path, std::move(t)});
        pushed = true;
    }
    ~LoadingGuard() {
        if (pushed) Loading().pop_back();
    }
    LoadingGuard(const LoadingGuard&) = delete;
    LoadingGuard& operator=(const LoadingGuard&) = delete;
};

// How deep a file may nest: far beyond any real scene, and shallow enough for every step that recurses
// through the parsed value to stay well within the stack. That includes the parser itself: an
// ordered object that grows copies its earlier members, and a copy recurses once per level. Objects
// count from the top-level ones (a template's root) at 1; a value counts a level for each list or
// object in it, so 3 is 0 levels and [[3]] is 2.
constexpr int kMaxObjectDepth = 256;
constexpr int kMaxValueDepth = 64;
// Larger files are not scenes; reading one whole would only exhaust memory.
constexpr uintmax_t kMaxFileBytes = uintmax_t{64} << 20;

size_t Utf8Boundary(const std::string& s, size_t n) {
    while (n > 0 && n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

// Appends v's compact JSON, as dump would write it, but stops once out holds more than max characters.
// Never serialises a value whole: dump recurses once per level and a deep value overflows the stack.
// Each level adds at least one character, so the recursion ends within max levels.
void Excerpt(const Json& v, std::string& out, size_t max) {
    auto text = [&](const std::string& s) {
        if (s.size() <= max) {
            out += Json(s).dump(-1, ' ', false, Json::error_handler_t::replace);
            return;
        }
        // Enough of a long string to fill the excerpt; the cut lands past what is shown.
        out +=
            Json(s.substr(0, Utf8Boundary(s, max + 1))).dump(-1, ' ', false, Json::error_handler_t::replace);
    };
    if (v.is_array()) {
        out += '[';
        for (size_t i = 0; i < v.size(); ++i) {
            if (out.size() > max) return;
            if (i > 0) out += ',';
            Excerpt(v[i], out, max);
        }
        out += ']';
    } else if (v.is_object()) {
        out += '{';
        bool first = true;
        for (const auto& el : v.items()) {
            if (out.size() > max) return;
            if (!first) out += ',';
            first = false;
            text(el.key());
            out += ':';
            Excerpt(el.value(), out, max);
        }
        out += '}';
    } else if (v.is_string()) {
        text(v.get_ref<const std::string&>());
    } else {
        out += v.dump();
    }
}

// A short rendering of a value for messages, cut at a UTF-8 boundary.
std::string Brief(const Json& v) {
    constexpr size_t kMax = 48;
    std::string s;
    Excerpt(v, s, kMax);
    if (s.size() > kMax) {
        s.resize(Utf8Boundary(s, kMax - 3));
        s += "...";
    }
    return s;
}

// Levels of the object tree under root, root included; a loop, since copies are as deep as their file.
int TreeHeight(const SceneObject& root) {
    int height = 0;
    std::vector<std::pair<const Transform*, int>> stack{{&root.transform(), 1}};
    while (!stack.empty()) {
        auto [t, level] = stack.back();
        stack.pop_back();
        height = std::max(height, level);
        for (const Transform* c : t->children())
            stack.push_back({c, level + 1});
    }
    return height;
}

// A long object path with its middle left out, for the nesting message.
std::string ShortPath(const std::string& path) {
    constexpr size_t kKept = 3;
    std::vector<size_t> slashes;
    for (size_t i = 0; i < path.size(); ++i)
        if (path[i] == '/') slashes.push_back(i);
    if (slashes.size() < 2 * kKept + 1) return path;
    return fmt::format("{}/.../{} ({} levels)", path.substr(0, slashes[kKept - 1]),
                       path.substr(slashes[slashes.size() - kKept] + 1), slashes.size() + 1);
}

const char* Expected(FieldKind k) {
    switch (k) {
        case FieldKind::Bool:
            return "true or false";
        case FieldKind::Int:
            return "an integer";
        case FieldKind::Int64:
            return "an integer or a decimal string";
        case FieldKind::Float:
            return "a number";
        case FieldKind::Text:
            return "a string";
        case FieldKind::Vec2:
            return "[x, y]";
        case FieldKind::Vec3:
            return "[x, y, z]";
        case FieldKind::Color:
            return "[r, g, b], [r, g, b, a] (0..1) or \"#rrggbb\"/\"#rrggbbaa\"";
        case FieldKind::ObjectRef:
        case FieldKind::TransformRef:
        case FieldKind::ComponentRef:
            return "{ \"ref\": \"path\" } or null";
        case FieldKind::Template:
            return "{ \"template\": \"path\" } or null";
        case FieldKind::Resource:
            return "{ \"resource\": \"path\" } or null";
        case FieldKind::Event:
            return "a list of { \"ref\": ..., \"component\": ..., \"method\": ... [, \"int\": n] }";
        case FieldKind::List:
            return "a list";
    }
    return "?";
}

bool ValidName(const Json& v) {
    if (!v.is_string()) return false;
    const auto& s = v.get_ref<const std::string&>();
    return !s.empty() && s.find('/') == std::string::npos;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ParseHexColor(const std::string& s, Color& out) {
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    float ch[4] = {1, 1, 1, 1};
    for (size_t i = 0; i + 1 < s.size(); i += 2) {
        const int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
        if (hi < 0 || lo < 0) return false;
        ch[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    out = Color(ch[0], ch[1], ch[2], ch[3]);
    return true;
}

std::string ReadFile(const fs::path& file) {
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (fs::is_directory(status))
        throw SceneLoadError(fmt::format("{}: is a folder, not a file", file.string()));
    if (fs::exists(status) && !fs::is_regular_file(status))
        throw SceneLoadError(fmt::format("{}: is not a regular file", file.string()));
    std::ifstream in(file, std::ios::binary);
    if (!in) throw SceneLoadError(fmt::format("{}: cannot open the file", file.string()));
    const uintmax_t size = fs::file_size(file, ec);
    if (ec) throw SceneLoadError(fmt::format("{}: cannot read the file: {}", file.string(), ec.message()));
    if (size > kMaxFileBytes)
        throw SceneLoadError(fmt::format("{}: the file is {} bytes; scene and template files are at most {}",
                                         file.string(), size, kMaxFileBytes));
    std::string text(static_cast<size_t>(size), '\0');
    if (size > 0) in.read(text.data(), static_cast<std::streamsize>(size));
    if (!in) throw SceneLoadError(fmt::format("{}: cannot read the file", file.string()));
    return text;
}

// ValueOps carry the C++ name of types that were not registered when their field table was built.
std::string TypeLabel(const char* name) {
    int status = 0;
    char* d = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (status != 0 || !d) return name;
    std::string s = d;
    std::free(d);
    if (s.find('<') == std::string::npos)
        if (const size_t colons = s.rfind("::"); colons != std::string::npos) s.erase(0, colons + 2);
    return s;
}

// Builds the document from the parser's events, as the library's own document builder does, and
// refuses nesting past the limits as it goes: before anything recurses through a deep value (the
// message excerpts, the object builder, and the parser itself, whose ordered objects copy their
// members, a level per recursion, as they grow). The refusal names the place in the file's terms
// (object path, component, field) as far as the text has shown them. Parse errors come here too,
// with the position the library leaves out of its number overflow message.
class CheckedDocument {
public:
    using Number = Json::number_integer_t;
    using Unsigned = Json::number_unsigned_t;
    using Float = Json::number_float_t;

    CheckedDocument(Json& root, std::string_view text, bool isTemplate)
        : root_(root), text_(text), template_(isTemplate) {
        frames_.reserve(32);
    }

    // Why the parse stopped; empty when it did not.
    const std::string& error() const { return error_; }

    bool null() { return Value(nullptr); }
    bool boolean(bool v) { return Value(v); }
    bool number_integer(Number v) { return Value(v); }
    bool number_unsigned(Unsigned v) { return Value(v); }
    bool number_float(Float v, const std::string&) { return Value(v); }
    bool binary(Json::binary_t& v) { return Value(std::move(v)); }
    // Copied, not moved: the string is the parser's buffer, which keeps its capacity for the next one.
    bool string(std::string& v) {
        if (!frames_.empty()) {
            Frame& f = frames_.back();
            if ((f.role == Role::Object && *f.key == "name") ||
                (f.role == Role::Component && *f.key == "type"))
                f.name = v;
        }
        return Value(v);
    }
    bool key(std::string& k) {
        Frame& f = frames_.back();
        // A repeated key keeps its place and takes the later value, as the library's builder does.
        auto [it, added] = f.value->get_ref<Json::object_t&>().emplace(k, Json());
        f.key = &it->first;
        slot_ = &it->second;
        return true;
    }
    bool start_object(std::size_t) { return Open(true); }
    bool start_array(std::size_t) { return Open(false); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }

    bool parse_error(std::size_t position, const std::string& token, const Json::exception& e) {
        if (e.id == 406) {
            // A number beyond a double; the position is just past it.
            const size_t start = position >= token.size() ? position - token.size() : 0;
            std::string shown = token.substr(0, 32);
            if (token.size() > shown.size()) shown += "...";
            error_ = fmt::format("{}: the number {} is out of range (beyond ±{:g})", Location(start), shown,
                                 DBL_MAX);
            return false;
        }
        // The library says "[json.exception.parse_error.101] parse error at line L, column C: ...".
        std::string_view what = e.what();
        const size_t at = what.find("at line ");
        error_ = fmt::format("malformed JSON {}", at == std::string_view::npos ? what : what.substr(at));
        return false;
    }

private:
    enum class Role { Root, ObjectList, Object, ComponentList, Component, Value };
    static inline const std::string kNoKey;
    struct Frame {
        Json* value = nullptr;
        Role role = Role::Value;
        size_t index = 0;  // elements so far in a list
        // The member being read in an object; points into the object, which only grows (and moves its
        // members) at its next key.
        const std::string* key = &kNoKey;
        std::string name;     // "name" of an object, "type" of a component; empty until seen
        int objectLevel = 0;  // levels of objects up to and including this frame's
        int valueLevel = 0;   // levels inside a value, this frame's included
    };

    // Where a new value goes: the top level, the end of the open list, or the member just keyed.
    template <class V>
    Json* Place(V&& v) {
        if (frames_.empty()) {
            root_ = Json(std::forward<V>(v));
            return &root_;
        }
        Frame& f = frames_.back();
        if (f.value->is_array()) {
            ++f.index;
            f.value->get_ref<Json::array_t&>().emplace_back(std::forward<V>(v));
            return &f.value->get_ref<Json::array_t&>().back();
        }
        *slot_ = Json(std::forward<V>(v));
        return slot_;
    }

    template <class V>
    bool Value(V&& v) {
        Place(std::forward<V>(v));
        return true;
    }

    bool Open(bool object) {
        Role role = Role::Value;
        int objectLevel = 0;
        int valueLevel = 0;
        if (frames_.empty()) {
            if (object)
                role = template_ ? Role::Object : Role::Root;
            else
                valueLevel = 1;
        } else {
            const Frame& up = frames_.back();
            const bool inObject = up.value->is_object();
            objectLevel = up.objectLevel;
            if (up.role == Role::Root && !object && inObject && *up.key == "objects") {
                role = Role::ObjectList;
            } else if (up.role == Role::ObjectList && object) {
                role = Role::Object;
            } else if (up.role == Role::Object && !object && *up.key == "children") {
                role = Role::ObjectList;
            } else if (up.role == Role::Object && !object && *up.key == "components") {
                role = Role::ComponentList;
            } else if (up.role == Role::ComponentList && object) {
                role = Role::Component;
            } else {
                valueLevel = up.valueLevel + 1;
            }
        }
        if (role == Role::Object) ++objectLevel;
        Json* value = Place(object ? Json::value_t::object : Json::value_t::array);
        Frame& f = frames_.emplace_back();
        f.value = value;
        f.role = role;
        f.objectLevel = objectLevel;
        f.valueLevel = valueLevel;
        if (objectLevel > kMaxObjectDepth) {
            error_ = fmt::format("{}, key \"children\": objects nest deeper than {} levels",
                                 ObjectAt(frames_.size() - 3), kMaxObjectDepth);
            return false;
        }
        if (valueLevel > kMaxValueDepth) {
            error_ = ValueTooDeep();
            return false;
        }
        return true;
    }

    bool Close() {
        frames_.pop_back();
        return true;
    }

    // The value being read nests too deep: name its field, or its key on an object.
    std::string ValueTooDeep() const {
        const std::string reason = fmt::format("the value nests deeper than {} levels", kMaxValueDepth);
        size_t i = 0;
        while (frames_[i].valueLevel == 0)
            ++i;
        if (i == 0) return fmt::format("the top-level value nests deeper than {} levels", kMaxValueDepth);
        const Frame& up = frames_[i - 1];
        if (up.role == Role::Component) {
            const std::string component =
                up.name.empty() ? fmt::format("components[{}]", frames_[i - 2].index - 1) : up.name;
            return fmt::format("{}, component \"{}\", field \"{}\": {}", ObjectAt(i - 3), component, *up.key,
                               reason);
        }
        if (up.role == Role::Object)
            return fmt::format("{}, key \"{}\": {}", ObjectAt(i - 1), *up.key, reason);
        if (up.value->is_object()) return fmt::format("key \"{}\": {}", *up.key, reason);
        return reason;
    }

    // "object \"A/B\"" for the object frame at `at`, by the names seen so far; like the builder's
    // messages, an object whose name comes later in the text is its list index.
    std::string ObjectAt(size_t at) const {
        std::string path;
        for (size_t i = 0; i <= at; ++i) {
            const Frame& f = frames_[i];
            if (f.role != Role::Object) continue;
            std::string step;
            if (!f.name.empty()) {
                step = f.name;
            } else if (i == 0) {
                step = "the root object";
            } else {
                step = fmt::format("{}[{}]", f.objectLevel == 1 ? "objects" : "children",
                                   frames_[i - 1].index - 1);
            }
            path += path.empty() ? step : "/" + step;
        }
        return fmt::format("object \"{}\"", ShortPath(path));
    }

    std::string Location(size_t offset) const {
        const std::string_view before = text_.substr(0, std::min(offset, text_.size()));
        const size_t line = static_cast<size_t>(std::count(before.begin(), before.end(), '\n')) + 1;
        const size_t lineStart = before.rfind('\n');
        const size_t column =
            lineStart == std::string_view::npos ? before.size() + 1 : before.size() - lineStart;
        return fmt::format("line {}, column {}", line, column);
    }

    Json& root_;
    std::string_view text_;
    bool template_;
    std::vector<Frame> frames_;
    Json* slot_ = nullptr;
    std::string error_;
};

constexpr std::string_view kPlacementKeys[] = {"tag", "layer", "active", "position", "rotation", "scale"};

}  // namespace

class SceneLoader::Job {
public:
    Job(std::string file, Scene& scene, bool isTemplate)
        : file_(std::move(file)), scene_(scene), template_(isTemplate) {}

    void Parse(std::string_view text) {
        CheckedDocument document(doc_, text, template_);
        if (!Json::sax_parse(text.begin(), text.end(), &document)) Fail(document.error());
    }

    void BuildScene() {
        if (!doc_.is_object())
            Fail(fmt::format("a scene file is {{ \"objects\": [...] }}, got {}", Brief(doc_)));
        const Json* objects = nullptr;
        for (const auto& el : doc_.items()) {
            if (el.key() == "objects") {
                objects = &el.value();
                if (!objects->is_array())
                    Fail(fmt::format("\"objects\": expected a list, got {}", Brief(*objects)));
            } else if (el.key() == "name") {
                if (!el.value().is_string())
                    Fail(fmt::format("\"name\": expected a string, got {}", Brief(el.value())));
                sceneName_ = &el.value().get_ref<const std::string&>();
            } else {
                Fail(fmt::format("unknown top-level key \"{}\"", el.key()));
            }
        }
        if (objects)
            for (size_t i = 0; i < objects->size(); ++i)
                BuildObject((*objects)[i], nullptr, -1, i, 1);
        MarkAmbiguous();
    }

    SceneObject* BuildTemplate() {
        if (!doc_.is_object())
            Fail(fmt::format("a template file is one object {{ \"name\": ... }}, got {}", Brief(doc_)));
        BuildObject(doc_, nullptr, -1, 0, 1);
        MarkAmbiguous();
        return roots_.front();
    }

    void SetFields() {
        for (const auto& [c, data] : comps_) {
            const TypeInfoBase& type = *c->typeInfo();
            for (const auto& el : data->items()) {
                const std::string& key = el.key();
                if (key == "type" || key == "order" || key == "enabled") continue;
                const FieldInfo* f = type.FindField(key);
                Where w{&c->sceneObject(), &type, key, true, {}};
                if (!f) Fail(w, "unknown field");
                w.name = f->name;
                SetValue(*f->ops, f->Address(c), el.value(), w);
            }
        }
    }

    void ResolveReferences() {
        for (const Deferred& d : refs_) {
            if (d.ops->kind == FieldKind::Event) {
                BindEvent(*static_cast<Event*>(d.slot), *d.value, d.where);
                continue;
            }
            const std::string& path = (*d.value)["ref"].get_ref<const std::string&>();
            SceneObject* target = Resolve(path, d.where);
            if (!d.ops->assignRef(d.slot, target))
                Fail(d.where, fmt::format("reference \"{}\": object \"{}\" has no \"{}\" component", path,
                                          target->Path(), TypeLabel(d.ops->targetType)));
        }
    }

    void SetSceneName() {
        if (sceneName_) scene_.name = *sceneName_;
    }

    // Preorder: parents before children, document order among siblings.
    std::vector<SceneObject*> Objects() const {
        std::vector<SceneObject*> out;
        out.reserve(nodes_.size());
        for (const Node& n : nodes_)
            out.push_back(n.obj);
        return out;
    }

    void Discard() {
        for (auto it = roots_.rbegin(); it != roots_.rend(); ++it)
            DiscardStaged(scene_, **it);
        roots_.clear();
        nodes_.clear();
    }

private:
    struct Node {
        SceneObject* obj;
        int parent;
        std::string key;  // path inside the file
        bool ambiguous = false;
    };
    struct PathEntry {
        int node = -1;
        int count = 0;
    };
    struct Where {
        SceneObject* obj = nullptr;
        const TypeInfoBase* type = nullptr;  // the component, when inside one
        std::string_view name;               // field or object key; points into the document or a type table
        bool field = false;
        std::string suffix;  // list indices, "[1]"
    };
    struct Deferred {
        const ValueOps* ops;
        void* slot;
        const Json* value;
        Where where;
    };
    struct Comp {
        Component* c;
        const Json* data;
    };

    [[noreturn]] void Fail(std::string_view reason) const {
        throw SceneLoadError(fmt::format("{}: {}", file_, reason));
    }
    [[noreturn]] void Fail(const Where& w, std::string_view reason) const {
        std::string at = fmt::format("object \"{}\"", w.obj->Path());
        if (w.type) at += fmt::format(", component \"{}\"", w.type->name);
        if (!w.name.empty()) at += fmt::format(", {} \"{}{}\"", w.field ? "field" : "key", w.name, w.suffix);
        Fail(fmt::format("{}: {}", at, reason));
    }
    [[noreturn]] void WrongKind(const ValueOps& ops, const Json& v, const Where& w) const {
        Fail(w,
             fmt::format("expected {} ({}), got {}", Expected(ops.kind), FieldKindName(ops.kind), Brief(v)));
    }

    std::string Unnamed(SceneObject* parent, size_t index) const {
        if (!parent) return template_ ? "the root object" : fmt::format("objects[{}]", index);
        return fmt::format("object \"{}/children[{}]\"", parent->Path(), index);
    }

    // level: 1 for a top-level object or a template's root.
    void BuildObject(const Json& j, SceneObject* parent, int parentNode, size_t index, int level) {
        if (!j.is_object())
            Fail(fmt::format("{}: expected an object {{ \"name\": ... }}, got {}", Unnamed(parent, index),
                             Brief(j)));
        if (j.contains("template")) {
            BuildInstance(j, parent, parentNode, index, level);
            return;
        }
        auto name = j.find("name");
        if (name == j.end()) Fail(fmt::format("{}: object without a name", Unnamed(parent, index)));
        if (!ValidName(*name))
            Fail(fmt::format("{}: \"name\" must be a non-empty string without '/', got {}",
                             Unnamed(parent, index), Brief(*name)));
        SceneObject* o =
            scene_.CreateObject(name->get<std::string>(), parent ? &parent->transform() : nullptr, false);
        if (!parent) roots_.push_back(o);
        const int node = AddNode(o, parentNode);

        const Json* components = nullptr;
        const Json* children = nullptr;
        for (const auto& el : j.items()) {
            const std::string& key = el.key();
            if (key == "name") continue;
            if (key == "components")
                components = &el.value();
            else if (key == "children")
                children = &el.value();
            else if (!SetPlacement(o, key, el.value()))
                Fail(Where{o, nullptr, key, false, {}}, "unknown key");
        }
        // Components before children: the creation sequence is the document's preorder.
        if (components) {
            if (!components->is_array())
                Fail(Where{o, nullptr, "components", false, {}},
                     fmt::format("expected a list, got {}", Brief(*components)));
            for (size_t i = 0; i < components->size(); ++i)
                BuildComponent(o, (*components)[i], i);
        }
        if (children) {
            if (!children->is_array())
                Fail(Where{o, nullptr, "children", false, {}},
                     fmt::format("expected a list, got {}", Brief(*children)));
            for (size_t i = 0; i < children->size(); ++i)
                BuildObject((*children)[i], o, node, i, level + 1);
        }
    }

    void BuildInstance(const Json& j, SceneObject* parent, int parentNode, size_t index, int level) {
        const Json& path = j["template"];
        auto name = j.find("name");
        if (name != j.end() && !ValidName(*name))
            Fail(fmt::format("{}: \"name\" must be a non-empty string without '/', got {}",
                             Unnamed(parent, index), Brief(*name)));
        // Named as it will be, for messages before the copy exists.
        std::string at = Unnamed(parent, index);
        if (name != j.end()) {
            const std::string& n = name->get_ref<const std::string&>();
            at = fmt::format("object \"{}\"", parent ? parent->Path() + "/" + n : n);
        }
        if (!path.is_string())
            Fail(fmt::format("{}: \"template\": expected a resource path string, got {}", at, Brief(path)));
        for (const auto& el : j.items()) {
            const std::string& key = el.key();
            if (key == "template" || key == "name") continue;
            if (key == "components" || key == "children")
                Fail(fmt::format("{}: key \"{}\": not allowed on a template instance (edit the template)", at,
                                 key));
            if (std::find(std::begin(kPlacementKeys), std::end(kPlacementKeys), key) ==
                std::end(kPlacementKeys))
                Fail(fmt::format("{}: unknown key \"{}\"", at, key));
        }
        std::shared_ptr<Template> t = ChildTemplate(path.get_ref<const std::string&>(), at);
        // Each template file was held to the limit on its own; stacked, they must be too.
        if (const int height = TreeHeight(*t->root); level - 1 + height > kMaxObjectDepth)
            Fail(fmt::format(
                "{}: template \"{}\" is {} levels deep; at level {} its objects would nest deeper "
                "than {} levels",
                parent ? fmt::format("object \"{}\", key \"children\"", ShortPath(parent->Path())) : at,
                path.get_ref<const std::string&>(), height, level, kMaxObjectDepth));

        std::vector<SceneObject*> made;
        CloneStaged(scene_, *t->root, parent ? &parent->transform() : nullptr, made);
        SceneObject* o = made.front();
        if (!parent) roots_.push_back(o);
        if (name != j.end()) o->name = name->get<std::string>();
        for (const auto& el : j.items())
            if (el.key() != "template" && el.key() != "name") SetPlacement(o, el.key(), el.value());
        AddSubtree(o, parentNode);
    }

    std::shared_ptr<Template> ChildTemplate(const std::string& path, const std::string& at) {
        std::string why;
        if (!Resources::IsSafePath(path, &why))
            Fail(fmt::format("{}: refused template path \"{}\": {}", at, path, why));
        const auto& loading = Loading();
        for (size_t i = 0; i < loading.size(); ++i) {
            if (loading[i].path != path) continue;
            std::string cycle;
            for (size_t k = i; k < loading.size(); ++k)
                cycle += loading[k].path + " -> ";
            Fail(fmt::format("{}: template cycle: {}{}", at, cycle, path));
        }
        std::shared_ptr<Template> t = Resources::Load<Template>(path);
        if (!t || !t->root) Fail(fmt::format("{}: {}", at, MissingTemplate(path)));
        return t;
    }

    static std::string MissingTemplate(const std::string& path) {
        auto& failures = Failures();
        if (auto f = failures.find(path); f != failures.end()) {
            std::string msg = fmt::format("template \"{}\" failed to load: {}", path, f->second);
            failures.erase(f);
            return msg;
        }
        return fmt::format("missing template \"{}\"", path);
    }

    void BuildComponent(SceneObject* o, const Json& cj, size_t index) {
        if (!cj.is_object())
            Fail(fmt::format("object \"{}\", components[{}]: expected an object, got {}", o->Path(), index,
                             Brief(cj)));
        auto typeName = cj.find("type");
        if (typeName == cj.end() || !typeName->is_string())
            Fail(fmt::format("object \"{}\", components[{}]: component without a \"type\" string", o->Path(),
                             index));
        const std::string& tn = typeName->get_ref<const std::string&>();
        const TypeInfoBase* type = TypeRegistry::Find(tn);
        if (!type)
            Fail(fmt::format("object \"{}\", component \"{}\": unknown component type", o->Path(), tn));
        Component* c = TypeRegistry::Create(*type, *o);
        // Without "order" the component keeps its type's default order.
        int order = c->executionOrder();
        bool enabled = true;
        if (auto it = cj.find("order"); it != cj.end())
            order = static_cast<int>(
                Integer(*it, INT32_MIN, INT32_MAX, Where{o, type, "order", false, {}}, "int"));
        if (auto it = cj.find("enabled"); it != cj.end()) {
            if (!it->is_boolean())
                Fail(Where{o, type, "enabled", false, {}},
                     fmt::format("expected true or false, got {}", Brief(*it)));
            enabled = it->get<bool>();
        }
        SetLoadState(*c, order, enabled);
        comps_.push_back({c, &cj});
    }

    // Object keys other than name, components and children; false for an unknown key.
    bool SetPlacement(SceneObject* o, const std::string& key, const Json& v) {
        const Where w{o, nullptr, key, false, {}};
        if (key == "tag") {
            if (!v.is_string()) Fail(w, fmt::format("expected a string, got {}", Brief(v)));
            o->tag = v.get<std::string>();
        } else if (key == "layer") {
            o->layer = static_cast<int>(Integer(v, 0, 31, w, "layer 0..31"));
        } else if (key == "active") {
            if (!v.is_boolean()) Fail(w, fmt::format("expected true or false, got {}", Brief(v)));
            o->SetActive(v.get<bool>());
        } else if (key == "position") {
            o->transform().SetLocalPosition(Vec<3>(v, w));
        } else if (key == "rotation") {
            o->transform().SetLocalEulerAngles(Vec<3>(v, w));
        } else if (key == "scale") {
            if (v.is_number())
                o->transform().SetLocalScale(glm::vec3(Number(v, w)));
            else
                o->transform().SetLocalScale(Vec<3>(v, w));
        } else {
            return false;
        }
        return true;
    }

    int AddNode(SceneObject* o, int parentNode) {
        const int index = static_cast<int>(nodes_.size());
        std::string key;
        if (parentNode < 0) {
            if (!template_) key = o->name;
        } else {
            const std::string& pk = nodes_[parentNode].key;
            key = pk.empty() ? o->name : pk + "/" + o->name;
        }
        PathEntry& e = paths_[key];
        if (e.count++ == 0) e.node = index;
        nodes_.push_back({o, parentNode, std::move(key)});
        return index;
    }

    void AddSubtree(SceneObject* o, int parentNode) {
        const int node = AddNode(o, parentNode);
        for (Transform* c : o->transform().children())
            AddSubtree(&c->sceneObject(), node);
    }

    void MarkAmbiguous() {
        for (Node& n : nodes_)
            n.ambiguous = paths_[n.key].count > 1 || (n.parent >= 0 && nodes_[n.parent].ambiguous);
    }

    SceneObject* Resolve(const std::string& path, const Where& w) const {
        if (path.empty() && !template_) Fail(w, "empty reference path");
        static const std::string kRoot;
        const std::string& key = template_ && path == "." ? kRoot : path;
        auto it = paths_.find(key);
        if (it == paths_.end()) {
            std::string hint;
            if (template_ && !roots_.empty()) {
                const std::string& root = roots_.front()->name;
                if (path == root || path.starts_with(root + "/"))
                    hint = " (paths in a template start below its root; \".\" is the root)";
            }
            Fail(w, fmt::format("reference \"{}\": no object at this path in the file{}", path, hint));
        }
        if (nodes_[it->second.node].ambiguous) {
            // Name the first step that more than one sibling answers to.
            size_t end = 0;
            while (true) {
                end = key.find('/', end + 1);
                const std::string prefix = key.substr(0, end);
                auto p = paths_.find(prefix);
                if (p != paths_.end() && p->second.count > 1)
                    Fail(w, fmt::format("reference \"{}\" is ambiguous: {} objects have the path \"{}\"",
                                        path, p->second.count, prefix));
                if (end == std::string::npos) break;
            }
            Fail(w, fmt::format("reference \"{}\" is ambiguous", path));
        }
        return nodes_[it->second.node].obj;
    }

    void BindEvent(Event& ev, const Json& list, const Where& where) {
        ev.calls.clear();
        for (size_t i = 0; i < list.size(); ++i) {
            const Json& e = list[i];
            Where w = where;
            w.suffix += fmt::format("[{}]", i);
            SceneObject* target = Resolve(e["ref"].get_ref<const std::string&>(), w);
            const std::string& typeName = e["component"].get_ref<const std::string&>();
            const std::string& method = e["method"].get_ref<const std::string&>();
            const TypeInfoBase* type = TypeRegistry::Find(typeName);
            if (!type) Fail(w, fmt::format("unknown component type \"{}\"", typeName));
            const MethodInfo* m = type->FindMethod(method);
            if (!m) Fail(w, fmt::format("unknown method \"{}\" of \"{}\"", method, typeName));
            Component* c = nullptr;
            for (const auto& cand : target->components())
                if (type->isInstance(cand.get())) {
                    c = cand.get();
                    break;
                }
            if (!c) Fail(w, fmt::format("object \"{}\" has no \"{}\" component", target->Path(), typeName));
            const auto arg = e.find("int");
            if (m->callInt && arg == e.end())
                Fail(w, fmt::format("method \"{}\" of \"{}\" takes an int: give it as \"int\"", method,
                                    typeName));
            if (!m->callInt && arg != e.end())
                Fail(w, fmt::format("method \"{}\" of \"{}\" takes no argument, but \"int\" is given", method,
                                    typeName));
            EventCall call{Ref<Component>(c), m->key, m->call, m->name, m->callInt, 0};
            if (arg != e.end()) {
                Where at = w;
                at.suffix += ".int";
                call.arg = static_cast<int32_t>(Integer(*arg, INT32_MIN, INT32_MAX, at, "int"));
            }
            ev.calls.push_back(std::move(call));
        }
    }

    // An integer in [lo, hi]; integral numbers written with a fraction part (3.0) are accepted.
    int64_t Integer(const Json& v, int64_t lo, int64_t hi, const Where& w, std::string_view kind) const {
        auto outOfRange = [&] { Fail(w, fmt::format("{} is out of range ({})", Brief(v), kind)); };
        if (v.is_number_unsigned()) {
            const uint64_t u = v.get<uint64_t>();
            if (u > static_cast<uint64_t>(hi)) outOfRange();
            return static_cast<int64_t>(u);
        }
        if (v.is_number_integer()) {
            const int64_t n = v.get<int64_t>();
            if (n < lo || n > hi) outOfRange();
            return n;
        }
        if (v.is_number_float()) {
            const double d = v.get<double>();
            if (!std::isfinite(d) || d != std::floor(d))
                Fail(w, fmt::format("expected an integer ({}), got {}", kind, Brief(v)));
            // Doubles hold integers exactly only up to 2^53.
            constexpr double kExact = 9007199254740992.0;
            if (std::fabs(d) > kExact || d < static_cast<double>(lo) || d > static_cast<double>(hi))
                outOfRange();
            return static_cast<int64_t>(d);
        }
        Fail(w, fmt::format("expected an integer ({}), got {}", kind, Brief(v)));
    }

    float Number(const Json& v, const Where& w) const {
        if (!v.is_number()) Fail(w, fmt::format("expected a number, got {}", Brief(v)));
        const double d = v.get<double>();
        if (!(std::fabs(d) <= FLT_MAX)) Fail(w, fmt::format("{} is out of float range", Brief(v)));
        return static_cast<float>(d);
    }

    template <int N>
    glm::vec<N, float> Vec(const Json& v, const Where& w) const {
        if (!v.is_array() || v.size() != N)
            Fail(w, fmt::format("expected {}, got {}", N == 2 ? "[x, y]" : "[x, y, z]", Brief(v)));
        glm::vec<N, float> out;
        for (int i = 0; i < N; ++i)
            out[i] = Number(v[i], w);
        return out;
    }

    Color ColorOf(const ValueOps& ops, const Json& v, const Where& w) const {
        Color c;
        if (v.is_string()) {
            if (!ParseHexColor(v.get_ref<const std::string&>(), c)) WrongKind(ops, v, w);
            return c;
        }
        if (!v.is_array() || (v.size() != 3 && v.size() != 4)) WrongKind(ops, v, w);
        float ch[4] = {1, 1, 1, 1};
        for (size_t i = 0; i < v.size(); ++i) {
            ch[i] = Number(v[i], w);
            if (ch[i] < 0.0f || ch[i] > 1.0f)
                Fail(w, fmt::format("colour channels are 0..1, got {}", Brief(v)));
        }
        return Color(ch[0], ch[1], ch[2], ch[3]);
    }

    int64_t Int64Of(const ValueOps& ops, const Json& v, const Where& w) const {
        if (!v.is_string()) return Integer(v, INT64_MIN, INT64_MAX, w, "64-bit int");
        // Beyond 2^53 a JSON number may lose digits in other tools, so big values come as decimal strings.
        const std::string& s = v.get_ref<const std::string&>();
        int64_t n = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
        if (ec == std::errc::result_out_of_range)
            Fail(w, fmt::format("{} is out of range (64-bit int)", Brief(v)));
        if (ec != std::errc() || end != s.data() + s.size() || s.empty()) WrongKind(ops, v, w);
        return n;
    }

    // The string of a one-key object { key: "..." }, or null for a wrong shape.
    static const std::string* Single(const Json& v, const char* key) {
        if (!v.is_object() || v.size() != 1) return nullptr;
        auto it = v.find(key);
        if (it == v.end() || !it->is_string()) return nullptr;
        return &it->get_ref<const std::string&>();
    }

    void SetValue(const ValueOps& ops, void* slot, const Json& v, const Where& w) {
        switch (ops.kind) {
            case FieldKind::Bool:
                if (!v.is_boolean()) WrongKind(ops, v, w);
                *static_cast<bool*>(slot) = v.get<bool>();
                return;
            case FieldKind::Int:
                *static_cast<int32_t*>(slot) =
                    static_cast<int32_t>(Integer(v, INT32_MIN, INT32_MAX, w, "32-bit int"));
                return;
            case FieldKind::Int64:
                *static_cast<int64_t*>(slot) = Int64Of(ops, v, w);
                return;
            case FieldKind::Float:
                if (!v.is_number()) WrongKind(ops, v, w);
                *static_cast<float*>(slot) = Number(v, w);
                return;
            case FieldKind::Text:
                if (!v.is_string()) WrongKind(ops, v, w);
                *static_cast<std::string*>(slot) = v.get<std::string>();
                return;
            case FieldKind::Vec2:
                *static_cast<glm::vec2*>(slot) = Vec<2>(v, w);
                return;
            case FieldKind::Vec3:
                *static_cast<glm::vec3*>(slot) = Vec<3>(v, w);
                return;
            case FieldKind::Color:
                *static_cast<Color*>(slot) = ColorOf(ops, v, w);
                return;
            case FieldKind::ObjectRef:
            case FieldKind::TransformRef:
            case FieldKind::ComponentRef:
                if (v.is_null()) return;
                if (!Single(v, "ref")) WrongKind(ops, v, w);
                refs_.push_back({&ops, slot, &v, w});
                return;
            case FieldKind::Template: {
                if (v.is_null()) return;
                const std::string* path = Single(v, "template");
                if (!path) WrongKind(ops, v, w);
                // The Template kind is exactly std::shared_ptr<Template> (see ValueTraits).
                *static_cast<std::shared_ptr<Template>*>(slot) = FieldTemplate(*path, w);
                return;
            }
            case FieldKind::Resource: {
                if (v.is_null()) return;
                const std::string* path = Single(v, "resource");
                if (!path) WrongKind(ops, v, w);
                std::string why;
                if (!Resources::IsSafePath(*path, &why))
                    Fail(w, fmt::format("refused resource path \"{}\": {}", *path, why));
                if (!ops.assignResource(slot, *path))
                    Fail(w, fmt::format("missing resource \"{}\" ({})", *path, TypeLabel(ops.targetType)));
                return;
            }
            case FieldKind::Event:
                if (!v.is_array()) WrongKind(ops, v, w);
                for (size_t i = 0; i < v.size(); ++i) {
                    const Json& e = v[i];
                    const bool withInt = e.is_object() && e.contains("int");
                    const bool ok = e.is_object() && e.size() == (withInt ? 4u : 3u) && e.contains("ref") &&
                                    e["ref"].is_string() && e.contains("component") &&
                                    e["component"].is_string() && e.contains("method") &&
                                    e["method"].is_string() && (!withInt || e["int"].is_number());
                    if (!ok) {
                        Where at = w;
                        at.suffix += fmt::format("[{}]", i);
                        Fail(at, fmt::format(
                                     "expected {{ \"ref\": ..., \"component\": ..., \"method\": ... }} (and "
                                     "\"int\": n for a method taking one), got {}",
                                     Brief(e)));
                    }
                }
                refs_.push_back({&ops, slot, &v, w});
                return;
            case FieldKind::List: {
                if (!v.is_array()) WrongKind(ops, v, w);
                ops.listResize(slot, v.size());
                for (size_t i = 0; i < v.size(); ++i) {
                    Where at = w;
                    at.suffix += fmt::format("[{}]", i);
                    SetValue(*ops.element, ops.listAt(slot, i), v[i], at);
                }
                return;
            }
        }
    }

    std::shared_ptr<Template> FieldTemplate(const std::string& path, const Where& w) const {
        std::string why;
        if (!Resources::IsSafePath(path, &why))
            Fail(w, fmt::format("refused template path \"{}\": {}", path, why));
        for (const InFlight& f : Loading())
            if (f.path == path) return f.tpl;
        std::shared_ptr<Template> t = Resources::Load<Template>(path);
        if (!t) Fail(w, MissingTemplate(path));
        return t;
    }

    std::string file_;
    Scene& scene_;
    bool template_;
    Json doc_;
    const std::string* sceneName_ = nullptr;
    std::vector<Node> nodes_;
    std::unordered_map<std::string, PathEntry> paths_;
    std::vector<SceneObject*> roots_;  // the file's top objects, to discard on failure
    std::vector<Comp> comps_;
    std::vector<Deferred> refs_;  // references and events: resolved once every object exists
};

void SceneLoader::CloneStaged(Scene& scene, const SceneObject& original, Transform* parent,
                              std::vector<SceneObject*>& made) {
    scene.Clone(original, parent, made);
}

void SceneLoader::DiscardStaged(Scene& scene, SceneObject& root) {
    scene.DestroyNow(root);
}

void SceneLoader::SetLoadState(Component& c, int order, bool enabled) {
    c.order_ = order;
    c.enabled_ = enabled;
}

void SceneLoader::LoadSceneFromString(Scene& scene, std::string_view json, const std::string& displayName) {
    RegisterResourceLoaders();
    Job job(displayName, scene, false);
    try {
        job.Parse(json);
        job.BuildScene();
        job.SetFields();
        job.ResolveReferences();
    } catch (...) {
        job.Discard();
        throw;
    }
    job.SetSceneName();
    scene.GoLive(job.Objects());
}

void SceneLoader::LoadScene(Scene& scene, const fs::path& file) {
    LoadSceneFromString(scene, ReadFile(file), file.string());
}

std::string SceneLoader::TryLoadScene(Scene& scene, const fs::path& file) {
    try {
        LoadScene(scene, file);
    } catch (const SceneLoadError& e) {
        return e.what();
    }
    return {};
}

std::shared_ptr<Template> SceneLoader::LoadTemplateFromString(std::string_view json,
                                                              const std::string& displayName,
                                                              const std::string& resourcePath) {
    RegisterResourceLoaders();
    auto t = std::make_shared<Template>();
    t->path = resourcePath;
    LoadingGuard guard(resourcePath, t);
    Job job(displayName, t->holder(), true);
    try {
        job.Parse(json);
        t->root = job.BuildTemplate();
        job.SetFields();
        job.ResolveReferences();
    } catch (...) {
        // Destroying the prototypes also drops a field's hold on this very template.
        job.Discard();
        t->root = nullptr;
        throw;
    }
    return t;
}

std::shared_ptr<Template> SceneLoader::LoadTemplate(const fs::path& file, const std::string& resourcePath) {
    return LoadTemplateFromString(ReadFile(file), file.string(), resourcePath);
}

void SceneLoader::RegisterResourceLoaders() {
    // Once for the process, whichever engine's thread comes first.
    static const bool done = [] {
        Resources::RegisterLoader<Template>(
            {".json"},
            [](const fs::path& file, const std::string& resourcePath) -> std::shared_ptr<Resource> {
                Failures().erase(resourcePath);
                try {
                    return LoadTemplate(file, resourcePath);
                } catch (const SceneLoadError& e) {
                    Log::Error("{}", e.what());
                    Failures()[resourcePath] = e.what();
                    return nullptr;
                }
            });
        return true;
    }();
    (void)done;
}

}  // namespace cattery
