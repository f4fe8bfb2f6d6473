// The component lifecycle, Refs, delayed calls and timed sequences, driven frame by frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene/Scene.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/time/Time.h"
#include "support/TestWorld.h"

namespace cattery {
namespace {

// Calls in the order they happened, shared by all the components below. SetUp empties it for each
// test, and tests empty it again midway to look at a single frame or switch.
std::vector<std::string> gLog;

// Writes "id.Callback" for each lifecycle call. The id is read at the moment of the call, so a
// callback that runs before the id is set logs only ".Awake" or the like.
struct Recorder : Component {
    std::string id;
    void Awake() override { gLog.push_back(id + ".Awake"); }
    void OnEnable() override { gLog.push_back(id + ".OnEnable"); }
    void Start() override { gLog.push_back(id + ".Start"); }
    void Update() override { gLog.push_back(id + ".Update"); }
    void LateUpdate() override { gLog.push_back(id + ".LateUpdate"); }
    void FixedUpdate() override { gLog.push_back(id + ".FixedUpdate"); }
    void OnDisable() override { gLog.push_back(id + ".OnDisable"); }
    void OnDestroy() override { gLog.push_back(id + ".OnDestroy"); }
};

// Destroys a victim from inside its own Update.
struct Killer : Component {
    Ref<SceneObject> victim;
    Ref<Component> victimComponent;
    // A Ref reads false once its target is gone, so in later frames the guards skip the destroy
    // and only the log entry remains.
    void Update() override {
        if (victim) scene().Destroy(victim.get());
        if (victimComponent) scene().Destroy(victimComponent.get());
        gLog.push_back("Killer.Update");
    }
};

// Switches another object on and off with itself.
struct Switcher : Component {
    // Must be set before the component is first enabled or disabled, since both callbacks use it
    // without a check. That is why its object is created staged.
    Ref<SceneObject> target;
    void OnEnable() override {
        gLog.push_back("Switcher.OnEnable");
        target->SetActive(true);
    }
    void OnDisable() override {
        gLog.push_back("Switcher.OnDisable");
        target->SetActive(false);
    }
};

// Target for delayed calls. Both methods count their runs, and Tick also logs the frame it ran in.
struct Counter : Component {
    int calls = 0;
    int ticks = 0;
    void Tick() {
        ++ticks;
        gLog.push_back("Tick@" + std::to_string(Time::frameCount()));
    }
    void Once() { ++calls; }
    // Gives the methods the names that Invoke and CancelInvoke accept as strings.
    static void Describe(TypeInfo<Counter>& t) {
        t.Method("Tick", &Counter::Tick).Method("Once", &Counter::Once);
    }
};

// A routine with one step before its first wait and one after each wait, so step tells how far it
// has come.
struct Sequencer : Component {
    int step = 0;
    bool localDestroyed = false;
    // Points at the component's own member by default. A test that destroys the component must
    // point it at a variable that outlives it, or there is nothing left to read afterwards.
    bool* guardFlag = &localDestroyed;
    // Lives as a local of the coroutine, so its destructor reports when the coroutine frame is
    // freed, whether the routine ran to its end or was stopped halfway.
    struct Guard {
        bool* flag;
        ~Guard() { *flag = true; }
    };
    // Started at time t, it sets step 1 at once, step 2 in the first frame at or after t + 0.1 s
    // and step 3 in the frame after that. The last wait of 1 s keeps it pending at step 3 in the
    // tests that get that far.
    Routine Steps() {
        Guard g{guardFlag};
        step = 1;
        gLog.push_back("step1@" + std::to_string(Time::frameCount()));
        co_await Wait(0.1f);
        step = 2;
        gLog.push_back("step2@" + std::to_string(Time::frameCount()));
        co_await NextFrame();
        step = 3;
        gLog.push_back("step3@" + std::to_string(Time::frameCount()));
        co_await Wait(1.0f);
        step = 4;
    }
    void Update() override { gLog.push_back("Seq.Update@" + std::to_string(Time::frameCount())); }
};

class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        gLog.clear();
        // Static because the fixture is built anew for each test, while the type is to be
        // registered once per process.
        static bool registered = false;
        if (!registered) {
            TypeRegistry::Register<Counter>("LifecycleCounter");
            registered = true;
        }
    }
    // With live false the object stays staged and silent until GoLive, so even Awake is logged
    // with its id. With live true, Awake has already run inside AddComponent, before the id is
    // set.
    Recorder* Make(const std::string& id, Transform* parent = nullptr, bool live = true) {
        SceneObject* o = scene.CreateObject(id, parent, live);
        Recorder* r = o->AddComponent<Recorder>();
        r->id = id;  // set before going live when staged
        return r;
    }
    // Frames at exactly 0.05 s: two fixed steps of 0.02 s in most frames.
    void Frame(float dt = 0.05f) { scene.RunFrame(dt); }
    bool Logged(const std::string& s) const { return std::find(gLog.begin(), gLog.end(), s) != gLog.end(); }
    // Gives the first occurrence, or gLog.size() when there is none. So EXPECT_LT(IndexOf(x),
    // IndexOf(y)) proves that x was logged and that no y came before it.
    size_t IndexOf(const std::string& s) const {
        return static_cast<size_t>(std::find(gLog.begin(), gLog.end(), s) - gLog.begin());
    }
    // Declared before scene, so it is constructed first and destroyed last.
    test::TestWorld world;
    Scene scene;
};

TEST_F(Lifecycle, StagedObjectsGoLiveInDocumentOrderAndStartBeforeFirstUpdate) {
    std::vector<SceneObject*> staged;
    Recorder* a = Make("A", nullptr, false);
    Recorder* b = Make("B", &a->transform(), false);
    staged = {&a->sceneObject(), &b->sceneObject()};
    EXPECT_TRUE(gLog.empty()) << "staged objects get no calls";
    scene.GoLive(staged);
    // Each object gets Awake and OnEnable together before the next object's turn; the Awakes are
    // not all run first.
    EXPECT_EQ(gLog, (std::vector<std::string>{"A.Awake", "A.OnEnable", "B.Awake", "B.OnEnable"}));
    gLog.clear();
    // One fixed step's worth of time, so FixedUpdate shows once per object. Each phase goes
    // through all objects before the next phase begins.
    scene.RunFrame(0.02f);
    EXPECT_EQ(gLog, (std::vector<std::string>{"A.Start", "B.Start", "A.FixedUpdate", "B.FixedUpdate",
                                              "A.Update", "B.Update", "A.LateUpdate", "B.LateUpdate"}));
}

TEST_F(Lifecycle, ExplicitOrderRunsFirstInEveryPhase) {
    Recorder* a = Make("A", nullptr, false);
    Recorder* b = Make("B", nullptr, false);
    // B is created and handed over after A, so only the order value can put it first. It is set
    // while B is staged, because Awake already follows it.
    b->SetExecutionOrder(-10);
    scene.GoLive({&a->sceneObject(), &b->sceneObject()});
    EXPECT_LT(IndexOf("B.Awake"), IndexOf("A.Awake"));
    Frame();
    EXPECT_LT(IndexOf("B.Start"), IndexOf("A.Start"));
    EXPECT_LT(IndexOf("B.Update"), IndexOf("A.Update"));
}

// A callback in the middle of a switch may switch another subtree; the outer switch still reaches the
// objects after it, the first time and when it runs again.
TEST_F(Lifecycle, SwitchFromInsideASwitchFinishesBoth) {
    Recorder* p = Make("P", nullptr, false);
    SceneObject* a = scene.CreateObject("A", &p->transform(), false);
    auto* switcher = a->AddComponent<Switcher>();
    Recorder* b = Make("B", &p->transform(), false);
    Recorder* c = Make("C", &p->transform(), false);
    Recorder* x = Make("X", nullptr, false);
    Recorder* x1 = Make("X1", &x->transform(), false);
    Recorder* x2 = Make("X2", &x->transform(), false);
    switcher->target = &x->sceneObject();
    // With both roots off, going live wakes nothing. The first Awakes therefore happen in round 0,
    // in the middle of the nested switch.
    p->sceneObject().SetActive(false);
    x->sceneObject().SetActive(false);
    scene.GoLive({&p->sceneObject(), a, &b->sceneObject(), &c->sceneObject(), &x->sceneObject(),
                  &x1->sceneObject(), &x2->sceneObject()});
    Frame();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        gLog.clear();
        p->sceneObject().SetActive(true);
        const std::vector<std::string> on = {"P.OnEnable",  "Switcher.OnEnable", "X.OnEnable", "X1.OnEnable",
                                             "X2.OnEnable", "B.OnEnable",        "C.OnEnable"};
        // X and its children come between Switcher and B because the inner SetActive finishes
        // inside Switcher's OnEnable, before the outer switch moves on to B and C. Awake appears
        // only in this round, just before each object's first OnEnable.
        const std::vector<std::string> onFirst = {
            "P.Awake",    "P.OnEnable",  "Switcher.OnEnable", "X.Awake",     "X.OnEnable",
            "X1.Awake",   "X1.OnEnable", "X2.Awake",          "X2.OnEnable", "B.Awake",
            "B.OnEnable", "C.Awake",     "C.OnEnable"};
        EXPECT_EQ(gLog, round == 0 ? onFirst : on);
        gLog.clear();
        p->sceneObject().SetActive(false);
        EXPECT_EQ(gLog,
                  (std::vector<std::string>{"P.OnDisable", "Switcher.OnDisable", "X.OnDisable",
                                            "X1.OnDisable", "X2.OnDisable", "B.OnDisable", "C.OnDisable"}));
    }
}

TEST_F(Lifecycle, HiddenObjectAwakesWhenFirstShownAndStartsNextFrame) {
    Recorder* parent = Make("P", nullptr, false);
    Recorder* child = Make("C", &parent->transform(), false);
    // Only the child's own switch is off; its parent goes live as usual.
    child->sceneObject().SetActive(false);
    scene.GoLive({&parent->sceneObject(), &child->sceneObject()});
    Frame();
    EXPECT_FALSE(Logged("C.Awake"));
    EXPECT_FALSE(Logged("C.Update"));

    gLog.clear();
    child->sceneObject().SetActive(true);
    EXPECT_EQ(gLog, (std::vector<std::string>{"C.Awake", "C.OnEnable"}));
    Frame();
    EXPECT_LT(IndexOf("C.Start"), IndexOf("C.Update"));

    gLog.clear();
    // The child's own switch stays on here. It is disabled and later enabled again only because
    // its parent is.
    parent->sceneObject().SetActive(false);
    EXPECT_EQ(gLog, (std::vector<std::string>{"P.OnDisable", "C.OnDisable"}));
    Frame();
    // The two entries are the OnDisable calls from above, so the frame added none.
    EXPECT_TRUE(gLog.size() == 2) << "nothing runs while switched off";
    gLog.clear();
    parent->sceneObject().SetActive(true);
    EXPECT_EQ(gLog, (std::vector<std::string>{"P.OnEnable", "C.OnEnable"})) << "no second Awake";
    Frame();
    EXPECT_FALSE(Logged("C.Start")) << "no second Start";
    EXPECT_TRUE(Logged("C.Update"));
}

TEST_F(Lifecycle, ComponentCreatedDuringUpdateStartsNextFrame) {
    struct Spawner : Component {
        bool done = false;
        void Update() override {
            if (done) return;
            done = true;
            SceneObject* o = scene().CreateObject("N");
            // The id is set right after the component is added, so an Update in this same frame
            // would be logged as N.Update and be caught below.
            o->AddComponent<Recorder>()->id = "N";
            gLog.push_back("spawned");
        }
    };
    scene.CreateObject("S")->AddComponent<Spawner>();
    Frame();
    // The new object's Awake ran before its id was set; it must still not update this frame.
    EXPECT_FALSE(Logged("N.Update"));
    EXPECT_FALSE(Logged("N.LateUpdate"));
    gLog.clear();
    Frame();
    // The object created in the first frame gets its Start in the second, ahead of its first
    // Update.
    EXPECT_LT(IndexOf("N.Start"), IndexOf("N.Update"));
}

TEST_F(Lifecycle, DestroyInsideCallbackTakesEffectAtEndOfFrame) {
    Recorder* victim = Make("V");
    Recorder* other = Make("W");
    SceneObject* k = scene.CreateObject("K");
    Killer* killer = k->AddComponent<Killer>();
    killer->victim = &victim->sceneObject();
    // For W only the component is destroyed, for V the whole object, so the test covers both kinds
    // of Destroy.
    killer->victimComponent = other;
    Ref<SceneObject> ref = &victim->sceneObject();
    Ref<Recorder> otherRef = other;
    Ref<Transform> tref = &victim->transform();
    // LateUpdate comes after every Update, so V.LateUpdate in the log shows that V outlived the
    // Destroy call made during Killer's Update.
    Frame();
    EXPECT_TRUE(Logged("V.LateUpdate")) << "a destroyed object still answers until the end of the frame";
    EXPECT_FALSE(ref) << "the Ref reads false once the frame ends";
    EXPECT_FALSE(tref);
    EXPECT_FALSE(otherRef);
    EXPECT_LT(IndexOf("V.OnDisable"), IndexOf("V.OnDestroy"));
    EXPECT_TRUE(Logged("W.OnDestroy"));
    EXPECT_NE(k->GetComponent<Killer>(), nullptr);
    EXPECT_EQ(scene.Find("V"), nullptr);
    EXPECT_NE(scene.Find("W"), nullptr) << "destroying a component leaves its object";
    gLog.clear();
    Frame();
    EXPECT_FALSE(Logged("V.Update"));
    EXPECT_FALSE(Logged("W.Update"));
}

TEST_F(Lifecycle, DelayedDestroyAndChildrenGoTogether) {
    Recorder* parent = Make("P");
    Recorder* child = Make("C", &parent->transform());
    Ref<Recorder> c = child;
    // Only the parent is named; the child has to go with it. The delay of 0.12 s falls between the
    // second frame (0.10) and the third (0.15).
    scene.Destroy(&parent->sceneObject(), 0.12f);
    Frame();  // 0.05
    Frame();  // 0.10
    EXPECT_TRUE(c);
    Frame();  // 0.15
    EXPECT_FALSE(c);
    EXPECT_TRUE(Logged("C.OnDestroy"));
    EXPECT_EQ(scene.objectCount(), 0u);
}

TEST_F(Lifecycle, DisabledComponentSkipsUpdateAndReenables) {
    Recorder* a = Make("A");
    // Gets Start out of the way, so the later frames show only what disabling and enabling do.
    Frame();
    a->SetEnabled(false);
    EXPECT_TRUE(Logged("A.OnDisable"));
    gLog.clear();
    Frame();
    // The frame is long enough for fixed steps, so an empty log means FixedUpdate is skipped as
    // well as Update.
    EXPECT_TRUE(gLog.empty());
    a->SetEnabled(true);
    Frame();
    EXPECT_TRUE(Logged("A.OnEnable"));
    EXPECT_TRUE(Logged("A.Update"));
}

// Ten frames of 1/120 s make 0.0833 s, which holds four steps of 0.02 s; the remaining 0.0033 s is
// carried over. A frame is shorter than a step, so steps fall only in frames 3, 5, 8 and 10, when
// the sum passes 0.02, 0.04, 0.06 and 0.08.
TEST_F(Lifecycle, FixedStepsFollowAccumulatedTime) {
    Make("A");
    int fixed = 0;
    for (int i = 0; i < 10; ++i)
        Frame(1.0f / 120.0f);  // 0.0833 s
    for (const auto& s : gLog)
        fixed += s == "A.FixedUpdate";
    EXPECT_EQ(fixed, 4);
    EXPECT_NEAR(Time::fixedTime(), 0.08, 1e-6);
}

TEST_F(Lifecycle, InvokeRunsWhenDueAndRepeatsFromItsDueTimes) {
    Counter* c = scene.CreateObject("C")->AddComponent<Counter>();
    c->Invoke(&Counter::Once, 0.1f);
    c->InvokeRepeating(&Counter::Tick, 0.05f, 0.1f);
    EXPECT_TRUE(c->IsInvoking(&Counter::Once));
    Frame(0.04f);  // 0.04
    EXPECT_EQ(c->calls, 0);
    EXPECT_EQ(c->ticks, 0);
    Frame(0.04f);  // 0.08: first tick due at 0.05
    EXPECT_EQ(c->ticks, 1);
    Frame(0.04f);  // 0.12: Once due at 0.10
    EXPECT_EQ(c->calls, 1);
    // A single call is no longer pending once it has run, while a repeating one stays pending
    // until cancelled.
    EXPECT_FALSE(c->IsInvoking(&Counter::Once));
    Frame(0.04f);  // 0.16: next tick due at 0.15, not 0.08 + 0.1
    // Counting from the frame that ran the first tick would make the second due at 0.18, and ticks
    // would still be 1 here.
    EXPECT_EQ(c->ticks, 2);
    c->CancelInvoke(&Counter::Tick);
    for (int i = 0; i < 10; ++i)
        Frame(0.04f);
    EXPECT_EQ(c->ticks, 2);
    EXPECT_FALSE(c->IsInvoking());
}

TEST_F(Lifecycle, InvokeByRegisteredNameAndCancelAll) {
    SceneObject* o = scene.CreateObject("C");
    // Create returns a base pointer. The cast holds because this name was registered for Counter
    // in SetUp.
    Counter* c = static_cast<Counter*>(TypeRegistry::Create(*TypeRegistry::Find("LifecycleCounter"), *o));
    EXPECT_TRUE(c->Invoke(std::string("Once"), 0.0f));
    // An unknown name is reported by the return value and schedules nothing.
    EXPECT_FALSE(c->Invoke(std::string("Missing"), 0.0f));
    c->InvokeRepeating(&Counter::Tick, 0.0f, 0.01f);
    // The call was scheduled by method pointer and is cancelled by name, so both must lead to the
    // same pending entry. Once stays scheduled and runs in the next frame.
    EXPECT_TRUE(c->CancelInvoke(std::string("Tick")));
    Frame();
    EXPECT_EQ(c->calls, 1);
    EXPECT_EQ(c->ticks, 0);
    c->InvokeRepeating(&Counter::Tick, 0.0f, 0.01f);
    c->Invoke(&Counter::Once, 0.0f);
    // Without an argument it drops every pending call of the component, so calls stays at the 1
    // reached earlier.
    c->CancelInvoke();
    Frame();
    EXPECT_EQ(c->calls, 1);
    EXPECT_EQ(c->ticks, 0);
}

TEST_F(Lifecycle, InvokeOfDestroyedOwnerNeverRuns) {
    Counter* c = scene.CreateObject("C")->AddComponent<Counter>();
    c->Invoke(&Counter::Tick, 0.1f);
    // The object goes at the end of the first frame, at 0.05 s, before the call is due at 0.1 s.
    // From then on c must not be used, so the checks read gLog instead of c->ticks.
    scene.Destroy(&c->sceneObject());
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_FALSE(Logged("Tick@3"));
    EXPECT_TRUE(
        std::none_of(gLog.begin(), gLog.end(), [](const std::string& s) { return s.starts_with("Tick"); }));
}

TEST_F(Lifecycle, RoutineRunsFirstStepAtOnceAndResumesInTheRightFrame) {
    Sequencer* s = scene.CreateObject("S")->AddComponent<Sequencer>();
    Frame(0.04f);  // frame 1, t = 0.04
    gLog.clear();
    // Started at t = 0.04, so the 0.1 s wait ends at 0.14, between frames 3 and 4.
    s->StartRoutine(s->Steps());
    EXPECT_EQ(s->step, 1) << "first step runs inside StartRoutine";
    Frame(0.04f);  // frame 2, 0.08 < 0.14
    EXPECT_EQ(s->step, 1);
    Frame(0.04f);  // frame 3, 0.12 < 0.14
    EXPECT_EQ(s->step, 1);
    Frame(0.04f);  // frame 4, 0.16 >= 0.14
    EXPECT_EQ(s->step, 2);
    EXPECT_LT(IndexOf("Seq.Update@4"), IndexOf("step2@4")) << "sequences resume after Update";
    Frame(0.04f);
    // NextFrame was reached in frame 4, so the routine goes on in frame 5.
    EXPECT_EQ(s->step, 3);
}

TEST_F(Lifecycle, RoutineResumesAtMostOnceAFrame) {
    Sequencer* s = scene.CreateObject("S")->AddComponent<Sequencer>();
    s->StartRoutine(s->Steps());
    Frame(5.0f);  // both the 0.1 s wait and the next-frame wait are long past
    // The next-frame wait begins only when step 2 reaches it, so however long this frame is, step
    // 3 has to come in a later one.
    EXPECT_EQ(s->step, 2);
    // A very short frame is enough, because NextFrame counts frames and not time.
    Frame(0.01f);
    EXPECT_EQ(s->step, 3);
}

TEST_F(Lifecycle, RoutineOfDestroyedComponentNeverResumes) {
    Sequencer* s = scene.CreateObject("S")->AddComponent<Sequencer>();
    bool localsDestroyed = false;
    // The check below comes after the component is gone, so the flag has to live in the test.
    s->guardFlag = &localsDestroyed;
    s->StartRoutine(s->Steps());
    scene.Destroy(&s->sceneObject());
    Frame(0.01f);  // the destroy lands at the end of this frame, before the wait is over
    EXPECT_TRUE(localsDestroyed) << "the coroutine frame goes with its component";
    // These frames add up to 2 s, far beyond the 0.1 s wait, so a routine that had survived would
    // have logged step2.
    for (int i = 0; i < 10; ++i)
        Frame(0.2f);
    EXPECT_FALSE(
        std::any_of(gLog.begin(), gLog.end(), [](const std::string& l) { return l.starts_with("step2"); }));
    EXPECT_EQ(scene.routines().size(), 0u);
}

TEST_F(Lifecycle, SwitchingObjectOffStopsItsRoutines) {
    Sequencer* s = scene.CreateObject("S")->AddComponent<Sequencer>();
    s->StartRoutine(s->Steps());
    s->sceneObject().SetActive(false);
    // The routine is freed inside SetActive, not at the end of the frame. The component itself
    // lives on, so its own flag can be read.
    EXPECT_TRUE(s->localDestroyed);
    s->sceneObject().SetActive(true);
    Frame(0.5f);
    // Switching the object on again does not bring the routine back, although 0.5 s is well past
    // its wait.
    EXPECT_EQ(s->step, 1);
}

TEST_F(Lifecycle, RoutineStoppingItselfIsSafe) {
    struct SelfStopper : Component {
        int after = 0;
        Routine Run() {
            co_await NextFrame();
            // Called while this very coroutine is running. Its frame must stay alive until the
            // next co_await suspends it, since freeing it here would pull it from under the
            // running code. After that it is never resumed, so after stays 0.
            StopAllRoutines();
            co_await NextFrame();
            ++after;
        }
    };
    SelfStopper* s = scene.CreateObject("S")->AddComponent<SelfStopper>();
    s->StartRoutine(s->Run());
    for (int i = 0; i < 4; ++i)
        Frame();
    EXPECT_EQ(s->after, 0);
    // The stopped routine must also leave the scene's list, not just stay asleep in it.
    EXPECT_EQ(scene.routines().size(), 0u);
}

TEST_F(Lifecycle, FindByPathAndTag) {
    SceneObject* shop = scene.CreateObject("Shop");
    SceneObject* bed = scene.CreateObject("Bed1", &shop->transform());
    SceneObject* spot = scene.CreateObject("catpos", &bed->transform());
    bed->tag = "Bed";
    EXPECT_EQ(scene.Find("Shop/Bed1/catpos"), spot);
    // Shop exists but has no child of that name; a path that matches only in part finds nothing.
    EXPECT_EQ(scene.Find("Shop/Bed2"), nullptr);
    EXPECT_EQ(scene.FindWithTag("Bed"), bed);
    // This also makes catpos inactive through its parent, which the path search below must look
    // past.
    bed->SetActive(false);
    EXPECT_EQ(scene.FindWithTag("Bed"), nullptr) << "tag search sees active objects only";
    EXPECT_EQ(scene.Find("Shop/Bed1/catpos"), spot) << "path search sees inactive ones";
}

}  // namespace
}  // namespace cattery
