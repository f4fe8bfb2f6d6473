// Object templates: parse + load of a 200-object template file, and Instantiate of it (goal: <= 2 ms).
// Each object has two components with references between objects (transforms, objects, components, an event).
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/scene/Scene.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/Template.h"
#include "platform/scene/TypeInfo.h"
#include "platform/scene/TypeRegistry.h"

namespace {

using namespace cattery;
namespace fs = std::filesystem;

// Builds a 200-object template as JSON text, writes it once to a temp file, and times loading that
// file and instantiating the result. MakeTemplateJson gives every object the component pair that
// Components writes out, so each one carries a BenchMover and a BenchSlot whose references point
// at other objects by path. Files() registers both types and writes the file on its first call, so
// each benchmark goes through it before its first load.
struct BenchMover : Component {
    float speed = 1.0f;
    int32_t lane = 0;
    Ref<Transform> target;
    Ref<SceneObject> home;
    std::vector<Ref<Transform>> path;
    // The names given here must match the JSON keys that Components writes.
    static void Describe(TypeInfo<BenchMover>& t) {
        t.Field("speed", &BenchMover::speed)
            .Field("lane", &BenchMover::lane)
            .Field("target", &BenchMover::target);
        t.Field("home", &BenchMover::home).Field("path", &BenchMover::path);
    }
};

// Its mover refers to the BenchMover on the same object, while onPick calls Pick on the next
// object's slot. The picks count is not described, so it is no template field.
struct BenchSlot : Component {
    std::string label;
    glm::vec3 offset{0.0f};
    Color tint;
    Ref<BenchMover> mover;
    Event onPick;
    int picks = 0;
    void Pick() { ++picks; }
    static void Describe(TypeInfo<BenchSlot>& t) {
        t.Field("label", &BenchSlot::label)
            .Field("offset", &BenchSlot::offset)
            .Field("tint", &BenchSlot::tint);
        t.Field("mover", &BenchSlot::mover)
            .Field("onPick", &BenchSlot::onPick)
            .Method("Pick", &BenchSlot::Pick);
    }
};

constexpr int kGroups = 11;
constexpr int kLeaves = 17;
// 2 + 11 * (1 + 17) = 200. BM_Instantiate compares the loaded count with this, so it must follow
// any change to MakeTemplateJson.
constexpr int kObjects = 2 + kGroups * (1 + kLeaves);  // root, "marker", groups and their leaves: 200

// The arguments self, next and home are object paths such as "g0/3", with "." for the root.
// Doubled braces come out as single JSON braces. For i = 5 the speed is 5.5 and the lane 1.
std::string Components(const std::string& self, const std::string& next, const std::string& home, int i) {
    return fmt::format(
        R"([ {{ "type": "BenchMover", "speed": {}, "lane": {}, "target": {{ "ref": "{}" }}, "home": {{ "ref": "{}" }},
              "path": [ {{ "ref": "{}" }}, {{ "ref": "marker" }}, {{ "ref": "{}" }} ] }},
            {{ "type": "BenchSlot", "label": "slot {}", "offset": [{}, 0, 1], "tint": [1, 0.5, 0.25],
              "mover": {{ "ref": "{}" }},
              "onPick": [ {{ "ref": "{}", "component": "BenchSlot", "method": "Pick" }} ] }} ])",
        0.5 + i, i % 4, next, home, next, home, i, i, self, next);
}

std::string MakeTemplateJson() {
    std::string children =
        fmt::format(R"({{ "name": "marker", "components": {} }})", Components("marker", "g0", ".", 0));
    // Root and marker both use 0. Each group's leaves take the next 17 numbers and the group
    // itself the one after: g0 has leaves 1 to 17 and takes 18.
    int i = 1;
    for (int g = 0; g < kGroups; ++g) {
        const std::string group = fmt::format("g{}", g);
        std::string leaves;
        for (int l = 0; l < kLeaves; ++l, ++i) {
            const std::string self = fmt::format("{}/{}", group, l);
            // Wraps within the group, so leaf 16 points back to leaf 0.
            const std::string next = fmt::format("{}/{}", group, (l + 1) % kLeaves);
            if (!leaves.empty()) leaves += ",\n";
            leaves += fmt::format(R"({{ "name": "{}", "position": [{}, 0, {}], "components": {} }})", l, l, g,
                                  Components(self, next, group, i));
        }
        // The leading comma is right even for g0, because the marker already stands first in the
        // list.
        children +=
            fmt::format(R"(,
            {{ "name": "{}", "components": {}, "children": [ {} ] }})",
                        group, Components(group, fmt::format("g{}", (g + 1) % kGroups), ".", i++), leaves);
    }
    return fmt::format(R"({{ "name": "Shop", "components": {}, "children": [ {} ] }})",
                       Components(".", "marker", ".", 0), children);
}

// The template file in a temp folder for the life of the program.
struct BenchFiles {
    // The process id keeps runs at the same time out of each other's folder. It must stay declared
    // before file, which is built from it.
    fs::path dir = fs::temp_directory_path() / fmt::format("cattery_bench_template_{}", ::getpid());
    fs::path file = dir / "shop.json";
    BenchFiles() {
        TypeRegistry::Register<BenchMover>("BenchMover");
        TypeRegistry::Register<BenchSlot>("BenchSlot");
        fs::create_directories(dir);
        // The temporary stream closes at the end of this statement, so the text is flushed before
        // a load reads it.
        std::ofstream(file) << MakeTemplateJson();
    }
    ~BenchFiles() {
        std::error_code ec;
        // The error_code overload reports failure without throwing from the destructor.
        fs::remove_all(dir, ec);
    }
};

BenchFiles& Files() {
    static BenchFiles f;
    return f;
}

void BM_LoadTemplateFile(benchmark::State& state) {
    // Fetched ahead of the loop, so writing the file is not timed.
    const fs::path file = Files().file;
    for (auto _ : state) {
        // The result goes out of scope on each pass, so releasing it counts in the time.
        auto t = SceneLoader::LoadTemplate(file, "");
        benchmark::DoNotOptimize(t.get());
    }
    state.counters["objects"] = kObjects;
    state.counters["bytes"] = static_cast<double>(fs::file_size(file));
}
BENCHMARK(BM_LoadTemplateFile)->Unit(benchmark::kMicrosecond);

void BM_Instantiate(benchmark::State& state) {
    auto t = SceneLoader::LoadTemplate(Files().file, "");
    // The null tests come first, as the count is read through t. A partial load ends in an error
    // instead of a misleadingly quick figure.
    if (!t || !t->root || t->holder().objectCount() != kObjects) {
        state.SkipWithError("template did not load as expected");
        return;
    }
    Scene scene;
    for (auto _ : state) {
        SceneObject* copy = scene.Instantiate(*t);
        benchmark::DoNotOptimize(copy);
        // Destroying the copy and running a frame stay outside the timing, which leaves
        // Instantiate as the measured work.
        state.PauseTiming();
        scene.Destroy(copy);
        scene.RunFrame(0.02f);
        state.ResumeTiming();
    }
    state.counters["objects"] = kObjects;
}
BENCHMARK(BM_Instantiate)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
