#pragma once
// A fresh world, current for a test's scope, in place of putting the process's state back by hand: its
// clock at frame 0, a life table of its own, the generator seeded with 0, the build's search paths and
// the registered resource seeds, every layer pair colliding, the world's own device recorder, and the
// given store (or none). Declare it before the test's scenes and objects: they take their life slots from
// it, so it must outlive them.
#include "platform/app/World.h"

namespace cattery::test {

class TestWorld {
public:
    explicit TestWorld(PrefsStore* store = nullptr) : scope_(world_) { world_.prefs.store = store; }
    TestWorld(const TestWorld&) = delete;
    TestWorld& operator=(const TestWorld&) = delete;

    World& world() { return world_; }

private:
    World world_;
    World::Scope scope_;
};

}  // namespace cattery::test
