// The world context: which world the facades see, whose life table a Ref is tested against, and what an
// engine makes current.
#include <gtest/gtest.h>

#include <thread>

#include "platform/app/Engine.h"
#include "platform/app/World.h"
#include "platform/device/JavaBridge.h"
#include "platform/device/RecordingJavaBackend.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/RenderTexture.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"

namespace cattery {
namespace {

// A world told apart through every facade at once.
struct Marked {
    // Writes straight into the world's own members rather than through the facades, so a Marked
    // can be built while another world is current. With frames = 2 the clock reads 2, the seed is
    // 2 and the search path is "/nowhere/2".
    explicit Marked(uint64_t frames) {
        for (uint64_t i = 0; i < frames; ++i)
            world.clock.BeginFrame(0.01f);
        world.prefs.store = store.get();
        world.random.Seed(frames);
        world.layers.masks[3] = 0;
        world.resources.SetSearchPaths({"/nowhere/" + std::to_string(frames)});
    }
    // Declared before world, so it is ready when the constructor body takes its pointer and is
    // destroyed after the world that holds that pointer.
    std::unique_ptr<PrefsStore> store = PrefsStore::OpenMemory();
    World world;

    // True when every facade reaches this world.
    bool Current() const {
        // Drawing through the facade advances this world's generator, so the expected number comes
        // from a copy taken first. Each successful call therefore moves the random sequence on by
        // one.
        Generator copy = world.random;
        return &World::Current() == &world && Time::frameCount() == world.clock.frameCount() &&
               PlayerPrefs::Store() == store.get() && Random::global().NextU32() == copy.NextU32() &&
               Physics::LayerCollisionMask(3) == 0 &&
               Resources::SearchPaths() == world.resources.SearchPaths();
    }
};

TEST(World, ScopesNestAndOneEndedOutOfOrderLeavesTheLatestLivingOneCurrent) {
    World& outer = World::Current();
    Marked a(1), b(2), c(3);
    {
        World::Scope sa(a.world);
        EXPECT_TRUE(a.Current());
        {
            World::Scope sb(b.world);
            EXPECT_TRUE(b.Current());
        }
        EXPECT_TRUE(a.Current()) << "an inner scope hands back to the one before";
    }
    EXPECT_EQ(&World::Current(), &outer);

    // Engines destroyed in the order they were made end their scopes out of order.
    auto sa = std::make_unique<World::Scope>(a.world);
    auto sb = std::make_unique<World::Scope>(b.world);
    auto sc = std::make_unique<World::Scope>(c.world);
    // The chain is outer, a, b, c. Taking b out from the middle leaves outer, a, c, so ending c
    // must then lead to a and skip b.
    sb.reset();
    EXPECT_TRUE(c.Current()) << "ending a scope below leaves the top one current";
    sc.reset();
    EXPECT_TRUE(a.Current()) << "the ended scope is out of the chain, not restored";
    sa.reset();
    EXPECT_EQ(&World::Current(), &outer);
}

TEST(World, ARefFromAnotherWorldReadsFalseEvenOnTheSameSlotAndCount) {
    // The worlds come first so that they outlive the scenes and refs declared after them.
    World a, b;
    std::unique_ptr<Scene> sceneA, sceneB;
    Ref<SceneObject> inA, inB;
    {
        World::Scope s(a);
        sceneA = std::make_unique<Scene>();
        inA = sceneA->CreateObject("a");
    }
    {
        World::Scope s(b);
        sceneB = std::make_unique<Scene>();
        inB = sceneB->CreateObject("b");
        // Without equal slots the next checks would prove little: a mere slot mismatch could make
        // inA false.
        EXPECT_EQ(inA.life().slot, inB.life().slot) << "both tables hand out their first slots alike";
        EXPECT_TRUE(inB);
        EXPECT_FALSE(inA) << "a game singleton left over from the game before must not answer";
    }
    {
        World::Scope s(a);
        EXPECT_TRUE(inA);
        // Each scene is destroyed while its own world is current, here and at the end of the test.
        sceneA.reset();
        EXPECT_FALSE(inA);
    }
    World::Scope s(b);
    sceneB.reset();
}

TEST(World, ALifeSlotIsRetiredRatherThanBroughtBackToLife) {
    LifeTable t;
    const LifeId first = t.Acquire();
    t.Release(first);
    LifeId last = first;
    // Far more uses than the generation's count holds.
    for (int i = 0; i < 10000; ++i) {
        last = t.Acquire();
        // Checked on every round, because a count that wrapped round could match the first id for
        // a single use and differ again on the next.
        EXPECT_FALSE(t.Alive(first)) << "use " << i;
        t.Release(last);
    }
    EXPECT_NE(last.slot, first.slot) << "the first slot ran out of counts and was retired";
    EXPECT_FALSE(t.Alive(LifeId{}));
    // Each round releases what it acquired, so nothing is left living, retired slots included.
    EXPECT_EQ(t.liveCount(), 0u);
}

TEST(World, AThreadWithNoWorldGetsADefaultOfItsOwn) {
    World mine;
    World::Scope s(mine);
    // One frame and one Java call are put on this world first, so the zeros read in the thread
    // can't come from sharing it.
    Time::BeginFrame(0.5f);
    Random::InitState(11);
    (void)JavaClass("C").GetStatic<JavaObject>("f");
    World* theirs = nullptr;
    // Starts at a value no check accepts, so a thread that failed to write its result can't pass
    // for a zero.
    uint64_t frames = 99;
    uint64_t calls = 99;
    bool alive = false;
    std::thread([&] {
        // Kept only to compare addresses after the join; the pointer is never followed once the
        // thread has ended.
        theirs = &World::Current();
        frames = Time::frameCount();
        calls = JavaBridge::Recorder().total();
        Scene scene;
        alive = static_cast<bool>(Ref<SceneObject>(scene.CreateObject("x")));
    }).join();
    EXPECT_NE(theirs, &mine);
    EXPECT_EQ(frames, 0u);
    EXPECT_EQ(calls, 0u) << "each world records its own device calls";
    EXPECT_TRUE(alive) << "objects of a bare scene take their slots from the thread's default world";
    EXPECT_EQ(Time::frameCount(), 1u);
    EXPECT_EQ(JavaBridge::Recorder().total(), 1u);
}

TEST(World, AnEngineRunsItsFramesInItsWorldWhateverIsCurrent) {
    auto store = PrefsStore::OpenMemory();
    World& before = World::Current();
    {
        Engine engine(*store);
        EXPECT_EQ(&World::Current(), &engine.world());
        EXPECT_EQ(&engine.scene().world(), &engine.world());
        EXPECT_EQ(&engine.scene().clock(), &engine.world().clock);
        EXPECT_EQ(PlayerPrefs::Store(), store.get());
        EXPECT_EQ(Scene::Current(), &engine.scene());

        World other;
        // Declared inside the engine's block, so this scope ends before the engine does and the
        // engine is the last to hand back.
        World::Scope s(other);
        engine.RunFrame(0.25f);
        EXPECT_EQ(engine.world().clock.frameCount(), 1u);
        EXPECT_EQ(other.clock.frameCount(), 0u);
        EXPECT_EQ(&World::Current(), &other) << "the frame hands back to the world current at the call";
        EXPECT_EQ(Scene::Current(), nullptr);
    }
    EXPECT_EQ(&World::Current(), &before);
}

TEST(World, EveryStoreStartsWithTheSeedsAndKeepsThemThroughAClearedCache) {
    // Registered before either world exists, so that each world's store can start out with both
    // targets.
    RegisterRenderTargets({"RenderTex/1", "RenderTex/show"}, 32);
    World w;
    World::Scope s(w);
    const auto show = Resources::Load<RenderTexture>("RenderTex/show");
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(Resources::Load<Texture>("RenderTex/show"), show) << "one target under both types";
    ASSERT_NE(Resources::Load<RenderTexture>("RenderTex/1"), nullptr);
    // With no search paths left, no file can supply the target, so the load below has to find the
    // seeded one.
    Resources::SetSearchPaths({});
    EXPECT_NE(Resources::Load<RenderTexture>("RenderTex/1"), nullptr);
    World other;
    World::Scope t(other);
    EXPECT_NE(Resources::Load<RenderTexture>("RenderTex/show"), show) << "each world has its own targets";
}

}  // namespace
}  // namespace cattery
