// Breeding rooms and display beds from the authored templates, for information: one headless frame of
// 5 rooms whose parents are chosen, each full with 10 babies waiting (courting paused, hearts floating,
// babies idling), and 5 beds of 8 pets; heap allocations per frame counted by replacing the global
// operator new (goal: 0). Most of the cost is the pets' own (jelly, clips, idle), as in bench_pets.
#include <benchmark/benchmark.h>

#include "CountingNew.h"

#include <atomic>
#include <string>

#include "app/Registration.h"
#include "pets/AIPet.h"
#include "pets/Bed.h"
#include "pets/PetRoom.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/random/Random.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/Template.h"
#include "platform/time/Time.h"
#include "platform/tween/TweenManager.h"

namespace {

using namespace cattery;

constexpr int kRooms = 5;
constexpr int kBeds = 5;
constexpr float kFrame = 1.0f / 120.0f;

void BM_Frame5FullRooms5FullBeds(benchmark::State& state) {
    RegisterAllTypes();
    SceneLoader::RegisterResourceLoaders();
    Time::Reset();
    Random::InitState(42);
    auto store = PrefsStore::OpenMemory();
    PlayerPrefs::SetStore(store.get());
    auto roomT = Resources::Load<Template>("Rooms/PetRoom");
    auto bedT = Resources::Load<Template>("Beds/Bed");
    if (!roomT || !bedT) {
        state.SkipWithError("Rooms/PetRoom or Beds/Bed did not load");
        return;
    }
    {
        Scene scene;
        TweenManager::Of(scene).Reserve(512);
        for (int i = 0; i < kRooms; ++i) {
            const std::string s = "room" + std::to_string(i);
            PlayerPrefs::SetInt("选主" + s, 1);
            PlayerPrefs::SetString("雌性" + s, "02");
            PlayerPrefs::SetString("雄性" + s, "01");
            PlayerPrefs::SetString("babytex" + s, "012");
            PlayerPrefs::SetInt("崽子数量" + s, 10);
            SceneObject* o = scene.Instantiate(*roomT, {float(i) * 7.0f, 0, 10}, glm::quat(1, 0, 0, 0));
            o->GetComponent<PetRoom>()->Init(s);
        }
        for (int i = 0; i < kBeds; ++i) {
            const std::string s = "bed" + std::to_string(i);
            PlayerPrefs::SetInt("petnum_" + s, 8);
            for (int p = 0; p < 8; ++p)
                PlayerPrefs::SetString("pet_" + std::to_string(p) + s, "012");
            SceneObject* o = scene.Instantiate(*bedT, {float(i) * 4.0f, 0, 0}, glm::quat(1, 0, 0, 0));
            o->GetComponent<Bed>()->Init(s);
        }
        for (int f = 0; f < 120 * 10; ++f)
            scene.RunFrame(kFrame);
        uint64_t allocs = 0;
        for (auto _ : state) {
            const uint64_t a0 = gAllocations.load(std::memory_order_relaxed);
            scene.RunFrame(kFrame);
            allocs += gAllocations.load(std::memory_order_relaxed) - a0;
        }
        state.counters["allocs_per_frame"] =
            benchmark::Counter(double(allocs), benchmark::Counter::kAvgIterations);
    }
    PlayerPrefs::SetStore(nullptr);
}
BENCHMARK(BM_Frame5FullRooms5FullBeds);

}  // namespace

BENCHMARK_MAIN();
