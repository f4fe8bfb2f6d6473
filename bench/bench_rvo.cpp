// Local avoidance: our reciprocal-velocity simulation against the Detour crowd, side by side on the same
// navmesh with the same agents and targets.
//   BM_Shop50_*: 50 agents following navmesh paths across the shop, in two streams the opposite way; one
//     iteration is one frame of 1/60 s (ours: the walkers' movement plus the simulation's step; the
//     crowd: its update). The program prints the ratio of the two frame times at the end. allocs/frame
//     counts every heap allocation in the timed frames (ours: the walkers' path searches too); sim allocs
//     those of the controllers and the simulation alone.
//   BM_CircleSwap_*/n: n agents swapping places across a circle on an open floor, run to the end once;
//     counters: overlaps (pairs closer than 80% of their radii's sum, counted per pair and frame),
//     stuck agents (standing still more than 2 s before arriving), arrived agents and seconds.
//   BM_CorridorCross_*: two crowds of six crossing in a corridor 3 m wide, the same counters.
//   BM_ShopTrips_*: the shop's 50 trips run to the end once, with the same counters.
#include <benchmark/benchmark.h>
#include <recastnavigation/DetourCrowd.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "CountingNew.h"
#include "app/CommandLine.h"
#include "app/Registration.h"
#include "platform/app/Engine.h"
#include "platform/app/World.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/RVOController.h"
#include "platform/nav/RVOSimulator.h"
#include "platform/physics/BoxCollider.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"

namespace {

using namespace cattery;

constexpr float kDt = 1.0f / 60.0f;
constexpr float kRadius = 0.4f;
constexpr float kSpeed = 1.5f;
constexpr float kMaxSpeed = 2.0f;
constexpr float kArrive = 0.3f;

double gOursFrameNs = 0.0, gCrowdFrameNs = 0.0;

float Flat(glm::vec3 d) {
    return std::sqrt(d.x * d.x + d.z * d.z);
}

struct Trip {
    glm::vec3 from, to;
};

// Agents and where they go, the same for both sides.
struct Traffic {
    std::vector<Trip> trips;

    // 50 agents in the shop: 25 from the door's half to the back, 25 the other way, on interleaved grids.
    static Traffic Shop(NavMesh& nav) {
        Traffic t;
        for (int i = 0; i < 50; ++i) {
            const int col = i % 10, row = (i / 10) % 5;
            const float x = -10.0f + 2.2f * static_cast<float>(col);
            const float zFront = -11.0f + 1.5f * static_cast<float>(row);
            const float zBack = 4.0f + 1.5f * static_cast<float>(row);
            const float xTo = -10.0f + 2.2f * static_cast<float>((col * 7 + 3) % 10);
            glm::vec3 a{x, 0, zFront}, b{xTo, 0, zBack};
            if (i % 2) std::swap(a, b);
            glm::vec3 sa, sb;
            if (!nav.NearestPoint(a, sa) || !nav.NearestPoint(b, sb)) continue;
            t.trips.push_back({sa, sb});
        }
        return t;
    }
    // Two crowds of six, one at each end of the corridor, each walking to the other end.
    static Traffic Corridor() {
        Traffic t;
        for (int row = 0; row < 2; ++row) {
            for (float z : {-0.8f, 0.0f, 0.8f}) {
                const float x = 9.0f + 1.2f * static_cast<float>(row);
                t.trips.push_back({{-x, 0, z}, {x, 0, z}});
                t.trips.push_back({{x, 0, z}, {-x, 0, -z}});
            }
        }
        return t;
    }
    static Traffic Circle(int count, float radius) {
        Traffic t;
        for (int i = 0; i < count; ++i) {
            const float a =
                2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(count);
            const glm::vec3 p{radius * std::cos(a), 0.0f, radius * std::sin(a)};
            t.trips.push_back({p, -p});
        }
        return t;
    }
};

// Figures of a run: overlaps, stuck agents, arrivals.
struct Judge {
    std::vector<glm::vec3> anchor;
    std::vector<float> still;
    std::vector<bool> stuck, arrived;
    int overlaps = 0;
    explicit Judge(const Traffic& t)
        : still(t.trips.size(), 0.0f), stuck(t.trips.size(), false), arrived(t.trips.size(), false) {
        for (const Trip& trip : t.trips)
            anchor.push_back(trip.from);
    }
    // positions of this frame; true when everyone arrived
    bool Frame(const Traffic& t, const std::vector<glm::vec3>& pos) {
        bool all = true;
        for (size_t i = 0; i < pos.size(); ++i) {
            if (Flat(pos[i] - t.trips[i].to) < kArrive) arrived[i] = true;
            all = all && arrived[i];
            if (arrived[i] || Flat(pos[i] - anchor[i]) > 0.05f) {
                anchor[i] = pos[i];
                still[i] = 0.0f;
            } else if ((still[i] += kDt) > 2.0f) {
                stuck[i] = true;
            }
            for (size_t j = i + 1; j < pos.size(); ++j)
                overlaps += Flat(pos[i] - pos[j]) < 0.8f * 2.0f * kRadius ? 1 : 0;
        }
        return all;
    }
    void Report(benchmark::State& state, float seconds) const {
        int s = 0, a = 0;
        for (size_t i = 0; i < stuck.size(); ++i) {
            s += stuck[i] ? 1 : 0;
            a += arrived[i] ? 1 : 0;
        }
        state.counters["overlaps"] = overlaps;
        state.counters["stuck"] = s;
        state.counters["arrived"] = a;
        state.counters["seconds"] = seconds;
    }
};

// Our side: controllers on scene objects, each walker following its path's corners.
struct Ours {
    Scene& scene;
    NavMesh& nav;
    const Traffic& traffic;
    bool usePaths;
    std::vector<RVOController*> agents;
    std::vector<NavPath> paths;
    std::vector<size_t> corner;
    std::vector<glm::vec3> pos;
    int frame = 0;
    uint64_t simAllocs = 0;  // made by the controllers and the simulation themselves

    Ours(Scene& s, const Traffic& t, bool paths_)
        : scene(s),
          nav(NavMesh::Of(s)),
          traffic(t),
          usePaths(paths_),
          paths(t.trips.size()),
          corner(t.trips.size(), 0),
          pos(t.trips.size()) {
        for (size_t i = 0; i < t.trips.size(); ++i) {
            SceneObject* o = s.CreateObject("Walker");
            auto* c = o->AddComponent<RVOController>();
            c->radius = kRadius;
            agents.push_back(c);
            paths[i].vectorPath.reserve(64);
        }
        Reset();
    }
    void Reset() {
        frame = 0;
        for (size_t i = 0; i < agents.size(); ++i) {
            agents[i]->transform().SetPosition(traffic.trips[i].from);
            agents[i]->velocity_ = glm::vec2(0.0f);
            corner[i] = 0;
            if (usePaths) {
                nav.ComputePath(traffic.trips[i].from, traffic.trips[i].to, paths[i]);
            } else {
                paths[i].vectorPath.assign({traffic.trips[i].from, traffic.trips[i].to});
            }
        }
    }
    // Like the game's walkers, each searches its path again about once a second (staggered), so one
    // pushed off its line does not walk into a wall for good.
    void Frame() {
        ++frame;
        for (size_t i = 0; i < agents.size(); ++i) {
            RVOController& c = *agents[i];
            Transform& t = c.transform();
            const glm::vec3 p = t.position();
            if (usePaths && (frame + static_cast<int>(i) * 7) % 60 == 0) {
                nav.ComputePath(p, traffic.trips[i].to, paths[i]);
                corner[i] = 0;
            }
            const std::vector<glm::vec3>& path = paths[i].vectorPath;
            glm::vec3 goal = path.empty() ? traffic.trips[i].to : path[corner[i]];
            while (!path.empty() && corner[i] + 1 < path.size() && Flat(p - goal) < 0.5f)
                goal = path[++corner[i]];
            const float left = Flat(p - traffic.trips[i].to);
            c.SetTarget(goal, std::min(kSpeed, 0.5f + left), kMaxSpeed);
            const uint64_t before = gAllocations.load();
            const glm::vec3 delta = c.CalculateMovementDelta(kDt);
            simAllocs += gAllocations.load() - before;
            t.SetPosition(p + delta);
            pos[i] = t.position();
        }
        const uint64_t before = gAllocations.load();
        RVOSimulator::Of(scene).Step(kDt);
        simAllocs += gAllocations.load() - before;
    }
};

// The Detour crowd on the same mesh, the same agents and targets.
struct Crowd {
    dtCrowd* crowd = dtAllocCrowd();
    dtNavMeshQuery* query;
    const Traffic& traffic;
    std::vector<glm::vec3> pos;
    dtQueryFilter filter;
    Crowd(NavMesh& nav, const Traffic& t) : query(nav.detourQuery()), traffic(t), pos(t.trips.size()) {
        crowd->init(static_cast<int>(t.trips.size()), 0.6f, nav.detourMesh());
        Reset();
    }
    ~Crowd() { dtFreeCrowd(crowd); }
    void Reset() {
        for (int i = 0; i < crowd->getAgentCount(); ++i)
            if (crowd->getAgent(i)->active) crowd->removeAgent(i);
        dtCrowdAgentParams p{};
        p.radius = kRadius;
        p.height = 1.8f;
        p.maxAcceleration = 8.0f;
        p.maxSpeed = kMaxSpeed;
        p.collisionQueryRange = kRadius * 12.0f;
        p.pathOptimizationRange = kRadius * 30.0f;
        p.separationWeight = 2.0f;
        p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                        DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
        p.obstacleAvoidanceType = 3;
        const float ext[3] = {2, 4, 2};
        for (size_t i = 0; i < traffic.trips.size(); ++i) {
            const glm::vec3 a = traffic.trips[i].from, b = traffic.trips[i].to;
            const float fa[3] = {a.x, a.y, a.z}, fb[3] = {b.x, b.y, b.z};
            const int idx = crowd->addAgent(fa, &p);
            dtPolyRef ref = 0;
            float near[3];
            query->findNearestPoly(fb, ext, &filter, &ref, near);
            crowd->requestMoveTarget(idx, ref, near);
        }
    }
    void Frame() {
        crowd->update(kDt, nullptr);
        for (int i = 0; i < crowd->getAgentCount(); ++i) {
            const float* n = crowd->getAgent(i)->npos;
            pos[static_cast<size_t>(i)] = {n[0], n[1], n[2]};
        }
    }
};

struct Shop {
    std::unique_ptr<PrefsStore> store = PrefsStore::OpenMemory();
    Engine engine{*store};
    Shop() {
        RegisterAllTypes();
        engine.LoadScene(MainScenePath());
        NavMesh::Of(engine.scene()).EnsureBuilt();
    }
};

// An open floor of 30 × 30 in a scene of its own; with corridor, walls along it leave a corridor 24 m long
// and 3 m wide, closed at both ends.
struct Floor {
    World world;
    World::Scope scope{world};
    Scene scene;
    explicit Floor(bool corridor = false) {
        Box({0, -0.1f, 0}, {30, 0.2f, 30});
        if (corridor) {
            Box({0, 1, 1.7f}, {26, 2, 0.4f});
            Box({0, 1, -1.7f}, {26, 2, 0.4f});
            Box({-12.2f, 1, 0}, {0.4f, 2, 3});
            Box({12.2f, 1, 0}, {0.4f, 2, 3});
        }
        NavMesh::Of(scene).EnsureBuilt();
    }
    void Box(glm::vec3 at, glm::vec3 size) {
        SceneObject* o = scene.CreateObject("Box");
        o->transform().SetPosition(at);
        o->AddComponent<BoxCollider>()->size = size;
    }
};

template <class Side>
void TimeFrames(benchmark::State& state, Side& side, double& out) {
    int frame = 0;
    double ns = 0.0;
    int64_t frames = 0;
    const uint64_t alloc0 = gAllocations.load();
    uint64_t resetAllocs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        side.Frame();
        ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
        ++frames;
        if (++frame == 60 * 25) {  // a trip takes about 20 s: start over
            state.PauseTiming();
            const uint64_t before = gAllocations.load();
            side.Reset();
            resetAllocs += gAllocations.load() - before;
            frame = 0;
            state.ResumeTiming();
        }
    }
    out = ns / static_cast<double>(frames);
    state.counters["agents"] = static_cast<double>(side.pos.size());
    state.counters["allocs/frame"] =
        static_cast<double>(gAllocations.load() - alloc0 - resetAllocs) / static_cast<double>(frames);
}

void BM_Shop50_Ours(benchmark::State& state) {
    Shop shop;
    const Traffic t = Traffic::Shop(NavMesh::Of(shop.engine.scene()));
    Ours ours(shop.engine.scene(), t, true);
    for (int i = 0; i < 120; ++i)  // into a steady walk: walls gathered, buffers grown
        ours.Frame();
    ours.simAllocs = 0;
    TimeFrames(state, ours, gOursFrameNs);
    state.counters["sim allocs"] = static_cast<double>(ours.simAllocs);
}
BENCHMARK(BM_Shop50_Ours)->Unit(benchmark::kMicrosecond);

void BM_Shop50_Crowd(benchmark::State& state) {
    Shop shop;
    const Traffic t = Traffic::Shop(NavMesh::Of(shop.engine.scene()));
    Crowd crowd(NavMesh::Of(shop.engine.scene()), t);
    for (int i = 0; i < 120; ++i)
        crowd.Frame();
    TimeFrames(state, crowd, gCrowdFrameNs);
}
BENCHMARK(BM_Shop50_Crowd)->Unit(benchmark::kMicrosecond);

template <class Side>
void RunToEnd(benchmark::State& state, Side& side, const Traffic& t) {
    for (auto _ : state) {
        Judge judge(t);
        float seconds = 0.0f;
        for (int f = 0; f < 60 * 40; ++f) {
            side.Frame();
            seconds = static_cast<float>(f + 1) * kDt;
            if (judge.Frame(t, side.pos)) break;
        }
        judge.Report(state, seconds);
        state.PauseTiming();
        side.Reset();
        state.ResumeTiming();
    }
}

// The circle's radius grows with the count so the agents start a body apart.
Traffic CircleOf(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    return Traffic::Circle(n, std::max(6.0f, static_cast<float>(n) * 2.0f * kRadius * 1.5f / 6.2832f));
}

void BM_CircleSwap_Ours(benchmark::State& state) {
    Floor floor;
    const Traffic t = CircleOf(state);
    Ours ours(floor.scene, t, false);
    RunToEnd(state, ours, t);
}
BENCHMARK(BM_CircleSwap_Ours)->Arg(20)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CircleSwap_Crowd(benchmark::State& state) {
    Floor floor;
    const Traffic t = CircleOf(state);
    Crowd crowd(NavMesh::Of(floor.scene), t);
    RunToEnd(state, crowd, t);
}
BENCHMARK(BM_CircleSwap_Crowd)->Arg(20)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CorridorCross_Ours(benchmark::State& state) {
    Floor floor(true);
    const Traffic t = Traffic::Corridor();
    Ours ours(floor.scene, t, true);
    RunToEnd(state, ours, t);
}
BENCHMARK(BM_CorridorCross_Ours)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CorridorCross_Crowd(benchmark::State& state) {
    Floor floor(true);
    const Traffic t = Traffic::Corridor();
    Crowd crowd(NavMesh::Of(floor.scene), t);
    RunToEnd(state, crowd, t);
}
BENCHMARK(BM_CorridorCross_Crowd)->Iterations(1)->Unit(benchmark::kMillisecond);

// The shop's traffic run to the end once, judged like the circle.
void BM_ShopTrips_Ours(benchmark::State& state) {
    Shop shop;
    const Traffic t = Traffic::Shop(NavMesh::Of(shop.engine.scene()));
    Ours ours(shop.engine.scene(), t, true);
    RunToEnd(state, ours, t);
}
BENCHMARK(BM_ShopTrips_Ours)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ShopTrips_Crowd(benchmark::State& state) {
    Shop shop;
    const Traffic t = Traffic::Shop(NavMesh::Of(shop.engine.scene()));
    Crowd crowd(NavMesh::Of(shop.engine.scene()), t);
    RunToEnd(state, crowd, t);
}
BENCHMARK(BM_ShopTrips_Crowd)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gOursFrameNs > 0.0 && gCrowdFrameNs > 0.0)
        std::printf("50 agents in the shop, per frame: ours %.1f us, crowd %.1f us, ratio %.2f\n",
                    gOursFrameNs / 1000.0, gCrowdFrameNs / 1000.0, gOursFrameNs / gCrowdFrameNs);
    return 0;
}
