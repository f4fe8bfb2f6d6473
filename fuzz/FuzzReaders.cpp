/*
 * Runs raw bytes through the game's readers of scenes, templates, models, meshes, sprite borders,
 * scripts and saves, and checks what comes out. An input is either handed over whole as text or
 * spent from the front through Bytes, which turns it into typed values, a database or saved
 * settings. A refusal passes when its message or log line names the file or key; a bad result goes
 * to Fail, which ends the process. Readers that need game state install a World through
 * World::Scope, and those with a scene destroy it before that world goes. Targets pairs the
 * readers with their names.
 */
#include "FuzzReaders.h"

#include <fmt/format.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/Registration.h"
#include "app/Script.h"
#include "core/StoredInt64.h"
#include "platform/anim/Animator.h"
#include "platform/app/World.h"
#include "platform/core/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/Mesh.h"
#include "platform/render/Model.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Template.h"
#include "platform/ui/Sprite.h"
#include "player/PickManager.h"
#include "player/PlayerController.h"

namespace cattery::fuzz {
namespace {

namespace fs = std::filesystem;

// A broken promise of a reader: said on stderr, then the process stops so the fuzzer keeps the input.
template <class... A>
[[noreturn]] void Fail(fmt::format_string<A...> f, A&&... a) {
    // The finished message goes through "%s", so percent signs that came from the input are
    // printed and not taken as printf directives.
    std::fprintf(stderr, "fuzz: %s\n", fmt::format(f, std::forward<A>(a)...).c_str());
    // abort runs no destructors, so a Scratch still alive at this point leaves its file in the
    // temporary folder.
    std::abort();
}

// A plain substring search: the name may stand anywhere in the message, but must appear exactly as
// the reader was given it.
void ExpectNamed(std::string_view message, std::string_view name, std::string_view reader) {
    if (message.find(name) == std::string_view::npos)
        Fail("{} refused the input without naming \"{}\": {}", reader, name, message);
}

// Views the input without copying it. The text has no terminating zero and lasts only as long as
// the caller's buffer.
std::string_view Text(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The process's own scratch folder, emptied after each input that uses it.
class Scratch {
public:
    // The process id is in the name, so fuzzers running side by side do not empty each other's
    // folder. The folder itself outlives the object, and create_directories accepts one that is
    // already there.
    Scratch() {
        dir_ = fs::temp_directory_path() / fmt::format("cattery-fuzz-{}", getpid());
        fs::create_directories(dir_);
    }
    ~Scratch() {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(dir_, ec))
            fs::remove_all(entry.path(), ec);
    }
    // A copy would empty the shared folder when it died, while the other object still relied on
    // the files in it.
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    fs::path Write(const std::string& name, std::string_view bytes) const {
        const fs::path p = dir_ / name;
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closed before the check because buffered bytes may reach the disk only now; a failure to
        // flush them then shows in the stream's state.
        out.close();
        if (!out) Fail("cannot write the scratch file {}", p.string());
        return p;
    }
    const fs::path& dir() const { return dir_; }

private:
    fs::path dir_;
};

// Reads the input from the front: bytes, little-endian numbers, length-prefixed texts.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    // Past the end this yields 0 and leaves at_ alone, so callers may ask for more than the input
    // holds.
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    template <class T>
    T Number() {
        // A number cut short by the end of the input has its missing bytes filled with zero: a
        // lone 05 read as uint16_t gives 5 on a little-endian machine. The bit pattern is copied
        // as it is, so a float or double can come out as NaN or infinity.
        T v{};
        uint8_t raw[sizeof(T)] = {};
        for (auto& b : raw)
            b = Byte();
        std::memcpy(&v, raw, sizeof(T));
        return v;
    }
    std::string_view Chunk() {
        const size_t n = std::min<size_t>(Byte(), size_ - std::min(at_, size_));
        const std::string_view s(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        return s;
    }
    // Takes all that is left, possibly nothing, after which empty() is true.
    std::string_view Rest() {
        const size_t from = std::min(at_, size_);
        at_ = size_;
        return {reinterpret_cast<const char*>(data_ + from), size_ - from};
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// The other way round from ParseInt64: an optional sign, then only digits, in range.
std::optional<int64_t> ReferenceInt64(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Catches both an empty text and a lone sign, since the sign is already cut off here.
    if (text.empty()) return std::nullopt;
    // The magnitude is gathered unsigned because the negative side reaches one further:
    // 9223372036854775808 is in range after a minus, but not without one.
    const uint64_t limit = negative ? uint64_t{1} << 63 : uint64_t{INT64_MAX};
    uint64_t v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<uint64_t>(c - '0');
        // Tests before multiplying, so v never passes the limit. With v = 922337203685477580 and a
        // positive limit, digit 7 gives (limit - 7) / 10 = 922337203685477580 and is taken; digit
        // 8 gives 922337203685477579 and is refused.
        if (v > (limit - digit) / 10) return std::nullopt;
        v = v * 10 + digit;
    }
    if (!negative) return static_cast<int64_t>(v);
    // The lowest value is returned by name, because its magnitude does not fit int64_t and could
    // not be negated there.
    return v == limit ? INT64_MIN : -static_cast<int64_t>(v);
}

// Holds an accepted model to whole triangles that point at real vertices: with 3 vertices the
// indices may be 0 to 2, and 7 indices fail because 7 % 3 is 1. A part with no indices passes.
void CheckModel(const Model& model) {
    for (const ModelPart& part : model.parts) {
        for (const uint32_t i : part.indices)
            if (i >= part.vertices.size())
                Fail("model part \"{}\": index {} of {} vertices", part.name, i, part.vertices.size());
        if (part.indices.size() % 3 != 0)
            Fail("model part \"{}\": {} indices", part.name, part.indices.size());
    }
}

}  // namespace

void Prepare() {
    // The initialiser of a local static runs on the first call only, so readers can call this for
    // each input without registering anything twice.
    static const bool once = [] {
        RegisterAllTypes();
        SceneLoader::RegisterResourceLoaders();
        RegisterModelLoader();
        RegisterMeshLoader();
        RegisterSpriteLoader();
        return true;
    }();
    (void)once;
}

// A world of its own with an empty running scene, torn down scene first.
struct SceneWorld {
    // The order of these members matters: the scope needs a built world, and the scene is made
    // with the scope already in place. They are destroyed the other way round.
    World world;
    World::Scope scope{world};
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    SceneWorld() { world.runningScene = scene.get(); }
    ~SceneWorld() {
        // The scene goes while its world is still whole and in scope; the pointer is cleared
        // afterwards so the world does not keep the address of a dead scene.
        scene.reset();
        world.runningScene = nullptr;
    }
};

void ReadScene(const uint8_t* data, size_t size) {
    Prepare();
    SceneWorld w;
    Scene* scene = w.scene.get();
    // Only SceneLoadError counts as a refusal. Any other exception leaves this function and is not
    // excused by its message.
    try {
        SceneLoader::LoadSceneFromString(*scene, Text(data, size), "fuzz-scene.json");
    } catch (const SceneLoadError& e) {
        ExpectNamed(e.what(), "fuzz-scene.json", "the scene loader");
        // A failed file leaves nothing of itself behind.
        if (scene->objectCount() != 0)
            Fail("a refused scene left {} objects behind: {}", scene->objectCount(), e.what());
    }
}

void ReadTemplate(const uint8_t* data, size_t size) {
    Prepare();
    SceneWorld w;
    Scene* scene = w.scene.get();
    try {
        auto t = SceneLoader::LoadTemplateFromString(Text(data, size), "fuzz-template.json", "Fuzz/template");
        if (!t) Fail("the template loader returned nothing and said nothing");
        // Placed twice, as the game places its templates: a copy of a copy must come out the same.
        if (t->root) {
            scene->Instantiate(*t);
            // This copy gets a position of its own and no rotation: glm's quaternion constructor
            // takes w first, so (1, 0, 0, 0) is the identity. Both placements are inside the try,
            // so a SceneLoadError from them must name the file too.
            scene->Instantiate(*t, glm::vec3(1.0f, 0.0f, 2.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        }
    } catch (const SceneLoadError& e) {
        ExpectNamed(e.what(), "fuzz-template.json", "the template loader");
    }
}

void ReadModel(const uint8_t* data, size_t size) {
    Prepare();
    // Accepts any std::runtime_error as a refusal, provided it names the file. Logic errors such
    // as std::out_of_range are not derived from it and escape.
    try {
        auto model = ParseModel(Text(data, size), "fuzz-model.json");
        if (!model) Fail("the model reader returned nothing and said nothing");
        CheckModel(*model);
    } catch (const std::runtime_error& e) {
        ExpectNamed(e.what(), "fuzz-model.json", "the model reader");
    }
}

void ReadMesh(const uint8_t* data, size_t size) {
    Prepare();
    try {
        auto mesh = ParseMesh(Text(data, size), "fuzz.mesh.json");
        if (!mesh) Fail("the mesh reader returned nothing and said nothing");
        // Problem() describes what is wrong with the mesh, and an empty answer means it found
        // nothing.
        if (const std::string why = mesh->Problem(); !why.empty())
            Fail("the mesh reader took a mesh that {}", why);
    } catch (const std::runtime_error& e) {
        ExpectNamed(e.what(), "fuzz.mesh.json", "the mesh reader");
    }
}

// The first four bytes are the image's width and height (16 bits each), the rest the border file.
void ReadSpriteBorder(const uint8_t* data, size_t size) {
    Prepare();
    Bytes in(data, size);
    // The size has to be read before Rest() takes the remainder. Bytes 40 00 20 00 in hex make a
    // 64 x 32 image, and an input of under five bytes leaves an empty border file.
    const auto width = in.Number<uint16_t>();
    const auto height = in.Number<uint16_t>();
    Scratch scratch;
    const fs::path file = scratch.Write("sprite.json", in.Rest());
    Sprite sprite;
    sprite.rect = {0.0f, 0.0f, float(width), float(height)};
    // Must exist before the load, or the error checked in the refusal branch would not be
    // captured.
    LogCapture log;
    if (LoadSpriteBorder(sprite, file)) {
        // x and z share the width, y and w the height. On a 64-wide image, x = 40 and z = 30 add
        // up to 70 and fail. The finite check comes first because a NaN would slip through the
        // comparison of sums.
        const glm::vec4 b = sprite.border;
        for (int i = 0; i < 4; ++i)
            if (!std::isfinite(b[i]) || b[i] < 0.0f) Fail("sprite border {} is {}", i, b[i]);
        if (b.x + b.z > float(width) || b.y + b.w > float(height))
            Fail("sprite border ({}, {}, {}, {}) outgrows {} x {}", b.x, b.y, b.z, b.w, width, height);
    } else {
        // The border started at zero, so a refused file must leave it there and not half filled
        // in.
        if (sprite.border != glm::vec4(0.0f)) Fail("a refused sprite border was kept");
        if (!log.Contains(file.string(), LogLevel::Error))
            Fail("a refused sprite border file went unreported: {}", log.All());
    }
}

void ReadScript(const uint8_t* data, size_t size) {
    Prepare();
    try {
        const auto events = ParseScript(Text(data, size), "fuzz.script");
        // Starts below every finite number, so the first event may have any finite time, even a
        // negative one. Later events may share a time but not go back: 1, 1, 2 passes and 1, 2, 1
        // fails.
        double last = -INFINITY;
        for (const ScriptEvent& e : events) {
            if (!std::isfinite(e.at) || e.at < last)
                Fail("script line {}: time {} after {}", e.line, e.at, last);
            last = e.at;
        }
    } catch (const ScriptError& e) {
        ExpectNamed(e.what(), "fuzz.script", "the script reader");
    }
}

namespace {

// Opens the save at `file` as `cattery save dump` does, then as the game does. A file the game cannot
// use is refused with the path named, or moved aside with a logged error.
void OpenBoth(const fs::path& file) {
    // The read-only open comes first because the second one may move the file aside or write to
    // it. Its store is gone by the end of this block, before the file is opened again.
    try {
        auto store = PrefsStore::OpenReadOnly(file);
        if (!store) Fail("the read-only open returned nothing");
        // As `cattery save dump` shows it.
        (void)store->DumpJson();
    } catch (const std::runtime_error& e) {
        ExpectNamed(e.what(), file.string(), "the read-only open");
    }
    // Begins after the read-only open, so an error logged there cannot stand in for the one that
    // must come with moving the save aside.
    LogCapture log;
    try {
        auto store = PrefsStore::Open(file);
        if (!store) Fail("the open returned nothing");
        if (!store->MovedAside().empty() && !log.Contains(file.string(), LogLevel::Error))
            Fail("a save was moved aside without an error: {}", log.All());
        // Whatever the file held, a store that opened must also take a write. An exception from
        // these two calls is held to the same rule of naming the path.
        store->SetString("fuzz", "written");
        store->EndFrame();
    } catch (const std::runtime_error& e) {
        ExpectNamed(e.what(), file.string(), "the open");
    }
}

void Exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        // SQLite allocated the message, so it is copied and then given back with sqlite3_free
        // before Fail, which does not return.
        const std::string why = err ? err : "?";
        sqlite3_free(err);
        Fail("sqlite: {}: {}", sql, why);
    }
}

}  // namespace

void ReadSaveFile(const uint8_t* data, size_t size) {
    Prepare();
    Scratch scratch;
    OpenBoth(scratch.Write("save.db", Text(data, size)));
}

// The input builds the table: a header byte (user_version, the table's shape), then rows of a
// length-prefixed key, a kind and a value of any SQLite type.
void ReadSaveTable(const uint8_t* data, size_t size) {
    Prepare();
    Scratch scratch;
    const fs::path file = scratch.dir() / "save.db";
    Bytes in(data, size);
    // The low two bits choose the version, 2 when both are set and 1 otherwise; the next two
    // choose the shape. Header 0B hex has low bits 3 and (11 >> 2) % 4 = 2, so it makes version 2
    // with the four-column table.
    const uint8_t header = in.Byte();
    {
        sqlite3* raw = nullptr;
        if (sqlite3_open(file.c_str(), &raw) != SQLITE_OK) Fail("sqlite: cannot make {}", file.string());
        // Closes the connection at the end of this block, so OpenBoth does not meet a file still
        // held here. The statement below is declared later and so finalized earlier, as
        // sqlite3_close refuses while a statement is still open.
        std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close);
        // The file is thrown away after the input: no syncing, one transaction for the rows.
        Exec(raw, "PRAGMA synchronous = OFF");
        Exec(raw, "PRAGMA application_id = 1128354900");  // "CATT"
        Exec(raw, fmt::format("PRAGMA user_version = {}", (header & 3) == 3 ? 2 : 1).c_str());
        static const char* const kShapes[] = {
            "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID",
            "CREATE TABLE prefs(key, kind, value)",
            "CREATE TABLE prefs(key TEXT, kind TEXT, value BLOB, extra)",
            ("CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID;"
             "CREATE TABLE other(a, b); INSERT INTO other VALUES (1, 'x')"),
        };
        // sqlite3_exec runs every statement in the string, which lets the last shape add and fill
        // a second table.
        Exec(raw, kShapes[(header >> 2) % 4]);
        const bool extra = (header >> 2) % 4 == 2;
        sqlite3_stmt* stmt = nullptr;
        // Without a column list an INSERT must give every column a value, hence the NULL for the
        // fourth. In the shapes with a primary key a repeated key replaces the earlier row; in the
        // others both rows stay.
        const char* insert = extra ? "INSERT INTO prefs VALUES (?1, ?2, ?3, NULL)"
                                   : "INSERT OR REPLACE INTO prefs VALUES (?1, ?2, ?3)";
        if (sqlite3_prepare_v2(raw, insert, -1, &stmt, nullptr) != SQLITE_OK) Fail("sqlite: {}", insert);
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> row(stmt, sqlite3_finalize);
        Exec(raw, "BEGIN");
        while (!in.empty()) {
            // Bit 0 picks the key's type, bit 1 the width of the kind, and the rest the value's
            // type. Shape 07 hex means a text key, a one-byte kind and, as (7 >> 2) % 5 = 1, a
            // double. Taking this byte on each pass also guarantees that the loop ends.
            const uint8_t shape = in.Byte();
            const std::string_view key = in.Chunk();
            if (shape & 1)
                sqlite3_bind_text(stmt, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
            else
                sqlite3_bind_blob(stmt, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
            // The one-byte form keeps its sign, so FF hex becomes -1; the long form can reach any
            // 64-bit kind.
            if (shape & 2)
                sqlite3_bind_int64(stmt, 2, int64_t(int8_t(in.Byte())));
            else
                sqlite3_bind_int64(stmt, 2, in.Number<int64_t>());
            switch ((shape >> 2) % 5) {
                case 0:
                    sqlite3_bind_int64(stmt, 3, in.Number<int64_t>());
                    break;
                case 1:
                    // SQLite turns a bound NaN into NULL, so such a row holds no number.
                    sqlite3_bind_double(stmt, 3, in.Number<double>());
                    break;
                case 2: {
                    const std::string_view v = in.Chunk();
                    sqlite3_bind_text(stmt, 3, v.data(), int(v.size()), SQLITE_TRANSIENT);
                    break;
                }
                case 3: {
                    const std::string_view v = in.Chunk();
                    sqlite3_bind_blob(stmt, 3, v.data(), int(v.size()), SQLITE_TRANSIENT);
                    break;
                }
                default:
                    sqlite3_bind_null(stmt, 3);
                    break;
            }
            sqlite3_step(stmt);  // a constraint may refuse the row; the table keeps the others
            // A stepped statement has to be reset before it takes new values, and a reset alone
            // keeps the old bindings.
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
        }
        row.reset();
        Exec(raw, "COMMIT");
    }
    OpenBoth(file);
}

// The first byte says how the count is stored (text, int, float or missing), the rest is its value.
void ReadStoredInt(const uint8_t* data, size_t size) {
    Prepare();
    Bytes in(data, size);
    const uint8_t how = in.Byte();
    const std::string_view rest = in.Rest();
    // Two independent parsers must agree on both the value and on whether there is one; two empty
    // results compare equal.
    const auto parsed = ParseInt64(rest);
    if (parsed != ReferenceInt64(rest))
        Fail("ParseInt64(\"{}\") is {}, expected {}", rest, parsed ? fmt::format("{}", *parsed) : "none",
             ReferenceInt64(rest) ? fmt::format("{}", *ReferenceInt64(rest)) : "none");

    // The count's reader touches nothing of the world but its store, and a world costs a thousand times
    // the read to make: one world for the process, a fresh store for each input.
    // Kept to the end of the process (and still reachable then), so no order of exit matters.
    static World* const shared = new World;
    World& world = *shared;
    auto store = PrefsStore::OpenMemory();
    World::Scope scope(world);
    // The world gets only a bare pointer; this function owns the store and must take the pointer
    // back before returning.
    world.prefs.store = store.get();
    // Reads the same bytes again, this time as a binary number: how = 1 with the single byte 2A
    // hex stores the int 42.
    Bytes value(reinterpret_cast<const uint8_t*>(rest.data()), rest.size());
    switch (how % 4) {
        case 0:
            PlayerPrefs::SetString("Money", rest);
            break;
        case 1:
            PlayerPrefs::SetInt("Money", value.Number<int32_t>());
            break;
        case 2:
            PlayerPrefs::SetFloat("Money", value.Number<float>());
            break;
        default:
            break;
    }
    LogCapture log;
    const int64_t read = ParseStoredInt64("Money");
    // Only a text that parses is usable. A count stored as int or float, or not stored at all,
    // must read as 0 and leave an error naming the key.
    const bool usable = how % 4 == 0 && parsed.has_value();
    if (usable ? read != *parsed : read != 0) Fail("ParseStoredInt64 read {} from {}", read, rest);
    if (!usable && !log.Contains("\"Money\"", LogLevel::Error)) Fail("an unusable count went unreported");
    // Whatever was read, including the 0 of an unusable count, is written back and must return the
    // same through the count's reader and as plain decimal text.
    StoreInt64("Money", read);
    if (ParseStoredInt64("Money") != read) Fail("{} did not read back", read);
    if (ParseInt64(PlayerPrefs::GetString("Money")) != read)
        Fail("{} stored as {}", read, PlayerPrefs::GetString("Money"));
    // The shared world outlives this store, so the pointer must not stay behind for the next
    // input.
    world.prefs.store = nullptr;
}

// Three saved values (posx, posz, roty), each a kind byte and four bytes, then the player comes to life.
void ReadPose(const uint8_t* data, size_t size) {
    Prepare();
    Bytes in(data, size);
    // Declared outside the block so that it outlives the world that points to it.
    auto store = PrefsStore::OpenMemory();
    {
        World world;
        World::Scope scope(world);
        world.prefs.store = store.get();
        for (const char* key : {"posx", "posz", "roty"}) {
            const uint8_t kind = in.Byte();
            // Five bytes are taken per key whatever the kind, so the keys stay at offsets 0, 5 and
            // 10. Kind 3 reads its four bytes and saves nothing.
            const auto bits = in.Number<uint32_t>();
            float f = 0.0f;
            std::memcpy(&f, &bits, sizeof f);
            switch (kind % 4) {
                case 0:
                    PlayerPrefs::SetFloat(key, f);
                    break;
                case 1:
                    PlayerPrefs::SetInt(key, int32_t(bits));
                    break;
                case 2:
                    PlayerPrefs::SetString(key, fmt::format("{}", f));
                    break;
                default:
                    break;
            }
        }
        auto scene = std::make_unique<Scene>();
        world.runningScene = scene.get();
        SceneObject* floor = scene->CreateObject("Floor");
        floor->transform().SetPosition({0, -0.5f, 0});
        floor->AddComponent<BoxCollider>()->size = {60, 1, 60};
        SceneObject* player = scene->CreateObject("Player", nullptr, false);
        player->tag = "Player";
        player->transform().SetPosition({2, 0, 3});
        player->AddComponent<RigidBody>();
        player->AddComponent<CapsuleCollider>()->center = {0, 1, 0};
        player->AddComponent<Animator>();
        player->AddComponent<PickManager>();
        player->AddComponent<PlayerController>()->speed = 5.0f;
        // The saved values, the floor and the player's components are all in place before this
        // call; the checks below judge the transform and the save it leaves.
        scene->GoLive({player});
        const glm::vec3 p = player->transform().position();
        const glm::vec3 r = player->transform().eulerAngles();
        // The finite tests are needed beside the limits, because a NaN compares false with any
        // bound. Height and facing only have to be finite.
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || !std::isfinite(r.y) ||
            std::abs(p.x) > PlayerController::kMaxSavedOffset ||
            std::abs(p.z) > PlayerController::kMaxSavedOffset)
            Fail("the player came to life at ({}, {}, {}) facing {}", p.x, p.y, p.z, r.y);
        // NAN is the fallback, so a key that yields no float fails as well, even one the input
        // never set.
        for (const char* key : {"posx", "posz", "roty"})
            if (!std::isfinite(PlayerPrefs::GetFloat(key, NAN)))
                Fail("\"{}\" left unusable in the save", key);
        // The scene is destroyed while the world and its store are still attached; only then are
        // the pointers dropped.
        scene.reset();
        world.runningScene = nullptr;
        world.prefs.store = nullptr;
    }
}

const std::vector<Target>& Targets() {
    // Built on the first call and kept until the program exits, so callers may hold the reference,
    // and static initialisers in other files may call this.
    static const std::vector<Target> targets = {
        {"scene", ReadScene},        {"template", ReadTemplate},          {"model", ReadModel},
        {"mesh", ReadMesh},          {"sprite_border", ReadSpriteBorder}, {"script", ReadScript},
        {"save_file", ReadSaveFile}, {"save_table", ReadSaveTable},       {"stored_int", ReadStoredInt},
        {"pose", ReadPose},
    };
    return targets;
}

}  // namespace cattery::fuzz
