// The shop's first loop at full size: one headless frame of the main scene run through the Engine with an
// in-memory store, holding 5 breeding rooms with 10 babies waiting in each, 5 beds of 8 pets, the player
// carrying 20 pets and 100 cash pickups asleep on the floor (goal: at most 60 µs median, no heap
// allocation in a steady frame).
//
// The rooms and beds come from their templates set up by Init, with the keys a restored save holds; the
// carried pets from the "carrypets" key at the player's start; the cash from its template, dropped
// above the floor and left to land and sleep.
//
// Two kinds of room: full ones (the template's maxBabyNum of 10, so courting pauses), and ones whose
// limit is raised so that they go on courting and giving birth; after each frame the bench collects the
// babies past 10 once they are free to be taken, as the player would, so that 10 wait besides the
// litter still arriving (the "waiting_per_room" counter).
//
// A steady frame is one that neither creates nor destroys an object and follows a frame that did not
// either (a collection's destruction lands in the next frame). Births, collections and the frame after
// them are reported apart. The medians are taken over each frame's own time.
#include <benchmark/benchmark.h>

#include "CountingNew.h"

#include <execinfo.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#endif

#include "app/CommandLine.h"
#include "app/Registration.h"
#include "customers/CustomerManager.h"
#include "customers/CustumerAI.h"
#include "expansion/UnlockManager.h"
#include "pets/Bed.h"
#include "pets/JellyMesh.h"
#include "pets/PetRoom.h"
#include "platform/app/Engine.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Template.h"
#include "platform/tween/TweenManager.h"
#include "player/FloorCash.h"
#include "player/Money.h"
#include "player/PickManager.h"

namespace {

using namespace cattery;

constexpr float kFrame = 1.0f / 120.0f;
constexpr int kRooms = 5;
constexpr int kWaiting = 10;
constexpr int kBeds = 5;
constexpr int kPetsPerBed = 8;
constexpr int kCarried = 20;
constexpr int kCash = 100;
constexpr int kCustomers = 30;
// Far above what a run of the benchmark can reach between collections.
constexpr int kBreedingLimit = 100;

// The q-quantile of v (0.5: the median); reorders v.
double Quantile(std::vector<double>& v, double q) {
    if (v.empty()) return 0.0;
    const auto at = v.begin() + std::ptrdiff_t(double(v.size() - 1) * q);
    std::nth_element(v.begin(), at, v.end());
    return *at;
}

void CollectJellies(SceneObject& o, std::vector<const JellyMesh*>& out) {
    if (const auto* j = o.GetComponent<JellyMesh>()) out.push_back(j);
    for (Transform* c : o.transform().children())
        CollectJellies(c->sceneObject(), out);
}

// Wobbles still moving, of those in the scene.
int AwakeJellies(const Scene& scene) {
    std::vector<const JellyMesh*> all;
    for (SceneObject* root : scene.roots())
        CollectJellies(*root, all);
    return int(std::count_if(all.begin(), all.end(), [](const JellyMesh* j) { return !j->asleep(); }));
}

// Every timed frame goes through here, so that callgrind can count its instructions alone:
//   valgrind --tool=callgrind --collect-atstart=no bench_shop --benchmark_filter=...
// collects the timed frames only (the frame switches collection on and off itself; outside valgrind the
// switches are a few instructions that do nothing).
[[gnu::noinline]] void MeasuredFrame(Engine& engine) {
#ifdef CALLGRIND_TOGGLE_COLLECT
    CALLGRIND_TOGGLE_COLLECT;
#endif
    engine.RunFrame(kFrame);
#ifdef CALLGRIND_TOGGLE_COLLECT
    CALLGRIND_TOGGLE_COLLECT;
#endif
}

// With CATTERY_ALLOC_TRACE set, BM_FinishedShop and BM_StressShop record the call stack of every allocation
// in a timed frame and print those of the steady frames, most frequent first, as addresses for addr2line -f
// -C -e.
struct AllocTrace {
    static constexpr int kDepth = 24;
    static constexpr size_t kRoom = 1 << 14;
    struct Record {
        int64_t frame;
        int depth;
        void* pc[kDepth];
    };
    static inline std::vector<Record> records;  // made only when tracing
    static inline size_t count = 0;
    static inline int64_t frame = 0;
    static inline bool inside = false;

    static void Hook() {
        if (inside || count >= kRoom) return;
        inside = true;
        Record& r = records[count++];
        r.frame = frame;
        r.depth = backtrace(r.pc, kDepth);
        inside = false;
    }
    static bool Enabled() { return std::getenv("CATTERY_ALLOC_TRACE") != nullptr; }
    static void Start() {
        void* prime[4];
        backtrace(prime, 4);  // loads the unwinder, which allocates, before the hook is set
        if (records.empty()) records.resize(kRoom);
        count = 0;  // a new run
    }
    static void Print(const std::vector<int64_t>& steadyFrames) {
        std::map<std::vector<void*>, int> stacks;
        for (size_t i = 0; i < count; ++i)
            if (std::binary_search(steadyFrames.begin(), steadyFrames.end(), records[i].frame))
                ++stacks[std::vector<void*>(records[i].pc, records[i].pc + records[i].depth)];
        std::vector<std::pair<int, std::vector<void*>>> sorted;
        for (auto& [pcs, n] : stacks)
            sorted.emplace_back(n, pcs);
        std::sort(sorted.begin(), sorted.end(),
                  [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& [n, pcs] : sorted) {
            std::fprintf(stderr, "== %d allocations in steady frames from:\n", n);
            backtrace_symbols_fd(pcs.data(), int(pcs.size()), STDERR_FILENO);
        }
    }
};

void PrepareSave(PrefsStore& store) {
    std::string codes;
    for (int i = 0; i < kCarried; ++i)
        codes += (i ? ",012" : "012");
    store.SetString(PickManager::kCarryKey, codes);
    for (int i = 0; i < kRooms; ++i) {
        const std::string s = "benchroom" + std::to_string(i);
        store.SetInt("选主" + s, 1);
        store.SetString("雌性" + s, "02");
        store.SetString("雄性" + s, "01");
        store.SetString("babytex" + s, "012");
        store.SetInt("崽子数量" + s, kWaiting);
    }
    for (int i = 0; i < kBeds; ++i) {
        const std::string s = "benchbed" + std::to_string(i);
        store.SetInt("petnum_" + s, kPetsPerBed);
        for (int p = 0; p < kPetsPerBed; ++p)
            store.SetString("pet_" + std::to_string(p) + s, "012");
    }
}

void BM_ShopFrame(benchmark::State& state) {
    const bool breeding = state.range(0) != 0;
    RegisterAllTypes();
    auto store = PrefsStore::OpenMemory();
    PrepareSave(*store);
    Engine engine(*store);
    engine.LoadScene(MainScenePath());
    Scene& scene = engine.scene();
    scene.Reserve(8192);
    TweenManager::Of(scene).Reserve(1024);

    auto roomT = Resources::Load<Template>("Rooms/PetRoom");
    auto bedT = Resources::Load<Template>("Beds/Bed");
    auto cashT = Resources::Load<Template>("Pickups/cash");
    if (!roomT || !bedT || !cashT) {
        state.SkipWithError("Rooms/PetRoom, Beds/Bed or Pickups/cash did not load");
        return;
    }
    // Rooms along the back wall, beds along the front, the cash to the player's side: nothing overlaps
    // and the player, standing still, reaches none of it.
    std::vector<PetRoom*> rooms;
    for (int i = 0; i < kRooms; ++i) {
        SceneObject* o = scene.Instantiate(*roomT, {float(i - 2) * 5.8f, 0.0f, 11.0f}, glm::quat(1, 0, 0, 0));
        auto* room = o->GetComponent<PetRoom>();
        if (breeding) room->maxBabyNum = kBreedingLimit;
        room->Init("benchroom" + std::to_string(i));
        rooms.push_back(room);
    }
    for (int i = 0; i < kBeds; ++i) {
        SceneObject* o = scene.Instantiate(*bedT, {float(i - 2) * 5.0f, 0.0f, -10.0f}, glm::quat(1, 0, 0, 0));
        o->GetComponent<Bed>()->Init("benchbed" + std::to_string(i));
    }
    for (int i = 0; i < kCash; ++i)
        scene.Instantiate(*cashT, glm::vec3(3.0f + float(i % 10) * 0.8f, 0.6f, -4.0f + float(i / 10) * 0.8f),
                          glm::quat(1, 0, 0, 0));

    auto collect = [&] {
        bool took = false;
        if (!breeding) return took;
        for (PetRoom* room : rooms)
            while (room->curBabyNum > kWaiting) {
                SceneObject* baby = room->PlayerCollectPet();
                if (!baby) break;  // the newest is still on its way into the pool
                scene.Destroy(baby);
                took = true;
            }
        return took;
    };
    for (int f = 0; f < 120 * 10; ++f) {  // the cash lands and sleeps, the pets settle
        engine.RunFrame(kFrame);
        collect();
    }
    const auto* pick = scene.FindObjectOfType<PickManager>();
    if (!pick || pick->currentCount != kCarried) {
        state.SkipWithError("the carried stack was not recreated");
        return;
    }
    for (PetRoom* room : rooms)
        if (room->curBabyNum < kWaiting) {
            state.SkipWithError("a room lost its waiting babies");
            return;
        }

    std::vector<double> all, steady;
    all.reserve(size_t(state.max_iterations));
    steady.reserve(size_t(state.max_iterations));
    uint64_t steadyAllocs = 0, steadyFramesAllocating = 0, births = 0, frames = 0, awakeJellies = 0,
             waiting = 0, samples = 0;
    bool lastChanged = true;
    for (auto _ : state) {
        const size_t objects = scene.objectCount();
        const uint64_t made = scene.objectsMade();
        const uint64_t a0 = gAllocations.load(std::memory_order_relaxed);
        const auto t0 = std::chrono::steady_clock::now();
        MeasuredFrame(engine);
        const auto t1 = std::chrono::steady_clock::now();
        const uint64_t allocs = gAllocations.load(std::memory_order_relaxed) - a0;
        const double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
        all.push_back(us);
        const bool born = scene.objectCount() > objects;
        births += born;
        const bool changed = scene.objectCount() != objects || scene.objectsMade() != made;
        if (!changed && !lastChanged) {
            steady.push_back(us);
            steadyAllocs += allocs;
            steadyFramesAllocating += allocs != 0;
        }
        lastChanged = changed || collect();
        // Sampled now and then: the walk costs more than a frame.
        if (frames++ % 1024 == 0) {
            awakeJellies += uint64_t(AwakeJellies(scene));
            for (const PetRoom* room : rooms)
                waiting += uint64_t(room->curBabyNum);
            ++samples;
        }
    }
    const auto* physics = PhysicsWorld::Find(scene);
    state.counters["awake_bodies"] = double(physics ? physics->awakeBodyCount() : 0);
    state.counters["trigger_contacts"] = double(physics ? physics->triggerContactCount() : 0);
    state.counters["awake_wobbles"] = samples ? double(awakeJellies) / double(samples) : 0.0;
    state.counters["waiting_per_room"] = samples ? double(waiting) / double(samples * kRooms) : 0.0;
    state.counters["objects"] = double(scene.objectCount());
    state.counters["median_us"] = Quantile(all, 0.5);
    state.counters["p99_us"] = Quantile(all, 0.99);
    state.counters["steady_median_us"] = Quantile(steady, 0.5);
    state.counters["steady_p90_us"] = Quantile(steady, 0.9);
    state.counters["steady_p99_us"] = Quantile(steady, 0.99);
    state.counters["steady_frames"] = double(steady.size());
    state.counters["birth_frames"] = double(births);
    state.counters["steady_allocs"] = double(steadyAllocs);
    state.counters["steady_frames_allocating"] = double(steadyFramesAllocating);
}
BENCHMARK(BM_ShopFrame)->ArgName("breeding")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One customer as the spawner brings it in: a template copied under the pool at its origin, listed and
// set going. Without customer templates in the assets, a bare customer stands in.
CustumerAI* BringCustomer(Scene& scene, CustomerManager& manager,
                          const std::vector<std::shared_ptr<Template>>& kinds, size_t n) {
    Transform* pool = manager.curtomerPool ? &manager.curtomerPool->transform() : nullptr;
    SceneObject* o = nullptr;
    if (!kinds.empty()) {
        o = scene.Instantiate(*kinds[n % kinds.size()], pool);
    } else {
        o = scene.CreateObject("customer", pool, false);
        o->AddComponent<CustumerAI>();
        scene.GoLive({o});
    }
    o->transform().SetLocalPosition(glm::vec3(0.0f));
    auto* ai = o->GetComponent<CustumerAI>();
    if (!ai) return nullptr;
    manager.custumerAIs.emplace_back(ai);
    ai->Init(&manager, o->transform().position());
    return ai;
}

// The full shop with customers: the shop above without the breeding, 30 customers in it at all times
// (one brought in for each that leaves) and 100 cash pickups lying. The beds are topped up to 8 pets
// after each frame and the cash the customers spill is taken away, as the player would, so the shop
// stays as full (goal: at most 150 µs median, no heap allocation in a steady frame). Steady frames are
// counted as above; the frames with a sale, an arrival or a departure are reported apart.
void BM_ShopWithCustomers(benchmark::State& state) {
    RegisterAllTypes();
    auto store = PrefsStore::OpenMemory();
    PrepareSave(*store);
    Engine engine(*store);
    engine.LoadScene(MainScenePath());
    Scene& scene = engine.scene();
    scene.Reserve(8192);
    TweenManager::Of(scene).Reserve(1024);

    auto bedT = Resources::Load<Template>("Beds/Bed");
    auto cashT = Resources::Load<Template>("Pickups/cash");
    auto* manager = scene.FindObjectOfType<CustomerManager>();
    if (!bedT || !cashT || !manager) {
        state.SkipWithError("Beds/Bed, Pickups/cash or the customer spawner did not load");
        return;
    }
    // The bench brings the customers in itself, 30 at a time.
    manager->canSpawnCus = false;
    std::vector<std::shared_ptr<Template>> kinds;
    for (int k = 1; k <= 8; ++k)
        if (auto t = Resources::Load<Template>("Customers/顾客_prefab " + std::to_string(k)))
            kinds.push_back(t);
    std::vector<Bed*> beds;
    for (int i = 0; i < kBeds; ++i) {
        SceneObject* o = scene.Instantiate(*bedT, {float(i - 2) * 5.0f, 0.0f, -10.0f}, glm::quat(1, 0, 0, 0));
        beds.push_back(o->GetComponent<Bed>());
        beds.back()->Init("benchbed" + std::to_string(i));
    }
    std::vector<Ref<SceneObject>> lying;
    for (int i = 0; i < kCash; ++i)
        lying.emplace_back(scene.Instantiate(
            *cashT, glm::vec3(3.0f + float(i % 10) * 0.8f, 0.6f, 4.0f + float(i / 10) * 0.8f),
            glm::quat(1, 0, 0, 0)));

    size_t brought = 0;
    std::vector<SceneObject*> spilt;
    // After a frame: customers back to 30, beds back to 8 pets, spilt cash gone. True when it changed
    // the scene.
    auto refill = [&] {
        bool changed = false;
        while (manager->custumerAIs.size() < size_t(kCustomers)) {
            if (!BringCustomer(scene, *manager, kinds, brought++)) break;
            changed = true;
        }
        for (Bed* bed : beds)
            while (bed->HaveEmpty() && bed->petPrefab) {
                bed->FlyToBed(scene.Instantiate(*bed->petPrefab), false);
                changed = true;
            }
        spilt.clear();
        for (SceneObject* root : scene.roots())
            if (root->GetComponent<Money>() && !root->destroying() &&
                std::none_of(lying.begin(), lying.end(),
                             [&](const Ref<SceneObject>& c) { return c.get() == root; }))
                spilt.push_back(root);
        for (SceneObject* c : spilt) {
            // Taken as the player takes it: what it owed is paid off, so the count stays small.
            if (c->GetComponent<Money>()->owed()) FloorCash::Collected();
            scene.Destroy(c);
        }
        return changed || !spilt.empty();
    };
    for (int f = 0; f < 120 * 10; ++f) {  // the cash lands and sleeps, the customers set off
        engine.RunFrame(kFrame);
        refill();
    }

    std::vector<double> all, steady;
    all.reserve(size_t(state.max_iterations));
    steady.reserve(size_t(state.max_iterations));
    uint64_t steadyAllocs = 0, steadyFramesAllocating = 0, changedFrames = 0, buying = 0, walking = 0,
             samples = 0;
    bool lastChanged = true;
    for (auto _ : state) {
        const size_t objects = scene.objectCount();
        const uint64_t made = scene.objectsMade();
        const uint64_t a0 = gAllocations.load(std::memory_order_relaxed);
        const auto t0 = std::chrono::steady_clock::now();
        MeasuredFrame(engine);
        const auto t1 = std::chrono::steady_clock::now();
        const uint64_t allocs = gAllocations.load(std::memory_order_relaxed) - a0;
        const double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
        all.push_back(us);
        const bool changed = scene.objectCount() != objects || scene.objectsMade() != made;
        changedFrames += changed;
        if (!changed && !lastChanged) {
            steady.push_back(us);
            steadyAllocs += allocs;
            steadyFramesAllocating += allocs != 0;
        }
        // Sampled before the refill, which only adds customers that have not set off yet.
        if (samples++ % 64 == 0)
            for (const Ref<CustumerAI>& c : manager->custumerAIs)
                if (c) {
                    buying += c->buying;
                    walking += !c->buying && c->state == CustumerAI::State::gotobuy && c->havepet;
                }
        lastChanged = refill() || changed;
    }
    const double looks = double((samples + 63) / 64);
    const auto* physics = PhysicsWorld::Find(scene);
    state.counters["customer_templates"] = double(kinds.size());
    state.counters["customers_brought"] = double(brought);
    state.counters["buying"] = looks > 0 ? double(buying) / looks : 0.0;
    state.counters["walking_to_buy"] = looks > 0 ? double(walking) / looks : 0.0;
    state.counters["awake_bodies"] = double(physics ? physics->awakeBodyCount() : 0);
    state.counters["objects"] = double(scene.objectCount());
    state.counters["median_us"] = Quantile(all, 0.5);
    state.counters["p99_us"] = Quantile(all, 0.99);
    state.counters["steady_median_us"] = Quantile(steady, 0.5);
    state.counters["steady_p99_us"] = Quantile(steady, 0.99);
    state.counters["steady_frames"] = double(steady.size());
    state.counters["changed_frames"] = double(changedFrames);
    state.counters["steady_allocs"] = double(steadyAllocs);
    state.counters["steady_frames_allocating"] = double(steadyFramesAllocating);
}
BENCHMARK(BM_ShopWithCustomers)->Unit(benchmark::kMicrosecond);
// The finished shop in play: every zone of the shop scene paid and every reveal flag set, as in a save of
// a player who has bought everything; each breeding room with its parents and 10 babies waiting, each bed
// full, the player carrying 20 pets, 5 helpers hired and 30 customers in the shop at all times (goal: at
// most 100 µs median).
//
// The zones come from the scene itself, so the shop's own layout is what is measured. Until the shop
// holds 5 room and 5 bed zones the missing ones are made from the templates, away from the zones, and
// until the helper template exists the bench does the helpers' work after each frame: a bed with room
// takes the newest free baby of the room with the most waiting, through the same calls a helper makes.
// The customers are brought in by the spawner's own step (its own spawning goes on beside it), and cash a
// customer spills is collected as the player collects it, 2 s after it appears.
//
// One run is 20 s of play after 20 s of warming up; the counters give the median and p99 of every frame
// and of the steady ones (no object made or destroyed in the frame or the one before, nor by the bench
// after it).
constexpr int kHelpers = 5;
constexpr float kCashLies = 2.0f;

struct Zone {
    std::string savestr;
    bool isbed = false;
    int64_t price = 0;
};

template <class T>
void CollectAll(SceneObject& o, std::vector<T*>& out) {
    if (T* t = o.GetComponent<T>()) out.push_back(t);
    for (Transform* c : o.transform().children())
        CollectAll(c->sceneObject(), out);
}

template <class T>
std::vector<T*> AllOf(const Scene& scene) {
    std::vector<T*> out;
    for (SceneObject* root : scene.roots())
        CollectAll(*root, out);
    return out;
}

// The unlock zones of the shop scene, hidden ones included, read from a fresh load of it.
std::vector<Zone> ShopZones() {
    auto store = PrefsStore::OpenMemory();
    Engine engine(*store);
    engine.LoadScene(MainScenePath());
    std::vector<Zone> zones;
    for (const UnlockManager* z : AllOf<UnlockManager>(engine.scene()))
        zones.push_back({z->savestr, z->isbed, z->needVale});
    return zones;
}

void PrepareRoom(PrefsStore& store, const std::string& s) {
    store.SetInt("选主" + s, 1);
    store.SetString("雌性" + s, "02");
    store.SetString("雄性" + s, "01");
    store.SetString("babytex" + s, "012");
    store.SetInt("崽子数量" + s, kWaiting);
}

void PrepareBed(PrefsStore& store, const std::string& s) {
    store.SetInt("petnum_" + s, kPetsPerBed);
    for (int p = 0; p < kPetsPerBed; ++p)
        store.SetString("pet_" + std::to_string(p) + s, "012");
}

// The player and the shop's owner as the finished-shop benches stand in for them after each frame:
// customers kept at their number, the helpers' work done by hand when there are none, and cash spilt on
// the floor collected once it has lain kCashLies (the pickups in `lying` stay where they are).
struct ShopKeeper {
    Scene& scene;
    CustomerManager& manager;
    const PickManager& pick;
    std::vector<Bed*>& beds;
    std::vector<PetRoom*>& rooms;
    bool haveHelpers;
    std::vector<Ref<SceneObject>> lying;
    uint64_t moved = 0, collected = 0;

    ShopKeeper(Scene& s, CustomerManager& m, const PickManager& p, std::vector<Bed*>& b,
               std::vector<PetRoom*>& r, bool helpers)
        : scene(s), manager(m), pick(p), beds(b), rooms(r), haveHelpers(helpers) {
        spilt_.reserve(256);
        found_.reserve(256);
    }

    // True when it made or destroyed an object.
    bool Play(int customers) {
        bool changed = false;
        while (manager.custumerAIs.size() < size_t(customers) && manager.BringOneCustomer())
            changed = true;
        if (!haveHelpers)
            for (Bed* bed : beds) {
                if (!bed->HaveEmpty()) continue;
                PetRoom* from = nullptr;
                for (PetRoom* r : rooms)
                    if (r->HaveBaby() && (!from || r->curBabyNum > from->curBabyNum)) from = r;
                if (!from) break;
                if (SceneObject* baby = from->PlayerCollectPet()) {
                    bed->FlyToBed(baby);
                    ++moved;
                }
            }
        ++frame_;
        found_.clear();
        for (SceneObject* root : scene.roots())
            if (auto* m = root->GetComponent<Money>(); m && !m->canadd && !root->destroying())
                found_.push_back(m);
        for (Money* m : found_) {
            if (std::any_of(lying.begin(), lying.end(),
                            [&](const Ref<SceneObject>& c) { return c.get() == &m->sceneObject(); }))
                continue;
            auto it = std::find_if(spilt_.begin(), spilt_.end(),
                                   [&](const Spilt& s) { return s.money.get() == m; });
            if (it == spilt_.end()) {
                spilt_.push_back({m, frame_});
            } else if (float(frame_ - it->seen) * kFrame >= kCashLies) {
                m->FlyToPlayer(&pick.transform());
                ++collected;
            }
        }
        std::erase_if(spilt_, [](const Spilt& s) { return !s.money || s.money->canadd; });
        return changed;
    }

private:
    // Spilt cash, with the frame it was first seen in.
    struct Spilt {
        Ref<Money> money;
        int64_t seen;
    };
    std::vector<Spilt> spilt_;
    std::vector<Money*> found_;
    int64_t frame_ = 0;
};

// The timed frames of a run: each frame's time, its allocations, and which frames were steady (neither
// this frame nor the one before made or destroyed an object).
struct FrameSampler {
    std::vector<double> all, steady;
    uint64_t steadyAllocs = 0, steadyFramesAllocating = 0, changedFrames = 0, allocs = 0, looks = 0;

    // Times every iteration of `state`; `look` runs every 64th frame to sample the shop, `play` after each
    // frame (true when it made or destroyed an object).
    template <class Look, class Play>
    void Run(benchmark::State& state, Engine& engine, Scene& scene, Look&& look, Play&& play) {
        all.reserve(size_t(state.max_iterations));
        steady.reserve(size_t(state.max_iterations));
        bool lastChanged = true;
        const bool trace = AllocTrace::Enabled();
        std::vector<int64_t> steadyFrames;
        if (trace) {
            steadyFrames.reserve(size_t(state.max_iterations));
            AllocTrace::Start();
        }
        for (auto _ : state) {
            AllocTrace::frame = int64_t(all.size());
            const size_t objects = scene.objectCount();
            const uint64_t made = scene.objectsMade();
            const uint64_t a0 = gAllocations.load(std::memory_order_relaxed);
            const auto t0 = std::chrono::steady_clock::now();
            if (trace) gAllocationHook = &AllocTrace::Hook;
            MeasuredFrame(engine);
            gAllocationHook = nullptr;
            const auto t1 = std::chrono::steady_clock::now();
            const uint64_t frameAllocs = gAllocations.load(std::memory_order_relaxed) - a0;
            allocs += frameAllocs;
            const double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
            all.push_back(us);
            const bool changed = scene.objectCount() != objects || scene.objectsMade() != made;
            changedFrames += changed;
            if (!changed && !lastChanged) {
                steady.push_back(us);
                steadyAllocs += frameAllocs;
                steadyFramesAllocating += frameAllocs != 0;
                if (trace) steadyFrames.push_back(int64_t(all.size()) - 1);
            }
            if (looks++ % 64 == 0) look();
            lastChanged = play() || changed;
        }
        if (trace) AllocTrace::Print(steadyFrames);
    }

    // How many times `look` ran.
    double samples() const { return double((looks + 63) / 64); }

    // The frame times and allocations; returns the median.
    double Report(benchmark::State& state) {
        const double median = Quantile(all, 0.5);
        state.counters["median_us"] = median;
        state.counters["p99_us"] = Quantile(all, 0.99);
        state.counters["steady_median_us"] = Quantile(steady, 0.5);
        state.counters["steady_p99_us"] = Quantile(steady, 0.99);
        state.counters["steady_frames"] = double(steady.size());
        state.counters["changed_frames"] = double(changedFrames);
        state.counters["allocs_per_frame"] = double(allocs) / double(all.size());
        state.counters["steady_allocs"] = double(steadyAllocs);
        state.counters["steady_frames_allocating"] = double(steadyFramesAllocating);
        return median;
    }
};

void BM_FinishedShop(benchmark::State& state) {
    RegisterAllTypes();
    const std::vector<Zone> zones = ShopZones();
    const bool haveHelpers = Resources::Load<Template>("Staff/helper") != nullptr;
    auto store = PrefsStore::OpenMemory();
    PrepareSave(*store);
    for (const Zone& z : zones) {
        store->SetString("currBuildValue_" + z.savestr, std::to_string(z.price));
        if (z.isbed)
            PrepareBed(*store, z.savestr);
        else
            PrepareRoom(*store, z.savestr);
    }
    for (const char* flag : {"un0", "un1", "un2", "uns0", "uns1", "uns2", "uns3", "uns4"})
        store->SetInt(flag, 1);
    if (haveHelpers) store->SetInt("helpernum", kHelpers);

    Engine engine(*store);
    engine.LoadScene(MainScenePath());
    Scene& scene = engine.scene();
    scene.Reserve(8192);
    TweenManager::Of(scene).Reserve(1024);
    // The zones turn into their rooms and beds before the first frame.
    engine.RunFrame(kFrame);

    auto* manager = scene.FindObjectOfType<CustomerManager>();
    auto roomT = Resources::Load<Template>("Rooms/PetRoom");
    auto bedT = Resources::Load<Template>("Beds/Bed");
    auto cashT = Resources::Load<Template>("Pickups/cash");
    const auto* pick = scene.FindObjectOfType<PickManager>();
    if (!manager || !roomT || !bedT || !cashT || !pick) {
        state.SkipWithError("the spawner, the player, Rooms/PetRoom, Beds/Bed or Pickups/cash did not load");
        return;
    }
    std::vector<PetRoom*> rooms = AllOf<PetRoom>(scene);
    std::vector<Bed*> beds = AllOf<Bed>(scene);
    const size_t zoneRooms = rooms.size(), zoneBeds = beds.size();
    // Stand-ins along the back and the front wall, clear of the zones in the middle of the floor.
    for (int i = 0; rooms.size() < size_t(kRooms); ++i) {
        SceneObject* o = scene.Instantiate(*roomT, {float(i - 2) * 5.8f, 0.0f, 11.0f}, glm::quat(1, 0, 0, 0));
        rooms.push_back(o->GetComponent<PetRoom>());
        rooms.back()->Init("benchroom" + std::to_string(i));
    }
    for (int i = 0; beds.size() < size_t(kBeds); ++i) {
        SceneObject* o = scene.Instantiate(*bedT, {float(i - 2) * 5.0f, 0.0f, -9.0f}, glm::quat(1, 0, 0, 0));
        beds.push_back(o->GetComponent<Bed>());
        beds.back()->Init("benchbed" + std::to_string(i));
    }
    for (int i = 0; i < kCash; ++i)
        scene.Instantiate(*cashT, glm::vec3(3.0f + float(i % 10) * 0.8f, 0.6f, 4.0f + float(i / 10) * 0.8f),
                          glm::quat(1, 0, 0, 0));
    ShopKeeper keeper(scene, *manager, *pick, beds, rooms, haveHelpers);
    for (Money* m : AllOf<Money>(scene))
        keeper.lying.emplace_back(&m->sceneObject());
    auto play = [&] { return keeper.Play(kCustomers); };
    for (int f = 0; f < 120 * 20; ++f) {
        engine.RunFrame(kFrame);
        play();
    }

    uint64_t buying = 0, waitingBabies = 0, petsOnBeds = 0, awakeWobbles = 0, wobbles = 0;
    const uint64_t moved0 = keeper.moved, collected0 = keeper.collected;
    FrameSampler frames;
    frames.Run(
        state, engine, scene,
        [&] {
            for (const Ref<CustumerAI>& c : manager->custumerAIs)
                buying += c && c->buying;
            for (const PetRoom* r : rooms)
                waitingBabies += uint64_t(r->curBabyNum);
            for (const Bed* b : beds)
                petsOnBeds += uint64_t(b->curPetCounts);
            for (const JellyMesh* j : AllOf<JellyMesh>(scene)) {
                ++wobbles;
                awakeWobbles += j->isActiveAndEnabled() && !j->asleep();
            }
        },
        play);
    const double samples = frames.samples();
    const auto* physics = PhysicsWorld::Find(scene);
    state.counters["zone_rooms"] = double(zoneRooms);
    state.counters["zone_beds"] = double(zoneBeds);
    state.counters["helpers"] = haveHelpers ? double(kHelpers) : 0.0;
    state.counters["customers"] = double(manager->custumerAIs.size());
    state.counters["buying"] = samples > 0 ? double(buying) / samples : 0.0;
    state.counters["babies_per_room"] =
        samples > 0 ? double(waitingBabies) / (samples * double(rooms.size())) : 0.0;
    state.counters["pets_per_bed"] = samples > 0 ? double(petsOnBeds) / (samples * double(beds.size())) : 0.0;
    state.counters["pets_moved"] = double(keeper.moved - moved0);
    state.counters["cash_collected"] = double(keeper.collected - collected0);
    state.counters["wobbles"] = samples > 0 ? double(wobbles) / samples : 0.0;
    state.counters["awake_wobbles"] = samples > 0 ? double(awakeWobbles) / samples : 0.0;
    state.counters["awake_bodies"] = double(physics ? physics->awakeBodyCount() : 0);
    state.counters["objects"] = double(scene.objectCount());
    frames.Report(state);
}
// 20 s of play a run, five runs: the aggregates give the median of the runs' medians and p99s.
BENCHMARK(BM_FinishedShop)->Iterations(2400)->Repetitions(5)->Unit(benchmark::kMicrosecond);

// The stress shop: the finished shop above held at a fixed load, 5 beds of 8 pets, 5 breeding rooms of
// 10 babies, 5 helpers, 30 customers, 100 cash pickups lying and 20 falling at all times (goal: at most
// 83 µs median and 250 µs at the 99th percentile, no heap allocation in a steady frame).
//
// Arguments: the customers kept in the shop and the pets (on the beds and waiting in the rooms, 8 to 10 as
// above), so that the scaling runs double each: customers 15, 30, 60 and pets 45, 90, 180. A bed takes
// pets × 8 / 90 and a room holds pets × 10 / 90 babies; the beds and rooms beyond 5 of each in the scene
// are left unbought. The falling cash drops from 3 m in a strip beside the lying cash and is lifted back
// as soon as it has come down, so 20 pickups are always in the air or landing. The helpers and customers
// work as in the shop: pets sold off the beds are brought back by the helpers from the rooms, which breed
// again; the customers buy faster than that, so the bench tops the beds up after each frame
// ("pets_per_bed" and "babies_per_room" give the load held).
//
// "per_customer_us" and "per_pet_us" are the median divided by the count: when they do not grow from one
// run to the next as the count doubles, the cost grows linearly or better.
constexpr int kFalling = 20;
constexpr float kDropHeight = 3.0f;

void BM_StressShop(benchmark::State& state) {
    const int customers = int(state.range(0));
    const int pets = int(state.range(1));
    const int perBed = pets * kPetsPerBed / 90;
    const int perRoom = pets * kWaiting / 90;
    RegisterAllTypes();
    const std::vector<Zone> zones = ShopZones();
    const bool haveHelpers = Resources::Load<Template>("Staff/helper") != nullptr;
    auto store = PrefsStore::OpenMemory();
    PrepareSave(*store);
    int paidRooms = 0, paidBeds = 0;
    for (const Zone& z : zones) {
        if ((z.isbed ? paidBeds : paidRooms) >= (z.isbed ? kBeds : kRooms)) continue;
        ++(z.isbed ? paidBeds : paidRooms);
        store->SetString("currBuildValue_" + z.savestr, std::to_string(z.price));
        if (z.isbed) {
            // A bed recreates at most its template's capacity; the rest is placed after the first frame.
            store->SetInt("petnum_" + z.savestr, std::min(perBed, kPetsPerBed));
            for (int p = 0; p < std::min(perBed, kPetsPerBed); ++p)
                store->SetString("pet_" + std::to_string(p) + z.savestr, "012");
        } else {
            PrepareRoom(*store, z.savestr);
            store->SetInt("崽子数量" + z.savestr, perRoom);
        }
    }
    for (const char* flag : {"un0", "un1", "un2", "uns0", "uns1", "uns2", "uns3", "uns4"})
        store->SetInt(flag, 1);
    if (haveHelpers) store->SetInt("helpernum", kHelpers);

    Engine engine(*store);
    engine.LoadScene(MainScenePath());
    Scene& scene = engine.scene();
    scene.Reserve(8192);
    TweenManager::Of(scene).Reserve(1024);
    engine.RunFrame(kFrame);

    auto* manager = scene.FindObjectOfType<CustomerManager>();
    auto roomT = Resources::Load<Template>("Rooms/PetRoom");
    auto bedT = Resources::Load<Template>("Beds/Bed");
    auto cashT = Resources::Load<Template>("Pickups/cash");
    const auto* pick = scene.FindObjectOfType<PickManager>();
    if (!manager || !roomT || !bedT || !cashT || !pick) {
        state.SkipWithError("the spawner, the player, Rooms/PetRoom, Beds/Bed or Pickups/cash did not load");
        return;
    }
    std::vector<PetRoom*> rooms = AllOf<PetRoom>(scene);
    std::vector<Bed*> beds = AllOf<Bed>(scene);
    for (int i = 0; rooms.size() < size_t(kRooms); ++i) {
        const std::string s = "benchroom" + std::to_string(i);
        store->SetInt("崽子数量" + s, perRoom);
        SceneObject* o = scene.Instantiate(*roomT, {float(i - 2) * 5.8f, 0.0f, 11.0f}, glm::quat(1, 0, 0, 0));
        rooms.push_back(o->GetComponent<PetRoom>());
        rooms.back()->Init(s);
    }
    for (int i = 0; beds.size() < size_t(kBeds); ++i) {
        const std::string s = "benchbed" + std::to_string(i);
        store->SetInt("petnum_" + s, std::min(perBed, kPetsPerBed));
        SceneObject* o = scene.Instantiate(*bedT, {float(i - 2) * 5.0f, 0.0f, -9.0f}, glm::quat(1, 0, 0, 0));
        beds.push_back(o->GetComponent<Bed>());
        beds.back()->Init(s);
    }
    for (PetRoom* r : rooms)
        r->maxBabyNum = perRoom;
    for (Bed* b : beds) {
        b->maxPets = perBed;
        while (b->HaveEmpty() && b->petPrefab)
            b->FlyToBed(scene.Instantiate(*b->petPrefab), false);
    }
    for (int i = 0; i < kCash; ++i)
        scene.Instantiate(*cashT, glm::vec3(3.0f + float(i % 10) * 0.8f, 0.6f, 4.0f + float(i / 10) * 0.8f),
                          glm::quat(1, 0, 0, 0));
    ShopKeeper keeper(scene, *manager, *pick, beds, rooms, haveHelpers);
    std::vector<Ref<SceneObject>>& lying = keeper.lying;
    for (Money* m : AllOf<Money>(scene))
        lying.emplace_back(&m->sceneObject());
    // Each falling pickup starts at its own height, from half the drop up, so that they land one after
    // another.
    std::vector<Ref<Money>> falling;
    for (int i = 0; i < kFalling; ++i) {
        const glm::vec3 at(3.0f + float(i % 10) * 0.8f, kDropHeight * (0.55f + 0.45f * float(i) / kFalling),
                           2.0f + float(i / 10) * 0.8f);
        SceneObject* o = scene.Instantiate(*cashT, at, glm::quat(1, 0, 0, 0));
        lying.emplace_back(o);
        falling.emplace_back(o->GetComponent<Money>());
    }
    uint64_t drops = 0;
    auto lift = [&] {
        for (const Ref<Money>& m : falling) {
            if (!m || !m->rig) continue;
            Transform& t = m->transform();
            const glm::vec3 p = t.position();
            if (p.y < kDropHeight * 0.5f && m->rig->velocity().y > -0.05f) {
                t.SetPositionAndRotation({p.x, kDropHeight, p.z}, glm::quat(1, 0, 0, 0));
                m->rig->SetVelocity(glm::vec3(0.0f));
                m->rig->SetAngularVelocity(glm::vec3(0.0f));
                ++drops;
            }
        }
    };

    // As in the finished shop, then the falling cash lifted.
    auto play = [&] {
        bool changed = keeper.Play(customers);
        lift();
        // The customers buy faster than 5 helpers carry: the beds are topped up as a bigger shop's
        // helpers would keep them.
        for (Bed* bed : beds)
            while (bed->HaveEmpty() && bed->petPrefab) {
                bed->FlyToBed(scene.Instantiate(*bed->petPrefab), false);
                changed = true;
            }
        return changed;
    };
    for (int f = 0; f < 120 * 20; ++f) {
        engine.RunFrame(kFrame);
        play();
    }

    uint64_t waitingBabies = 0, petsOnBeds = 0, inAir = 0;
    const uint64_t moved0 = keeper.moved, collected0 = keeper.collected, drops0 = drops;
    FrameSampler frames;
    frames.Run(
        state, engine, scene,
        [&] {
            for (const PetRoom* r : rooms)
                waitingBabies += uint64_t(r->curBabyNum);
            for (const Bed* b : beds)
                petsOnBeds += uint64_t(b->curPetCounts);
            for (const Ref<Money>& m : falling)
                inAir += m && m->transform().position().y > 0.6f;
        },
        play);
    const double samples = frames.samples();
    state.counters["customers"] = double(manager->custumerAIs.size());
    state.counters["helpers"] = haveHelpers ? double(kHelpers) : 0.0;
    state.counters["babies_per_room"] =
        samples > 0 ? double(waitingBabies) / (samples * double(rooms.size())) : 0.0;
    state.counters["pets_per_bed"] = samples > 0 ? double(petsOnBeds) / (samples * double(beds.size())) : 0.0;
    state.counters["cash_in_air"] = samples > 0 ? double(inAir) / samples : 0.0;
    state.counters["cash_drops"] = double(drops - drops0);
    state.counters["pets_moved"] = double(keeper.moved - moved0);
    state.counters["cash_collected"] = double(keeper.collected - collected0);
    state.counters["objects"] = double(scene.objectCount());
    const double median = frames.Report(state);
    state.counters["per_customer_us"] = median / double(customers);
    state.counters["per_pet_us"] = median / double(pets);
}
// 20 s of play a run: the stress shop, then the scaling runs (customers doubled at 90 pets, pets doubled
// at 30 customers).
BENCHMARK(BM_StressShop)
    ->ArgNames({"customers", "pets"})
    ->Args({30, 90})
    ->Args({15, 90})
    ->Args({60, 90})
    ->Args({30, 45})
    ->Args({30, 180})
    ->Iterations(2400)
    ->Unit(benchmark::kMicrosecond);

// The same 20 s of the shop with customers every run, for instruction counts as below (named so that a
// filter of BM_ShopWithCustomers leaves it out).
BENCHMARK(BM_ShopWithCustomers)
    ->Name("BM_CountedShopWithCustomers")
    ->Iterations(2400)
    ->Unit(benchmark::kMicrosecond);
// The same 10 s of frames every run, for instruction counts that do not depend on the machine's load.
BENCHMARK(BM_ShopFrame)
    ->Name("BM_ShopFrameCounted")
    ->ArgName("breeding")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1200)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
