#include "platform/app/World.h"

#include <cassert>

#include "platform/core/CurrentWorld.h"
#include "platform/core/LiveCount.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"

namespace cattery {
namespace {

thread_local constinit World::Scope* tTop = nullptr;

// Points every facade at the world's parts (or at nothing: the next use makes the default world).
void Install(World* w) {
    lives::SetCurrent(w ? &w->lives : nullptr);
    time_detail::tCurrent = w ? &w->clock : nullptr;
    time_detail::tRead = w ? &w->clock : &time_detail::kIdle;
    random_detail::tCurrent = w ? &w->random : nullptr;
    prefs_detail::tCurrent = w ? &w->prefs : nullptr;
    prefs_detail::tRead = w ? &w->prefs : &prefs_detail::kNone;
    physics_detail::tLayers = w ? &w->layers : nullptr;
    device_detail::tCurrent = w ? &w->device : nullptr;
    scene_detail::tRunning = w ? &w->runningScene : nullptr;
    world_locals::tCurrent = w ? &w->locals : nullptr;
    resources_detail::tCurrent = w ? &w->resources : nullptr;
}

// The world a thread gets when it never made one current. Its scope is the bottom of the thread's chain
// (it is made only when the chain is empty) and ends with the thread.
struct ThreadDefault {
    World world;
    World::Scope scope{world};
};

}  // namespace

World::World() {
    LiveMade(Live::Worlds);
}

World::~World() {
    Scope self(*this);
    resources.Unload();
    locals.Clear();
    LiveGone(Live::Worlds);
}

World::Scope::Scope(World& world) : world_(&world), below_(tTop) {
    tTop = this;
    Install(world_);
}

World::Scope::~Scope() {
    if (tTop == this) {
        tTop = below_;
    } else {
        Scope* above = tTop;
        while (above && above->below_ != this)
            above = above->below_;
        assert(above && "a world scope ends on another thread than the one it began on");
        if (above) above->below_ = below_;
    }
    Install(tTop ? tTop->world_ : nullptr);
}

World& World::Current() {
    return CurrentWorld();
}

World& CurrentWorld() {
    if (World::Scope* s = tTop) return *s->world_;
    thread_local ThreadDefault d;
    return d.world;
}

}  // namespace cattery
