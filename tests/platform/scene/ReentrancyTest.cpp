// Every way game code is called back may stop, destroy or switch off its caller or what it came from.
// One row per callback kind and what it does to whom; each row checks what ran and what did not, and the
// asan preset checks that nothing is touched after it is freed.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/Registration.h"
#include "app/Script.h"
#include "app/ScriptedInput.h"
#include "core/HrPanel.h"
#include "core/SaveManager.h"
#include "core/StaffKit.h"
#include "customers/CustomerKit.h"
#include "platform/app/World.h"
#include "platform/core/CurrentWorld.h"
#include "platform/core/Log.h"
#include "platform/input/KeyShortcut.h"
#include "platform/nav/Seeker.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneEvents.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/Template.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasPointer.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "player/Money.h"
#include "settings/OptionManager.h"
#include "settings/SoundCue.h"
#include "support/TestWorld.h"

namespace cattery {
namespace {

struct Probe;
struct Stage;

// Probes, hooks and routine steps reach the running row through this pointer, because the scene
// creates them and passes them no reference to the Stage. The Stage constructor sets it, so one
// Stage exists at a time: a second one would take over the entries of the first.
Stage* gStage = nullptr;

// What the probes of the object with this name do. Looked up by name, so a template's copies behave as
// their prototype.
struct Hooks {
    // Empty functions are the normal case: a probe calls a hook only if it is set, so a row fills
    // in just the callbacks it is about.
    std::function<void(Probe&)> awake, enable, start, update, disable, destroy, ping, pong;
    std::function<void(Probe&, int32_t)> slot;
    std::function<void(Probe&, char, Collider&)> trigger;
    // Off by default, so a row lists lifecycle entries only for the names whose order of creation
    // and removal it is about.
    bool lifecycle = false;  // log Awake, OnEnable, Start, OnDisable and OnDestroy
    bool updates = false;    // log Update
};

struct Stage {
    // Declared before the scene: routines destroyed with the scene still log.
    std::vector<std::string> log;
    std::map<std::string, Hooks> hooks;
    // Handles a row stores so that a running step can find them. StartRoutine runs the first step
    // before it returns, so a step cannot capture its own handle; it looks it up here in a later
    // step instead.
    std::map<std::string, RoutineHandle> routines;
    Scene scene;
    Template copy;  // "Copy": one probe

    Stage();
    ~Stage() { gStage = nullptr; }
    Probe* Make(const std::string& name);
};

// Entries carry the frame they were made in.
void Log(const std::string& s) {
    // An entry made while a row is being built ends in "@0", since no frame has run yet; during
    // the first RunFrame the same text would end in "@1". The suffix lets one flat list check both
    // the order of the calls and the frame they fell in.
    gStage->log.push_back(s + "@" + std::to_string(Time::frameCount()));
}

struct Probe : Component {
    // The lifecycle overrides differ only in the word they log and the hook they select, so each
    // passes a pointer to the matching Hooks member and shares one path through Lifecycle and Run.
    void Awake() override { Lifecycle("Awake", &Hooks::awake); }
    void OnEnable() override { Lifecycle("OnEnable", &Hooks::enable); }
    void Start() override { Lifecycle("Start", &Hooks::start); }
    void OnDisable() override { Lifecycle("OnDisable", &Hooks::disable); }
    void OnDestroy() override { Lifecycle("OnDestroy", &Hooks::destroy); }
    void Update() override {
        // Update has a flag of its own: tied to the lifecycle flag, it would add an entry per
        // frame to rows that only care about creation and removal.
        if (Own().updates) Log(name() + ".Update");
        Run(&Hooks::update);
    }
    // Ping and Pong are the two bindable calls that rows hand to button events, scene event
    // listeners and delayed calls. They log without a flag, so a call that should have been
    // skipped shows up as an extra entry. There are two so that a row can tell which of two
    // bindings ran.
    void Ping() {
        Log(name() + ".Ping");
        Run(&Hooks::ping);
    }
    void Pong() {
        Log(name() + ".Pong");
        Run(&Hooks::pong);
    }
    // The variant with a bound argument: the index is logged, which checks that the value stored
    // with the listener arrives unchanged. The hook is copied before it runs, as in Run.
    void Slot(int32_t i) {
        Log(name() + ".Slot(" + std::to_string(i) + ")");
        if (auto f = Own().slot) f(*this, i);
    }
    void OnTriggerEnter(Collider& other) override { Trigger('E', other); }
    void OnTriggerStay(Collider& other) override { Trigger('S', other); }
    void OnTriggerExit(Collider& other) override { Trigger('X', other); }

    // Looks the hooks up at the moment of the call, by the object's present name, so renaming an
    // object moves its probes to another entry. A name without an entry gets an empty one, which
    // means a probe that logs no lifecycle and does nothing. Probes on one object, and objects of
    // one name, share an entry.
    Hooks& Own() const { return gStage->hooks[name()]; }
    // Logs before running the hook, so whatever the hook sets off stands after its cause: an Awake
    // that starts a routine gives "Copy.Awake" first and "copy.step1" next.
    void Lifecycle(const char* what, std::function<void(Probe&)> Hooks::*hook) {
        if (Own().lifecycle) Log(name() + "." + what);
        Run(hook);
    }
    void Run(std::function<void(Probe&)> Hooks::*hook) {
        // A copy: the hook may replace hooks while it runs.
        if (auto f = Own().*hook) f(*this);
    }
    // The letters E, S and X stand for enter, stay and exit, and hooks compare against them. The
    // entry reads receiver first, so "Zone.Enter(Ball)" is the message the zone gets about the
    // ball; the ball's half of the same meeting is "Ball.Enter(Zone)".
    void Trigger(char m, Collider& other) {
        static const std::map<char, std::string> kNames{{'E', "Enter"}, {'S', "Stay"}, {'X', "Exit"}};
        Log(name() + "." + kNames.at(m) + "(" + other.name() + ")");
        if (auto f = Own().trigger) f(*this, m, other);
    }
    // Declares no fields, so a scene file can set nothing on a probe. The broken file in
    // RoutineLoadsASceneAndABrokenOne counts on this: its key "nope" has to be refused.
    static void Describe(TypeInfo<Probe>&) {}
};

// Sets the pointer first, since probe callbacks read it and the last lines create a probe. The
// static flag registers the type with the first Stage of the process and skips it for later ones,
// as each row builds its own Stage.
Stage::Stage() {
    gStage = this;
    static bool registered = false;
    if (!registered) {
        TypeRegistry::Register<Probe>("ReentryProbe");
        registered = true;
    }
    copy.root = copy.holder().CreateObject("Copy");
    copy.root->AddComponent<Probe>();
}

// The object has its name before the probe is added, so Awake and OnEnable, which run inside this
// call, already find their hooks. That makes the order in a row matter: with lifecycle switched on
// before Make, "A.Awake@0" and "A.OnEnable@0" are logged; switched on after it, the log begins
// with "A.Start@1".
Probe* Stage::Make(const std::string& name) {
    return scene.CreateObject(name)->AddComponent<Probe>();
}

Probe* ProbeOf(SceneObject* o) {
    return o->GetComponent<Probe>();
}

// Logs "<id>.stepK" as step K begins and "<id>.stepK end" as it suspends, one frame apart, and runs
// `each(K)` in between. Its locals log "<id>.gone" (and run `atGone`) when the frame is destroyed.
struct Gone {
    // Held by the coroutine frame as a local, so its destructor marks the moment the frame is
    // freed, whether the routine ran to its end or was stopped while it waited.
    std::string id;
    std::function<void()> atGone;
    ~Gone() {
        Log(id + ".gone");
        if (atGone) atGone();
    }
};

// The parameters are taken by value because a coroutine frame outlives the call that made it:
// references to the caller's strings or lambdas would dangle after the first wait. With two steps
// begun in frame 1, step1 logs @1, step2 @2 and done @3.
Routine Steps(std::string id, int steps, std::function<void(int)> each = nullptr,
              std::function<void()> atGone = nullptr) {
    // Braces build the local in place, so its destructor logs one "gone"; a temporary copied in
    // would log a second. The id is copied and not moved, because the loop below goes on using it.
    Gone gone{id, std::move(atGone)};
    for (int k = 1; k <= steps; ++k) {
        Log(id + ".step" + std::to_string(k));
        // Runs between the two entries of its step. When it stops this very routine, the " end"
        // entry still follows, which shows that the step was allowed to run on to its wait before
        // the frame was freed.
        if (each) each(k);
        Log(id + ".step" + std::to_string(k) + " end");
        co_await NextFrame();
    }
    // Reached only when the steps have all run. A log with "gone" but no "done" is therefore a
    // routine that was stopped.
    Log(id + ".done");
}

// Tweens: linear local moves, logged as whole numbers.
TweenHandle MoveX(Probe* p, float to, float seconds, const char* id) {
    // The callback holds a bare pointer to the transform, which relies on the tween ending with
    // its target. With frames of 0.02 s, a move to 10 in 0.1 s logs 2, 4, 6, 8, 10 in frames 1 to
    // 5, and one in 0.04 s logs 5 and 10. Rounding keeps float error out of the expected text.
    Transform* t = &p->transform();
    return tween::LocalMoveX(*t, to, seconds).SetEase(Ease::Linear).OnUpdate([t, id] {
        Log(std::string(id) + ".x=" + std::to_string(std::lround(t->localPosition().x)));
    });
}
TweenHandle MoveY(Probe* p, float to, float seconds, const char* id) {
    // The same along y, so a row can run two tweens on one object without both writing the same
    // coordinate.
    Transform* t = &p->transform();
    return tween::LocalMoveY(*t, to, seconds).SetEase(Ease::Linear).OnUpdate([t, id] {
        Log(std::string(id) + ".y=" + std::to_string(std::lround(t->localPosition().y)));
    });
}

// A 2 m trigger cube "Zone" and a kinematic ball "Ball" of radius 0.5 inside it: they meet in the first
// step. `Leave(w)` moves the ball out for the next step.
void ZoneAndBall(Stage& w) {
    // Neither object is moved, so both stand at the origin. The zone is made first, and in the
    // expected logs its half of a meeting comes before the ball's.
    SceneObject* zone = &w.Make("Zone")->sceneObject();
    auto* box = zone->AddComponent<BoxCollider>();
    box->size = glm::vec3(2.0f);
    box->isTrigger = true;
    SceneObject* ball = &w.Make("Ball")->sceneObject();
    auto* rb = ball->AddComponent<RigidBody>();
    // Without gravity and kinematic, the ball stays where it is put, so contacts begin and end
    // only when a row moves, hides or destroys something.
    rb->useGravity = false;
    rb->isKinematic = true;
    ball->AddComponent<SphereCollider>()->radius = 0.5f;
}
void Leave(Stage& w) {
    // The cube reaches 1 m from the origin and the ball has a radius of 0.5, so at x = 5 the ball
    // spans 4.5 to 5.5 and is well clear. Rows call this before frame 2, after the meeting in
    // frame 1, so the exit is logged at @2.
    if (SceneObject* ball = w.scene.Find("Ball")) ball->GetComponent<RigidBody>()->MovePosition({5, 0, 0});
}

// A canvas "UI" with a button "Btn" over all of it; a click runs A.Ping, then B.Pong.
Button* ButtonForAAndB(Stage& w) {
    Probe* a = w.Make("A");
    Probe* b = w.Make("B");
    SceneObject* ui = w.scene.CreateObject("UI");
    ui->AddComponent<Canvas>()->size = {720, 1280};
    ui->AddComponent<RectTransform>();
    SceneObject* btn = w.scene.CreateObject("Btn", &ui->transform());
    auto* rt = btn->AddComponent<RectTransform>();
    // Anchors at the two corners with no size of its own stretch the button over the canvas, so a
    // tap in the middle of the window hits it.
    rt->anchorMin = glm::vec2(0.0f);
    rt->anchorMax = glm::vec2(1.0f);
    rt->sizeDelta = glm::vec2(0.0f);
    btn->AddComponent<Image>();
    auto* button = btn->AddComponent<Button>();
    // The order of these two calls is the order they run in. A's hook does the damage, and whether
    // "B.Pong" follows shows what became of the rest of the click.
    button->onClick.AddListener(a, &Probe::Ping, "Ping");
    button->onClick.AddListener(b, &Probe::Pong, "Pong");
    return button;
}
// A tap in the middle of the window, through the pointer as the input router sends it.
void Tap(Stage& w) {
    // The window is half the canvas in both directions, 360 by 640 against 720 by 1280, so the
    // shapes match. The press lands at (180, 320).
    constexpr glm::vec2 kWindow{360, 640};
    // A new pointer for each tap, so no pressed button is remembered from one tap to the next.
    CanvasPointer pointer(w.scene);
    const bool taken = pointer.Press(1, kWindow * 0.5f, kWindow);
    // Logged between press and release because the click happens on release: "tap taken" stands
    // before the "A.Ping" it leads to. The release is sent even when nothing took the press.
    Log(taken ? "tap taken" : "tap not taken");
    pointer.Release(1, kWindow * 0.5f, kWindow);
}
Button* ButtonOf(Stage& w) {
    SceneObject* o = w.scene.Find("UI/Btn");
    // Null once the button or its canvas has been swept away. Until the end of the frame in which
    // it is destroyed, the object is still found.
    return o ? o->GetComponent<Button>() : nullptr;
}

// Scripted taps on "UI/Btn", twice at time 0, through the pointer as a script delivers them: one a
// frame, each let go before the next frame's events.
struct ScriptedTaps {
    std::optional<ScriptedInput> input;
    std::optional<ScriptPlayer> script;
};
// Kept outside the Stage because the input and the script have to last from one frame's delivery
// to the next. They are tied to the row's scene, so the row that fills them also empties them in
// its check, before that scene goes.
ScriptedTaps gTaps;
void ScriptTwoTaps(Stage& w) {
    // The same window size as in Tap. Both script lines are due at time 0, so the player's own
    // pacing, and not the clock, puts them in different frames.
    gTaps.input.emplace(w.scene, glm::vec2(360, 640));
    gTaps.script.emplace(
        ParseScript("{\"at\": 0, \"tap\": \"UI/Btn\"}\n{\"at\": 0, \"tap\": \"UI/Btn\"}\n", "t.jsonl"),
        "t.jsonl");
}
void DeliverTaps() {
    try {
        // A script that can no longer find its target ends with an exception. Turning it into an
        // entry lets a row compare the message, and the frame it came in, like any other event.
        gTaps.script->Deliver(Time::frameTime(), *gTaps.input);
    } catch (const ScriptError& e) {
        Log(std::string("stopped: ") + e.what());
    }
}

const char* const kOneProbe =
    R"({ "objects": [ { "name": "Loaded", "components": [ { "type": "ReentryProbe" } ] } ] })";

// One case of the suite. The rows use designated initialisers, which C++ requires in the order of
// these members; a row without `before` or `check` gets an empty function, which the test body
// skips.
struct Row {
    const char* name;
    // Each frame advances 0.02 s, so 5 frames are 0.1 s and 750 are 15 s. Rows that expect nothing
    // more to happen run on past the last entry to prove it.
    int frames;
    std::function<void(Stage&)> build;
    // Runs before RunFrame, when the frame counter still shows the previous frame: what is done
    // here for frame 1 logs @0, and for frame 2 @1. Objects destroyed during frame 1 are already
    // gone when the call for frame 2 comes.
    std::function<void(Stage&, int)> before = nullptr;  // before each frame, numbered from 1
    // Compared as a whole, so a missing call, an extra one or two in the wrong order fail the row.
    std::vector<std::string> expected;                  // the whole log, in order
    // For what the log cannot show: objects left over, pending calls, values stored. It runs after
    // the last frame, while the scene is still there.
    std::function<void(Stage&)> check = nullptr;
};

// GoogleTest finds this by argument lookup, which is why it sits in the same namespace as Row.
// Without it a failing case would be printed as raw bytes instead of by name.
void PrintTo(const Row& r, std::ostream* os) {
    *os << r.name;
}

// A customer in a small shop (tests/customers/CustomerKit.h), its object renamed "C" and carrying a probe
// that logs its lifecycle; its heart effect "Efx" carries one too. With a bed, the customer has claimed
// its only pet and stands at its spot, ready to buy.
struct ShopRow {
    test::Shop shop;
    CustumerAI* customer = nullptr;
    // Null unless the row was built with a bed.
    Bed* bed = nullptr;
};

CustomerManager& SpawnerOf(Stage& w) {
    // Only for rows built with CustomerAt: the shop has to be in the scene, as the lookups are not
    // checked.
    return *w.scene.Find("CustomerManager")->GetComponent<CustomerManager>();
}

ShopRow CustomerAt(Stage& w, bool withBed) {
    static bool registered = false;
    if (!registered) {
        RegisterAllTypes();
        registered = true;
    }
    test::RegisterCustomerTemplates(1);
    ShopRow r;
    r.shop = test::MakeShop(w.scene);
    r.customer = r.shop.Spawn();
    // Cancels the customer's pending delayed calls, which leaves its state in the hands of the
    // row.
    r.customer->CancelInvoke();  // no search: the row says where it stands
    r.customer->sceneObject().name = "C";
    // Added after the renaming, so this probe answers to the hooks under "C".
    r.customer->sceneObject().AddComponent<Probe>();
    r.customer->loveEfx->name = "Efx";
    r.customer->loveEfx->AddComponent<Probe>();
    // Switched on after the probes were added, so the customer's Awake and OnEnable stay out of
    // the log and its first entry is "C.Start@1". The heart logs "Efx.Awake" only in the row that
    // shows it, since an object that is off has not been awakened.
    w.hooks["C"].lifecycle = true;
    w.hooks["Efx"].lifecycle = true;
    if (withBed) {
        r.bed = r.shop.AddBed({0, 0, -11}, 1);
        // Sets by hand what the cancelled search would have found. The count goes down by one with
        // it, because a customer that has a pet has claimed it, and the bed must not offer the
        // same pet again.
        r.customer->bed = r.bed;
        r.customer->lookpos = r.bed->centerlook;
        r.customer->havepet = true;
        r.customer->havetarget = true;
        --r.bed->cauPetCount;
    }
    return r;
}

// A listener object `objName` hearing `event`, calling `target`'s Ping (or Pong) after `delay`.
SceneEventListener* Listen(Stage& w, const char* objName, const char* event, Probe* target, bool pong = false,
                           float delay = 0.0f) {
    // `pong` picks the call, so two listeners on the same probe leave different entries and a row
    // can see which of them was reached. `delay` is in seconds: 0.02 is answered in the next
    // frame, 0.06 in the third.
    SceneObject* o = w.scene.CreateObject(objName);
    o->SetActive(false);  // named before it goes live: an unnamed listener hears nothing
    auto* l = o->AddComponent<SceneEventListener>();
    l->event = event;
    l->delay = delay;
    if (pong)
        l->onRaised.AddListener(target, &Probe::Pong, "Pong");
    else
        l->onRaised.AddListener(target, &Probe::Ping, "Ping");
    o->SetActive(true);
    return l;
}
void Raise(Stage& w, const char* event) {
    // Logged ahead of the raise, since undelayed listeners run inside it and their entries have to
    // follow.
    Log(std::string("raise ") + event);
    SceneEvents::Raise(w.scene, event);
}

// The options panel: a canvas "UI" with the panel "UI/Panel" hidden at the right, and "Options" driving
// it; its slide logs the panel's x, rounded.
OptionManager* OptionsAndPanel(Stage& w) {
    SceneObject* ui = w.scene.CreateObject("UI");
    ui->AddComponent<Canvas>()->size = {720, 1280};
    ui->AddComponent<RectTransform>();
    SceneObject* panel = w.scene.CreateObject("Panel", &ui->transform());
    auto* rt = panel->AddComponent<RectTransform>();
    // Anchors and pivot all at the same corner make the position an offset from the canvas's edge:
    // x = 200 is out to the right and x = 0 is flush with the edge, which is what an open panel
    // logs.
    rt->anchorMin = rt->anchorMax = rt->pivot = glm::vec2(1.0f);
    rt->anchoredPosition = {200.0f, 0.0f};
    SceneObject* o = w.scene.CreateObject("Options");
    // Off while the panel is being assigned, so the manager's first callbacks find it set.
    o->SetActive(false);
    auto* om = o->AddComponent<OptionManager>();
    om->popDownPanel = panel;
    o->SetActive(true);
    return om;
}
void LogPanelX(Stage& w) {
    // Looks the panel up afresh instead of holding a pointer, because one row destroys it in the
    // middle of its slide.
    if (SceneObject* p = w.scene.Find("UI/Panel"))
        Log("panel.x=" + std::to_string(std::lround(p->GetComponent<RectTransform>()->anchoredPosition.x)));
    else
        Log("panel gone");
}

// Staff: the economy's start-up routine, a helper's arrival and path answers, the room and bed it works
// with, and the staff panel's refusal event. The store is a memory store of the row's own.
std::unique_ptr<PrefsStore> gStaffStore;
void StaffStore() {
    // The global owns the store and the world gets a bare pointer to it, so the store has to stay
    // until the row is done. Each call puts an empty store in place, so no counts or money carry
    // over from an earlier row.
    gStaffStore = PrefsStore::OpenMemory();
    CurrentWorld().prefs.store = gStaffStore.get();
}
// The economy on its own object "Staff", with "helpernum" helpers to recreate from a template whose copies
// are named "H" and log their lifecycle.
SaveManager* StaffEconomy(Stage& w, int hired) {
    // The order matters here: the store must be in place before the preferences are written, and
    // they must be written before the object goes live, because the start-up routine takes the
    // number of helpers from them.
    StaffStore();
    RegisterAllTypes();
    PlayerPrefs::SetInt("Level", 1);
    PlayerPrefs::SetString("Money", "0");
    PlayerPrefs::SetInt("helpernum", hired);
    // Made without going live, so the component gets its spawn point and its helper template
    // first. GoLive at the end then starts it with everything set.
    SceneObject* o = w.scene.CreateObject("Staff", nullptr, false);
    auto* save = o->AddComponent<SaveManager>();
    save->heplerSpawn = w.scene.CreateObject("Spawn");
    save->helper = SceneLoader::LoadTemplateFromString(
        R"({"name": "H", "components": [{"type": "ReentryProbe"}, {"type": "HelperAI"}, {"type": "AvoidanceAgent"},
            {"type": "Seeker"}, {"type": "RVOController"}], "children": [{"name": "handpos"}]})",
        "H.json", "Staff/H");
    // Set before the economy goes live, unlike in HelperAt, because the helpers are made from the
    // template during the frames and their Awake and OnEnable belong to the log.
    w.hooks["H"].lifecycle = true;
    w.scene.GoLive({o});
    return save;
}
int HelpersIn(Stage& w) {
    int n = 0;
    // Looks at root objects only, which is where these helpers stand. One marked for destruction
    // is left out although it is still in the list; one whose Awake is running already counts,
    // which a row below uses to recognise the second helper.
    for (SceneObject* o : w.scene.roots())
        n += o->GetComponent<HelperAI>() && !o->destroying() ? 1 : 0;
    return n;
}
// A helper "H" (logging its lifecycle) in a small shop with a room of `babies` at (-3, 0, 0) and a bed at
// (3, 0, 3).
struct StaffRow {
    test::StaffShop kit;
    PetRoom* room = nullptr;
    Bed* bed = nullptr;
    HelperAI* helper = nullptr;
};
// The three places lie apart, so the helper has to walk to the room and then to the bed. The
// second argument of Hire is its number, 0, and the pets it carries are stored under "staffpets0".
StaffRow HelperAt(Stage& w, int babies) {
    StaffStore();
    StaffRow r;
    r.kit = test::MakeStaffShop(w.scene);
    r.room = r.kit.Room({-3, 0, 0}, babies);
    r.bed = r.kit.MakeBed({3, 0, 3});
    r.helper = r.kit.Hire({0, 0, -3}, 0);
    r.helper->sceneObject().name = "H";
    r.helper->sceneObject().AddComponent<Probe>();
    // Too late for the helper's Awake and OnEnable, so rows built this way begin with "H.Start@1".
    w.hooks["H"].lifecycle = true;
    return r;
}
int StoredPets(const std::string& key) {
    const std::string s = PlayerPrefs::GetString(key);
    // The value is a list separated by commas, so the number of pets is one more than the number
    // of commas: two commas are three pets. The empty string needs its own case, or it would count
    // as one.
    return s.empty() ? 0 : static_cast<int>(std::count(s.begin(), s.end(), ',')) + 1;
}

const std::vector<Row>& Rows() {
    // Built on first use and kept for the process. The lambdas receive their Stage when the row
    // runs, and the hooks they install live inside that Stage, so capturing it by reference holds
    // for as long as a hook can be called.
    static const std::vector<Row> rows = {
        // Interface events: a button's bound calls, reached by a tap through the pointer.
        {.name = "ClickDestroysItsButtonsObject",
         .frames = 2,
         .build =
             [](Stage& w) {
                 ButtonForAAndB(w);
                 w.hooks["A"].ping = [&w](Probe&) { w.scene.Destroy(w.scene.Find("UI/Btn")); };
             },
         .before = [](Stage& w, int) { Tap(w); },
         // The button answers until the end of the frame, so the second call still runs.
         .expected = {"tap taken@0", "A.Ping@0", "B.Pong@0", "tap not taken@1"},
         .check = [](Stage& w) { EXPECT_EQ(ButtonOf(w), nullptr); }},
        {.name = "ClickClearsItsOwnCalls",
         .frames = 2,
         .build =
             [](Stage& w) {
                 ButtonForAAndB(w);
                 // Empties the list from inside its first call. B's call, not yet made, is dropped
                 // with the rest; the second tap is still taken by the button but has nothing left
                 // to run.
                 w.hooks["A"].ping = [&w](Probe&) { ButtonOf(w)->onClick.calls.clear(); };
             },
         .before = [](Stage& w, int) { Tap(w); },
         .expected = {"tap taken@0", "A.Ping@0", "tap taken@1"}},
        {.name = "ClickAddsACallThatRunsFromTheNextClick",
         .frames = 2,
         .build =
             [](Stage& w) {
                 ButtonForAAndB(w);
                 w.hooks["B"].pong = [&w](Probe& b) {
                     // Grows the list while it is being run: its storage moves.
                     for (int i = 0; i < 8; ++i)
                         ButtonOf(w)->onClick.AddListener(&b, &Probe::Ping, "Ping");
                     // Removes the hook while it is running, so the second click does not add
                     // eight more. The closure stays alive because Run calls a copy. The first
                     // click logs none of the new calls and the second logs all eight after the
                     // two old ones.
                     w.hooks["B"].pong = nullptr;
                 };
             },
         .before = [](Stage& w, int) { Tap(w); },
         .expected = {"tap taken@0", "A.Ping@0", "B.Pong@0", "tap taken@1", "A.Ping@1", "B.Pong@1",
                      "B.Ping@1", "B.Ping@1", "B.Ping@1", "B.Ping@1", "B.Ping@1", "B.Ping@1", "B.Ping@1",
                      "B.Ping@1"}},
        {.name = "ClickDestroysTheNextCallsTarget",
         .frames = 2,
         .build =
             [](Stage& w) {
                 ButtonForAAndB(w);
                 // Contrast with clearing the list: here the call stays listed and its target is
                 // only marked, so B still answers in this click.
                 w.hooks["A"].ping = [&w](Probe&) { w.scene.Destroy(w.scene.Find("B")); };
             },
         .before = [](Stage& w, int) { Tap(w); },
         // B answers until the end of the frame; afterwards its call is skipped.
         .expected = {"tap taken@0", "A.Ping@0", "B.Pong@0", "tap taken@1", "A.Ping@1"}},
        {.name = "ClickSwitchesItsCanvasOff",
         .frames = 2,
         .build =
             [](Stage& w) {
                 ButtonForAAndB(w);
                 w.hooks["A"].ping = [&w](Probe&) { w.scene.Find("UI")->SetActive(false); };
             },
         .before = [](Stage& w, int) { Tap(w); },
         // The click had begun: its calls all run. A hidden button takes no press.
         .expected = {"tap taken@0", "A.Ping@0", "B.Pong@0", "tap not taken@1"}},
        {.name = "ScriptedTapsClickDestroysTheCanvas",
         .frames = 2,
         .build =
             [](Stage& w) {
                 ButtonForAAndB(w);
                 ScriptTwoTaps(w);
                 w.hooks["A"].ping = [&w](Probe&) { w.scene.Destroy(w.scene.Find("UI")); };
             },
         .before = [](Stage&, int) { DeliverTaps(); },
         // The first tap's release clicks; the second finds its button on the way out.
         .expected = {"A.Ping@1", "B.Pong@1",
                      "stopped: t.jsonl:2: tap \"UI/Btn\": no such object (it is being destroyed)@1"},
         .check =
             [](Stage& w) {
                 EXPECT_EQ(ButtonOf(w), nullptr);
                 // The script and the input go before the scene they were made for.
                 gTaps.script.reset();
                 gTaps.input.reset();
             }},
        // A slot's close button: its first call passes the slot index and destroys or hides the button.
        {.name = "ClickWithAnIntDestroysItsButton",
         .frames = 2,
         .build =
             [](Stage& w) {
                 Button* button = ButtonForAAndB(w);
                 // AddListener appends, but the close button's call has to come first. It is
                 // therefore built in a scratch event and copied to the front of the button's
                 // list, ahead of Ping and Pong.
                 Event slot;
                 slot.AddListener(ProbeOf(w.scene.Find("A")), &Probe::Slot, 1, "Slot");
                 button->onClick.calls.insert(button->onClick.calls.begin(), slot.calls.front());
                 w.hooks["A"].slot = [&w](Probe&, int32_t) { w.scene.Destroy(w.scene.Find("UI/Btn")); };
             },
         .before = [](Stage& w, int) { Tap(w); },
         .expected = {"tap taken@0", "A.Slot(1)@0", "A.Ping@0", "B.Pong@0", "tap not taken@1"},
         .check = [](Stage& w) { EXPECT_EQ(ButtonOf(w), nullptr); }},
        {.name = "ClickWithAnIntHidesItsButton",
         .frames = 2,
         .build =
             [](Stage& w) {
                 Button* button = ButtonForAAndB(w);
                 Event slot;
                 // Index 0 this time, so the log also shows that a bound zero is passed on as a
                 // real argument.
                 slot.AddListener(ProbeOf(w.scene.Find("A")), &Probe::Slot, 0, "Slot");
                 button->onClick.calls.insert(button->onClick.calls.begin(), slot.calls.front());
                 w.hooks["A"].slot = [&w](Probe&, int32_t) { w.scene.Find("UI/Btn")->SetActive(false); };
             },
         .before = [](Stage& w, int) { Tap(w); },
         .expected = {"tap taken@0", "A.Slot(0)@0", "A.Ping@0", "B.Pong@0", "tap not taken@1"}},
        // Timed sequences.
        {.name = "RoutineStopsItselfInALaterStep",
         .frames = 4,
         .build =
             [](Stage& w) {
                 Probe* a = w.Make("A");
                 // The step looks the handle up when it runs. In step 1 it is not yet stored,
                 // since StartRoutine has not returned; by step 2 it is.
                 w.routines["r"] = a->StartRoutine(Steps("r", 3, [a](int k) {
                     if (k == 2) a->StopRoutine(gStage->routines["r"]);
                 }));
             },
         .expected = {"r.step1@0", "r.step1 end@0", "r.step2@1", "r.step2 end@1", "r.gone@1"}},
        {.name = "RoutineStopsItselfInItsFirstStep",
         .frames = 2,
         .build =
             [](Stage& w) {
                 Probe* a = w.Make("A");
                 // Stops by component, because in the first step there is no handle yet. The
                 // routine is over before StartRoutine returns, and what comes back tests false.
                 w.routines["r"] = a->StartRoutine(Steps("r", 3, [a](int) { a->StopAllRoutines(); }));
             },
         .expected = {"r.step1@0", "r.step1 end@0", "r.gone@0"},
         .check =
             [](Stage& w) { EXPECT_FALSE(w.routines["r"]) << "a routine that ended at once has no handle"; }},
        {.name = "InnerRoutineStopsTheOuterInItsFirstStep",
         .frames = 4,
         .build =
             [](Stage& w) {
                 // Two components, so that stopping A's routine leaves B's alone. The inner
                 // routine's first step runs inside the outer's second, which makes the stop
                 // arrive while the outer is still on the call stack; freeing its frame there
                 // would pull it away from under the running code.
                 Probe* a = w.Make("A");
                 Probe* b = w.Make("B");
                 w.routines["outer"] = a->StartRoutine(Steps("outer", 3, [a, b](int k) {
                     if (k != 2) return;
                     b->StartRoutine(Steps("inner", 2, [a](int k2) {
                         if (k2 == 1) a->StopRoutine(gStage->routines["outer"]);
                     }));
                 }));
             },
         // The outer step runs on to its wait: only then does its frame go.
         .expected = {"outer.step1@0", "outer.step1 end@0", "outer.step2@1", "inner.step1@1",
                      "inner.step1 end@1", "outer.step2 end@1", "outer.gone@1", "inner.step2@2",
                      "inner.step2 end@2", "inner.done@3", "inner.gone@3"}},
        {.name = "InnerRoutineSwitchesTheOutersObjectOffInItsFirstStep",
         .frames = 3,
         .build =
             [](Stage& w) {
                 Probe* a = w.Make("A");
                 Probe* b = w.Make("B");
                 w.hooks["A"].lifecycle = true;
                 a->StartRoutine(Steps("outer", 3, [a, b](int k) {
                     if (k != 1) return;
                     // SetActive calls OnDisable at once, in the middle of both first steps. The
                     // outer routine belongs to the object switched off and goes when its step
                     // ends; the inner one belongs to B and finishes a frame later.
                     b->StartRoutine(Steps("inner", 1, [a](int) { a->sceneObject().SetActive(false); }));
                 }));
             },
         .expected = {"outer.step1@0", "inner.step1@0", "A.OnDisable@0", "inner.step1 end@0",
                      "outer.step1 end@0", "outer.gone@0", "inner.done@1", "inner.gone@1"}},
        {.name = "InnermostOfThreeStopsEveryRoutineOfItsComponent",
         .frames = 3,
         .build =
             [](Stage& w) {
                 Probe* a = w.Make("A");
                 a->StartRoutine(Steps("outer", 2, [a](int k) {
                     if (k != 2) return;
                     a->StartRoutine(Steps("middle", 2, [a](int) {
                         // Three steps of one component are nested when the stop comes. Each
                         // routine is freed as its own step returns, so the "gone" entries come
                         // from the inside out: inner, middle, outer.
                         a->StartRoutine(Steps("inner", 2, [a](int) { a->StopAllRoutines(); }));
                     }));
                 }));
             },
         .expected = {"outer.step1@0", "outer.step1 end@0", "outer.step2@1", "middle.step1@1",
                      "inner.step1@1", "inner.step1 end@1", "inner.gone@1", "middle.step1 end@1",
                      "middle.gone@1", "outer.step2 end@1", "outer.gone@1"}},
        {.name = "RoutineDestroysItsObject",
         .frames = 4,
         .build =
             [](Stage& w) {
                 Probe* a = w.Make("A");
                 w.hooks["A"].lifecycle = true;
                 a->StartRoutine(Steps("r", 3, [a](int k) {
                     // Destroy only marks the object, so step 2 runs to its end. At the end of the
                     // frame the order is OnDisable, then the routine's locals, then OnDestroy, so
                     // code in those locals can still use the component.
                     if (k == 2) a->scene().Destroy(&a->sceneObject());
                 }));
             },
         .expected = {"r.step1@0", "r.step1 end@0", "A.Start@1", "r.step2@1", "r.step2 end@1",
                      "A.OnDisable@1", "r.gone@1", "A.OnDestroy@1"}},
        {.name = "RoutineSwitchesItsObjectOff",
         .frames = 3,
         .build =
             [](Stage& w) {
                 Probe* a = w.Make("A");
                 a->StartRoutine(Steps("r", 3, [a](int k) {
                     // Switching off stops the object's routines without a Destroy: the running
                     // step ends, the frame is freed, and step 3 does not come.
                     if (k == 2) a->sceneObject().SetActive(false);
                 }));
             },
         .expected = {"r.step1@0", "r.step1 end@0", "r.step2@1", "r.step2 end@1", "r.gone@1"}},
        {.name = "RoutineStopsAnotherWaitingRoutine",
         .frames = 3,
         .build =
             [](Stage& w) {
                 Probe* a = w.Make("A");
                 Probe* b = w.Make("B");
                 a->StartRoutine(Steps("first", 2, [b](int k) {
                     // A waiting routine is not on the call stack, so it is freed inside the stop
                     // itself: "second.gone" comes before "first.step2 end". Compare a routine
                     // that stops itself, which is freed after its step has ended.
                     if (k == 2) b->StopAllRoutines();
                 }));
                 b->StartRoutine(Steps("second", 2));
             },
         .expected = {"first.step1@0", "first.step1 end@0", "second.step1@0", "second.step1 end@0",
                      "first.step2@1", "second.gone@1", "first.step2 end@1", "first.done@2", "first.gone@2"}},
        {.name = "StoppedRoutinesLocalsStartAnotherOnTheDyingComponent",
         .frames = 2,
         .build =
             [](Stage& w) {
                 Probe* a = w.Make("A");
                 w.hooks["A"].lifecycle = true;
                 // The local's destructor starts a routine on the component whose routines are
                 // just being stopped, so the list being emptied gains an entry on the way.
                 // Stopping has to go on until none is left, which the check on the routine count
                 // confirms.
                 a->StartRoutine(Steps("will", 3, nullptr, [a] { a->StartRoutine(Steps("heir", 3)); }));
                 w.hooks["A"].update = [](Probe& p) { p.scene().Destroy(&p.sceneObject()); };
             },
         // The heir's first step runs inside the stop; it is stopped with the rest.
         .expected = {"will.step1@0", "will.step1 end@0", "A.Start@1", "will.step2@1", "will.step2 end@1",
                      "A.OnDisable@1", "will.gone@1", "heir.step1@1", "heir.step1 end@1", "heir.gone@1",
                      "A.OnDestroy@1"},
         .check = [](Stage& w) { EXPECT_EQ(w.scene.routines().size(), 0u); }},
        {.name = "StoppedRoutinesLocalsAddComponentsToTheDyingObject",
         .frames = 2,
         .build =
             [](Stage& w) {
                 Probe* a = w.Make("A");
                 // A second probe that stays enabled, next to the one that is switched off below.
                 // The eight added by the dying routine then make the component list grow, and its
                 // storage move, while the object is being taken apart.
                 a->sceneObject().AddComponent<Probe>();
                 // Disabled, so its routine runs on until the object goes.
                 a->StartRoutine(Steps("will", 3, nullptr, [a] {
                     for (int i = 0; i < 8; ++i)
                         a->sceneObject().AddComponent<Probe>();
                 }));
                 a->SetEnabled(false);
                 w.hooks["B"].update = [a](Probe&) {
                     // Acts in frame 1 only: `a` is a bare pointer, and by frame 2 its object is
                     // gone.
                     if (Time::frameCount() == 1) a->scene().Destroy(&a->sceneObject());
                 };
                 w.Make("B");
             },
         .expected = {"will.step1@0", "will.step1 end@0", "will.step2@1", "will.step2 end@1", "will.gone@1"},
         .check = [](Stage& w) { EXPECT_EQ(w.scene.objectCount(), 1u); }},
        {.name = "StoppedRoutinesLocalsInstantiateAChildOfTheDyingObject",
         .frames = 2,
         .build =
             [](Stage& w) {
                 Probe* a = w.Make("A");
                 w.hooks["Copy"].lifecycle = true;
                 // Makes a child under an object that is already being destroyed. It goes through
                 // its whole life in frame 1, from Awake to OnDestroy, and the one object left at
                 // the end is B.
                 a->StartRoutine(Steps("will", 3, nullptr,
                                       [a] { a->scene().Instantiate(gStage->copy, &a->transform()); }));
                 a->SetEnabled(false);
                 w.hooks["B"].update = [a](Probe&) {
                     if (Time::frameCount() == 1) a->scene().Destroy(&a->sceneObject());
                 };
                 w.Make("B");
             },
         // The child goes with its parent, as a child made in OnDisable or OnDestroy does.
         .expected = {"will.step1@0", "will.step1 end@0", "will.step2@1", "will.step2 end@1", "will.gone@1",
                      "Copy.Awake@1", "Copy.OnEnable@1", "Copy.OnDisable@1", "Copy.OnDestroy@1"},
         .check = [](Stage& w) { EXPECT_EQ(w.scene.objectCount(), 1u); }},
        {.name = "RoutineInstantiatesATemplateWhoseAwakeStartsARoutine",
         .frames = 3,
         .build =
             [](Stage& w) {
                 Probe* a = w.Make("A");
                 w.hooks["Copy"].lifecycle = true;
                 // The copy's routine starts from Awake, inside a step of another routine, so it
                 // joins the list while that list is being run. Its second step waits for frame 2,
                 // where it runs after the older routine. Its Start comes in frame 2 as well, as
                 // the Starts of frame 1 were over.
                 w.hooks["Copy"].awake = [](Probe& p) { p.StartRoutine(Steps("copy", 2)); };
                 a->StartRoutine(Steps("r", 2, [a](int k) {
                     if (k == 2) a->scene().Instantiate(gStage->copy);
                 }));
             },
         .expected = {"r.step1@0", "r.step1 end@0", "r.step2@1", "Copy.Awake@1", "copy.step1@1",
                      "copy.step1 end@1", "Copy.OnEnable@1", "r.step2 end@1", "Copy.Start@2", "r.done@2",
                      "r.gone@2", "copy.step2@2", "copy.step2 end@2", "copy.done@3", "copy.gone@3"}},
        {.name = "RoutineLoadsASceneAndABrokenOne",
         .frames = 2,
         .build =
             [](Stage& w) {
                 Probe* a = w.Make("A");
                 w.hooks["Loaded"].lifecycle = true;
                 a->StartRoutine(Steps("r", 1, [a](int) {
                     // The good file is loaded first, so a leftover from the broken one would show
                     // as a third object: the check expects A and one "Loaded". The file names are
                     // only labels for error messages.
                     SceneLoader::LoadSceneFromString(a->scene(), kOneProbe, "loaded.json");
                     try {
                         SceneLoader::LoadSceneFromString(
                             a->scene(),
                             R"({ "objects": [ { "name": "Loaded", "components": [ { "type": "ReentryProbe" },
                                 { "type": "ReentryProbe", "nope": 1 } ] } ] })",
                             "broken.json");
                     } catch (const SceneLoadError&) {
                         Log("broken refused");
                     }
                 }));
             },
         // The broken file's objects never went live: no calls, nothing left behind.
         .expected = {"r.step1@0", "Loaded.Awake@0", "Loaded.OnEnable@0", "broken refused@0", "r.step1 end@0",
                      "Loaded.Start@1", "r.done@1", "r.gone@1"},
         .check = [](Stage& w) { EXPECT_EQ(w.scene.objectCount(), 2u); }},

        // Delayed calls.
        {.name = "RepeatingCallCancelsItself",
         .frames = 5,
         .build =
             [](Stage& w) {
                 w.hooks["A"].ping = [](Probe& p) {
                     // The interval is one frame, so without the cancel the call would log in each
                     // of the five frames. Cancelling from inside the call must also keep it from
                     // being put back for its next turn.
                     if (Time::frameCount() == 2) p.CancelInvoke(&Probe::Ping);
                 };
                 w.Make("A")->InvokeRepeating(&Probe::Ping, 0.02f, 0.02f);
             },
         .expected = {"A.Ping@1", "A.Ping@2"},
         .check = [](Stage& w) { EXPECT_FALSE(ProbeOf(w.scene.Find("A"))->IsInvoking()); }},
        {.name = "CallCancelsAnotherDueInTheSameFrame",
         .frames = 3,
         .build =
             [](Stage& w) {
                 Probe* b = w.Make("B");
                 // Both calls fall due in frame 1 and run in the order they were added, so A's
                 // comes first and cancels B's, which is due but has not run.
                 w.hooks["A"].ping = [b](Probe&) { b->CancelInvoke(); };
                 w.Make("A")->Invoke(&Probe::Ping, 0.02f);
                 b->Invoke(&Probe::Pong, 0.02f);
             },
         .expected = {"A.Ping@1"}},
        {.name = "RepeatingCallDestroysItsOwner",
         .frames = 4,
         .build =
             [](Stage& w) {
                 w.hooks["A"].lifecycle = true;
                 w.hooks["A"].ping = [](Probe& p) { p.scene().Destroy(&p.sceneObject()); };
                 Probe* a = w.Make("A");
                 a->InvokeRepeating(&Probe::Ping, 0.02f, 0.02f);
                 // Added after the repeating call and due in the same frame, so it runs on an
                 // owner already marked. Neither is called again, as the owner is gone by frame 2.
                 a->Invoke(&Probe::Pong, 0.02f);
             },
         // Its object still answers until the frame ends, so its other due call runs too.
         .expected = {"A.Awake@0", "A.OnEnable@0", "A.Start@1", "A.Ping@1", "A.Pong@1", "A.OnDisable@1",
                      "A.OnDestroy@1"}},
        {.name = "RepeatingCallSwitchesItsOwnerOff",
         .frames = 3,
         .build =
             [](Stage& w) {
                 w.hooks["A"].lifecycle = true;
                 w.hooks["A"].ping = [](Probe& p) { p.sceneObject().SetActive(false); };
                 w.Make("A")->InvokeRepeating(&Probe::Ping, 0.02f, 0.02f);
             },
         // Delayed calls are bound to the component's life, not to its object being shown.
         .expected = {"A.Awake@0", "A.OnEnable@0", "A.Start@1", "A.Ping@1", "A.OnDisable@1", "A.Ping@2",
                      "A.Ping@3"}},
        {.name = "CallDestroysAnotherOwnerWhoseCallIsDue",
         .frames = 3,
         .build =
             [](Stage& w) {
                 Probe* b = w.Make("B");
                 // Marks B before B's due call has run. That call still goes out at @1, but the
                 // repeat due at @2 finds its owner gone and is dropped.
                 w.hooks["A"].ping = [b](Probe&) { b->scene().Destroy(&b->sceneObject()); };
                 w.Make("A")->Invoke(&Probe::Ping, 0.02f);
                 b->InvokeRepeating(&Probe::Pong, 0.02f, 0.02f);
             },
         .expected = {"A.Ping@1", "B.Pong@1"}},
        // Spilt cash's settle check, due in the frame its pickup is destroyed by an earlier call (the
        // pickup goes at the frame's end), and again later: nothing touches the freed pickup.
        {.name = "CashSettleCheckDueWhenItsPickupGoes",
         .frames = 3,
         .build =
             [](Stage& w) {
                 SceneObject* cash = w.scene.CreateObject("Cash");
                 cash->transform().SetPosition({0, 2, 0});
                 Money* m = cash->AddComponent<Money>();
                 w.hooks["A"].ping = [cash](Probe&) {
                     // Logged by the hook itself, so the list shows that the pickup was marked
                     // before its first settle check came up.
                     Log("A.collects");
                     cash->scene().Destroy(cash);
                 };
                 w.Make("A")->Invoke(&Probe::Ping, 0.02f);
                 m->Invoke(&Money::SettleOnFloor, 0.02f);
                 // Due in frame 2, when the pickup has been freed. It must have been dropped along
                 // with its owner.
                 m->Invoke(&Money::SettleOnFloor, 0.04f);
             },
         .expected = {"A.Ping@1", "A.collects@1"},
         .check = [](Stage& w) { EXPECT_EQ(w.scene.Find("Cash"), nullptr); }},
        {.name = "CallAddsACallDueAtOnce",
         .frames = 3,
         .build =
             [](Stage& w) {
                 // A delay of zero asked for inside a delayed call waits for the next frame. If it
                 // ran in the same pass, a call that keeps adding itself would hold the frame up
                 // for good.
                 w.hooks["A"].ping = [](Probe& p) { p.Invoke(&Probe::Pong, 0.0f); };
                 w.Make("A")->Invoke(&Probe::Ping, 0.02f);
             },
         .expected = {"A.Ping@1", "A.Pong@2"}},
        {.name = "CallInstantiatesATemplateWhoseAwakeAddsACall",
         .frames = 3,
         .build =
             [](Stage& w) {
                 w.hooks["Copy"].lifecycle = true;
                 w.hooks["Copy"].awake = [](Probe& p) { p.Invoke(&Probe::Pong, 0.0f); };
                 w.hooks["A"].ping = [](Probe& p) {
                     // Four copies, each adding a call from its Awake, make the list of delayed
                     // calls grow while it is being run. In frame 2 the four Starts come before
                     // the four calls.
                     for (int i = 0; i < 4; ++i)
                         p.scene().Instantiate(gStage->copy);
                 };
                 w.Make("A")->Invoke(&Probe::Ping, 0.02f);
             },
         .expected = {"A.Ping@1", "Copy.Awake@1", "Copy.OnEnable@1", "Copy.Awake@1", "Copy.OnEnable@1",
                      "Copy.Awake@1", "Copy.OnEnable@1", "Copy.Awake@1", "Copy.OnEnable@1", "Copy.Start@2",
                      "Copy.Start@2", "Copy.Start@2", "Copy.Start@2", "Copy.Pong@2", "Copy.Pong@2",
                      "Copy.Pong@2", "Copy.Pong@2"}},
        {.name = "CallLoadsAScene",
         .frames = 2,
         .build =
             [](Stage& w) {
                 w.hooks["Loaded"].lifecycle = true;
                 w.hooks["A"].ping = [](Probe& p) {
                     // Objects loaded in the middle of a frame are awakened at once, but get their
                     // Start in the next one, the same as instantiated copies.
                     SceneLoader::LoadSceneFromString(p.scene(), kOneProbe, "loaded.json");
                 };
                 w.Make("A")->Invoke(&Probe::Ping, 0.02f);
             },
         .expected = {"A.Ping@1", "Loaded.Awake@1", "Loaded.OnEnable@1", "Loaded.Start@2"}},

        // Tweens.
        {.name = "TweenCompletionKillsItsOwnTween",
         .frames = 7,
         .build =
             [](Stage& w) {
                 TweenHandle t = MoveX(w.Make("A"), 10, 0.1f, "t");
                 // Both kinds of kill are tried on the tween whose completion is running. Neither
                 // may run the completion again, so "t.complete" stands once in the log.
                 t.OnComplete([t] {
                     Log("t.complete");
                     t.Kill();
                     t.Kill(true);
                 });
             },
         .expected = {"t.x=2@1", "t.x=4@2", "t.x=6@3", "t.x=8@4", "t.x=10@5", "t.complete@5"},
         .check = [](Stage& w) { EXPECT_EQ(TweenManager::Of(w.scene).active(), 0u); }},
        {.name = "TweenUpdateKillsItsOwnTween",
         .frames = 6,
         .build =
             [](Stage& w) {
                 Transform* t = &w.Make("A")->transform();
                 TweenHandle h = tween::LocalMoveX(*t, 10, 0.1f).SetEase(Ease::Linear);
                 // Set apart from the line that makes the tween, since the callback needs the
                 // handle. A plain kill leaves the value where it is: two of five frames move x to
                 // 4, where it stays, and the completion does not run.
                 h.OnUpdate([t, h] {
                     Log("t.x=" + std::to_string(std::lround(t->localPosition().x)));
                     if (Time::frameCount() == 2) h.Kill();
                 });
                 h.OnComplete([] { Log("t.complete"); });
             },
         .expected = {"t.x=2@1", "t.x=4@2"},
         .check =
             [](Stage& w) { EXPECT_NEAR(w.scene.Find("A")->transform().localPosition().x, 4.0f, 1e-4f); }},
        {.name = "TweenUpdateCompletesItsOwnTween",
         .frames = 4,
         .build =
             [](Stage& w) {
                 Transform* t = &w.Make("A")->transform();
                 TweenHandle h = tween::LocalMoveX(*t, 10, 0.1f).SetEase(Ease::Linear);
                 h.OnUpdate([t, h] {
                     Log("t.x=" + std::to_string(std::lround(t->localPosition().x)));
                     // The update that runs for the end value comes back here with the frame still
                     // at 2, so it asks for completion a second time from within the first. The
                     // log shows that this is ignored: one x=10 and one completion.
                     if (Time::frameCount() == 2) h.Kill(true);
                 });
                 h.OnComplete([] { Log("t.complete"); });
             },
         // Completing writes the end and runs the update once more, from inside the first.
         .expected = {"t.x=2@1", "t.x=4@2", "t.x=10@2", "t.complete@2"}},
        {.name = "TweenCompletionKillsAnotherTween",
         .frames = 6,
         .build =
             [](Stage& w) {
                 TweenHandle first = MoveX(w.Make("A"), 10, 0.04f, "first");
                 TweenHandle second = MoveY(w.Make("B"), 10, 0.1f, "second");
                 second.OnComplete([] { Log("second.complete"); });
                 // The first tween was made earlier and updates earlier, so in frame 2 its
                 // completion kills the second before that has moved: there is no "second.y=4".
                 first.OnComplete([second] { second.Kill(); });
             },
         .expected = {"first.x=5@1", "second.y=2@1", "first.x=10@2"}},
        {.name = "SequenceStepCompletionKillsItsSequence",
         .frames = 6,
         .build =
             [](Stage& w) {
                 Probe* a = w.Make("A");
                 // The sequence is made before its steps so that a step's completion can capture
                 // the handle. Killed as x ends, it does not begin y, which the check sees as y
                 // still at 0.
                 SequenceHandle seq = tween::Sequence(*a);
                 TweenHandle x = MoveX(a, 10, 0.04f, "x");
                 x.OnComplete([seq] { seq.Kill(); });
                 seq.Append(x).Append(MoveY(a, 10, 0.04f, "y")).OnComplete([] { Log("seq.complete"); });
             },
         .expected = {"x.x=5@1", "x.x=10@2"},
         .check =
             [](Stage& w) {
                 EXPECT_EQ(w.scene.Find("A")->transform().localPosition().y, 0.0f);
                 EXPECT_EQ(TweenManager::Of(w.scene).active(), 0u);
             }},
        {.name = "SequenceCallbackCompletesItsSequence",
         .frames = 6,
         .build =
             [](Stage& w) {
                 Probe* a = w.Make("A");
                 SequenceHandle seq = tween::Sequence(*a);
                 seq.Append(MoveX(a, 10, 0.04f, "x"))
                     .AppendCallback([seq] {
                         Log("callback");
                         // Completes the sequence from inside one of its own callbacks. The
                         // callback is not run again, and the steps after it write their end
                         // values and run their completions within the same frame.
                         seq.Kill(true);
                     })
                     .Append(MoveY(a, 10, 0.04f, "y").OnComplete([] { Log("y.complete"); }))
                     .OnComplete([] { Log("seq.complete"); });
             },
         // The steps left jump to their ends, in order.
         .expected = {"x.x=5@1", "x.x=10@2", "callback@2", "y.y=10@2", "y.complete@2", "seq.complete@2"}},
        {.name = "SequenceCallbackSwitchesItsOwnerOffWhichKillsTheSequence",
         .frames = 6,
         .build =
             [](Stage& w) {
                 Probe* a = w.Make("A");
                 w.hooks["A"].lifecycle = true;
                 SequenceHandle seq = tween::Sequence(*a);
                 // A banner that hides itself: switched off, it stops its own show.
                 w.hooks["A"].disable = [seq](Probe&) { seq.Kill(); };
                 seq.Append(MoveX(a, 10, 0.04f, "x"))
                     .AppendCallback([a] {
                         Log("callback");
                         a->sceneObject().SetActive(false);
                         // Proves that the callback runs on after OnDisable has killed the
                         // sequence it belongs to; the closure must not be freed under it.
                         Log("after");
                     })
                     .Append(MoveY(a, 10, 0.04f, "y"))
                     .OnComplete([] { Log("seq.complete"); });
             },
         .expected = {"A.Start@1", "x.x=5@1", "x.x=10@2", "callback@2", "A.OnDisable@2", "after@2"},
         .check =
             [](Stage& w) {
                 EXPECT_EQ(TweenManager::Of(w.scene).active(), 0u);
                 EXPECT_EQ(w.scene.Find("A")->transform().localPosition().y, 0.0f);
             }},
        {.name = "TweenCompletionDestroysItsTarget",
         .frames = 5,
         .build =
             [](Stage& w) {
                 Probe* a = w.Make("A");
                 w.hooks["A"].lifecycle = true;
                 // The target is only marked when x completes, so y still moves to 4 in the same
                 // frame. Both tweens go with the object, and y's completion, due in frame 5, does
                 // not come.
                 MoveX(a, 10, 0.04f, "x").OnComplete([a] { a->scene().Destroy(&a->sceneObject()); });
                 MoveY(a, 10, 0.1f, "y").OnComplete([] { Log("y.complete"); });
             },
         .expected = {"A.Start@1", "x.x=5@1", "y.y=2@1", "x.x=10@2", "y.y=4@2", "A.OnDisable@2",
                      "A.OnDestroy@2"},
         .check = [](Stage& w) { EXPECT_EQ(TweenManager::Of(w.scene).active(), 0u); }},
        {.name = "TweenUpdateDestroysItsTarget",
         .frames = 5,
         .build =
             [](Stage& w) {
                 Probe* a = w.Make("A");
                 TweenHandle h = MoveX(a, 10, 0.1f, "x");
                 // Replaces the logging callback that MoveX set, which is why the log has
                 // "x.update" and no "x.x=2".
                 h.OnUpdate([a] {
                     Log("x.update");
                     a->scene().Destroy(&a->sceneObject());
                 });
                 h.OnComplete([] { Log("x.complete"); });
             },
         .expected = {"x.update@1"}},
        {.name = "TweenUpdateSwitchesItsTargetOff",
         .frames = 6,
         .build =
             [](Stage& w) {
                 Probe* a = w.Make("A");
                 w.hooks["A"].lifecycle = true;
                 Transform* t = &a->transform();
                 tween::LocalMoveX(*t, 10, 0.04f)
                     .SetEase(Ease::Linear)
                     .OnUpdate([t] {
                         Log("x=" + std::to_string(std::lround(t->localPosition().x)));
                         t->sceneObject().SetActive(false);
                     })
                     .OnComplete([] { Log("complete"); });
             },
         // Tweens are bound to their target's life, not to its being shown.
         .expected = {"A.Start@1", "x=5@1", "A.OnDisable@1", "x=10@2", "complete@2"}},
        {.name = "TweenCompletionStartsATweenOnItsTarget",
         .frames = 5,
         .build =
             [](Stage& w) {
                 Probe* a = w.Make("A");
                 // y covers 4 in two frames, 2 and then 4, beginning the frame after x has
                 // finished.
                 MoveX(a, 10, 0.04f, "x").OnComplete([a] { MoveY(a, 4, 0.04f, "y"); });
             },
         // Made inside the update, it starts at the next one.
         .expected = {"x.x=5@1", "x.x=10@2", "y.y=2@3", "y.y=4@4"}},
        {.name = "CompletionRunByAKillKillsEveryTween",
         .frames = 3,
         .build =
             [](Stage& w) {
                 Probe* a = w.Make("A");
                 // Made first, so it would update first. In frame 2 it logs nothing, because A's
                 // Update, which comes ahead of the tweens, has killed it by then.
                 MoveY(a, 10, 0.1f, "other");
                 TweenHandle t = MoveX(a, 10, 0.1f, "t");
                 // A capture that owns heap memory shows a callback destroyed while it runs.
                 t.OnComplete([a, tag = std::string("a tag long enough to sit on the heap")] {
                     TweenManager::Of(a->scene()).KillAll();
                     // Reads the captured string after KillAll has removed the very tween this
                     // callback hangs on. The callback therefore has to stay alive until it
                     // returns.
                     Log(tag);
                 });
                 w.hooks["A"].update = [t](Probe&) {
                     if (Time::frameCount() == 2) t.Kill(true);
                 };
             },
         .expected = {"other.y=2@1", "t.x=2@1", "t.x=10@2", "a tag long enough to sit on the heap@2"},
         .check = [](Stage& w) { EXPECT_EQ(TweenManager::Of(w.scene).active(), 0u); }},
        // Trigger messages.
        {.name = "TriggerEnterDestroysTheOther",
         .frames = 3,
         .build =
             [](Stage& w) {
                 ZoneAndBall(w);
                 w.hooks["Zone"].trigger = [](Probe& p, char m, Collider& other) {
                     // Destroying marks the ball, so it still gets its half of the enter. The end
                     // of the contact is reported when the ball goes at the end of the frame, and
                     // only the survivor hears it.
                     if (m == 'E') p.scene().Destroy(&other.sceneObject());
                 };
             },
         .expected = {"Zone.Enter(Ball)@1", "Ball.Enter(Zone)@1", "Zone.Exit(Ball)@1"}},
        {.name = "TriggerEnterDestroysItself",
         .frames = 3,
         .build =
             [](Stage& w) {
                 ZoneAndBall(w);
                 w.hooks["Zone"].trigger = [](Probe& p, char m, Collider&) {
                     // The mirror image: the receiver marks itself, the ball hears its enter and
                     // then the exit.
                     if (m == 'E') p.scene().Destroy(&p.sceneObject());
                 };
             },
         .expected = {"Zone.Enter(Ball)@1", "Ball.Enter(Zone)@1", "Ball.Exit(Zone)@1"}},
        {.name = "TriggerEnterSwitchesTheOtherOff",
         .frames = 3,
         .build =
             [](Stage& w) {
                 ZoneAndBall(w);
                 w.hooks["Zone"].trigger = [](Probe&, char m, Collider& other) {
                     if (m == 'E') other.sceneObject().SetActive(false);
                 };
             },
         // A switched-off object hears nothing, its half of this enter included.
         .expected = {"Zone.Enter(Ball)@1", "Zone.Exit(Ball)@1"}},
        {.name = "TriggerEnterSwitchesItselfOff",
         .frames = 3,
         .build =
             [](Stage& w) {
                 ZoneAndBall(w);
                 w.hooks["Zone"].trigger = [](Probe& p, char m, Collider&) {
                     // The zone has had its message when it goes off, so the ball's half still
                     // follows. The exit comes in the same frame, and to the ball alone.
                     if (m == 'E') p.sceneObject().SetActive(false);
                 };
             },
         .expected = {"Zone.Enter(Ball)@1", "Ball.Enter(Zone)@1", "Ball.Exit(Zone)@1"}},
        {.name = "TriggerStayDestroysTheOther",
         .frames = 4,
         .build =
             [](Stage& w) {
                 ZoneAndBall(w);
                 w.hooks["Ball"].trigger = [](Probe& p, char m, Collider& other) {
                     // The same rule for a contact that already exists: the stay messages of frame
                     // 2 both go out, then the survivor gets the exit.
                     if (m == 'S') p.scene().Destroy(&other.sceneObject());
                 };
             },
         .expected = {"Zone.Enter(Ball)@1", "Ball.Enter(Zone)@1", "Zone.Stay(Ball)@2", "Ball.Stay(Zone)@2",
                      "Ball.Exit(Zone)@2"}},
        {.name = "TriggerStaySwitchesItselfOff",
         .frames = 4,
         .build =
             [](Stage& w) {
                 ZoneAndBall(w);
                 w.hooks["Zone"].trigger = [](Probe& p, char m, Collider&) {
                     if (m == 'S') p.sceneObject().SetActive(false);
                 };
             },
         .expected = {"Zone.Enter(Ball)@1", "Ball.Enter(Zone)@1", "Zone.Stay(Ball)@2", "Ball.Stay(Zone)@2",
                      "Ball.Exit(Zone)@2"}},
        {.name = "TriggerExitDestroysTheOther",
         .frames = 4,
         .build =
             [](Stage& w) {
                 ZoneAndBall(w);
                 w.hooks["Ball"].lifecycle = true;
                 w.hooks["Zone"].trigger = [](Probe& p, char m, Collider& other) {
                     // The contact is over before the ball is destroyed, so its removal sends no
                     // second exit to the zone.
                     if (m == 'X') p.scene().Destroy(&other.sceneObject());
                 };
             },
         .before =
             [](Stage& w, int frame) {
                 if (frame == 2) Leave(w);
             },
         .expected = {"Ball.Start@1", "Zone.Enter(Ball)@1", "Ball.Enter(Zone)@1", "Zone.Exit(Ball)@2",
                      "Ball.Exit(Zone)@2", "Ball.OnDisable@2", "Ball.OnDestroy@2"}},
        {.name = "TriggerExitDestroysItself",
         .frames = 4,
         .build =
             [](Stage& w) {
                 ZoneAndBall(w);
                 w.hooks["Ball"].trigger = [](Probe& p, char m, Collider&) {
                     // Marks the ball in the last of the two exit messages; nothing more is sent
                     // when it goes.
                     if (m == 'X') p.scene().Destroy(&p.sceneObject());
                 };
             },
         .before =
             [](Stage& w, int frame) {
                 if (frame == 2) Leave(w);
             },
         .expected = {"Zone.Enter(Ball)@1", "Ball.Enter(Zone)@1", "Zone.Exit(Ball)@2", "Ball.Exit(Zone)@2"}},
        {.name = "TriggerExitSwitchesTheOtherOff",
         .frames = 4,
         .build =
             [](Stage& w) {
                 ZoneAndBall(w);
                 w.hooks["Zone"].trigger = [](Probe&, char m, Collider& other) {
                     // Off in the middle of the exit, the ball loses its own half of it, unlike in
                     // the row where it is destroyed and still answers.
                     if (m == 'X') other.sceneObject().SetActive(false);
                 };
             },
         .before =
             [](Stage& w, int frame) {
                 if (frame == 2) Leave(w);
             },
         .expected = {"Zone.Enter(Ball)@1", "Ball.Enter(Zone)@1", "Zone.Exit(Ball)@2"}},
        {.name = "TriggerStayDestroysItself",
         .frames = 4,
         .build =
             [](Stage& w) {
                 ZoneAndBall(w);
                 w.hooks["Zone"].trigger = [](Probe& p, char m, Collider&) {
                     if (m == 'S') p.scene().Destroy(&p.sceneObject());
                 };
             },
         .expected = {"Zone.Enter(Ball)@1", "Ball.Enter(Zone)@1", "Zone.Stay(Ball)@2", "Ball.Stay(Zone)@2",
                      "Ball.Exit(Zone)@2"}},
        {.name = "TriggerStaySwitchesTheOtherOff",
         .frames = 4,
         .build =
             [](Stage& w) {
                 ZoneAndBall(w);
                 w.hooks["Zone"].trigger = [](Probe&, char m, Collider& other) {
                     // The ball is off before its stay message is due, so it gets neither that nor
                     // an exit. The zone is told of the exit in the same frame.
                     if (m == 'S') other.sceneObject().SetActive(false);
                 };
             },
         .expected = {"Zone.Enter(Ball)@1", "Ball.Enter(Zone)@1", "Zone.Stay(Ball)@2", "Zone.Exit(Ball)@2"}},
        {.name = "TriggerExitSwitchesItselfOff",
         .frames = 4,
         .build =
             [](Stage& w) {
                 ZoneAndBall(w);
                 w.hooks["Zone"].trigger = [](Probe& p, char m, Collider&) {
                     if (m == 'X') p.sceneObject().SetActive(false);
                 };
             },
         .before =
             [](Stage& w, int frame) {
                 if (frame == 2) Leave(w);
             },
         .expected = {"Zone.Enter(Ball)@1", "Ball.Enter(Zone)@1", "Zone.Exit(Ball)@2", "Ball.Exit(Zone)@2"}},
        {.name = "TriggerExitSentByADestroyDestroysItsReceiverAndInstantiates",
         .frames = 3,
         .build =
             [](Stage& w) {
                 ZoneAndBall(w);
                 w.hooks["Zone"].lifecycle = true;
                 w.hooks["Copy"].lifecycle = true;
                 w.hooks["Zone"].trigger = [](Probe& p, char m, Collider&) {
                     // The zone also gets enter and stay messages here; without this test it would
                     // destroy itself at the first of them.
                     if (m != 'X') return;
                     p.scene().Destroy(&p.sceneObject());
                     p.scene().Instantiate(gStage->copy);
                 };
             },
         .before =
             [](Stage& w, int frame) {
                 if (frame == 2) w.scene.Destroy(w.scene.Find("Ball"));
             },
         // The exit goes out while the ball is destroyed at the end of the frame; what it destroys goes in
         // the same sweep.
         .expected = {"Zone.Start@1", "Zone.Enter(Ball)@1", "Ball.Enter(Zone)@1", "Zone.Stay(Ball)@2",
                      "Ball.Stay(Zone)@2", "Zone.Exit(Ball)@2", "Copy.Awake@2", "Copy.OnEnable@2",
                      "Zone.OnDisable@2", "Zone.OnDestroy@2", "Copy.Start@3"},
         .check = [](Stage& w) { EXPECT_EQ(w.scene.objectCount(), 1u); }},
        {.name = "TriggerEnterInstantiatesATemplateThatBecomesATrigger",
         .frames = 3,
         .build =
             [](Stage& w) {
                 ZoneAndBall(w);
                 w.hooks["Copy"].awake = [](Probe& p) {
                     // The template holds nothing but a probe, so its Awake adds the trigger box.
                     // The box is as large as the zone and at the same place, so the copy overlaps
                     // both others.
                     auto* box = p.sceneObject().AddComponent<BoxCollider>();
                     box->size = glm::vec3(2.0f);
                     box->isTrigger = true;
                 };
                 w.hooks["Zone"].trigger = [](Probe& p, char m, Collider& other) {
                     // The name is checked because the zone also enters the copy, in frame 2.
                     // Reacting to that would make another copy with each new meeting.
                     if (m == 'E' && other.name() == "Ball") p.scene().Instantiate(gStage->copy);
                 };
             },
         // The copy joins the world for the next step, where it meets both.
         .expected = {"Zone.Enter(Ball)@1", "Ball.Enter(Zone)@1", "Zone.Enter(Copy)@2", "Copy.Enter(Zone)@2",
                      "Ball.Enter(Copy)@2", "Copy.Enter(Ball)@2", "Zone.Stay(Ball)@2", "Ball.Stay(Zone)@2",
                      "Zone.Stay(Ball)@3", "Ball.Stay(Zone)@3", "Zone.Stay(Copy)@3", "Copy.Stay(Zone)@3",
                      "Ball.Stay(Copy)@3", "Copy.Stay(Ball)@3"}},

        // Creation and the phase lists.
        {.name = "AwakeDestroysItsObject",
         .frames = 3,
         .build =
             [](Stage& w) {
                 w.hooks["Copy"].lifecycle = true;
                 w.hooks["Copy"].updates = true;
                 w.hooks["Copy"].awake = [](Probe& p) { p.scene().Destroy(&p.sceneObject()); };
                 w.hooks["A"].update = [](Probe& p) {
                     // The copy is made during frame 1, and in that frame only, so the log holds
                     // the life of a single copy.
                     if (Time::frameCount() == 1) p.scene().Instantiate(gStage->copy);
                 };
                 w.Make("A");
             },
         // Made and destroyed inside a frame: gone at its end, before its Start.
         .expected = {"Copy.Awake@1", "Copy.OnEnable@1", "Copy.OnDisable@1", "Copy.OnDestroy@1"},
         .check = [](Stage& w) { EXPECT_EQ(w.scene.objectCount(), 1u); }},
        {.name = "OnEnableDestroysItsObject",
         .frames = 3,
         .build =
             [](Stage& w) {
                 w.hooks["Copy"].lifecycle = true;
                 w.hooks["Copy"].updates = true;
                 // One callback later than in the row above, with the same outcome: marked in
                 // OnEnable, the copy is gone before its Start and first Update.
                 w.hooks["Copy"].enable = [](Probe& p) { p.scene().Destroy(&p.sceneObject()); };
                 w.hooks["A"].update = [](Probe& p) {
                     if (Time::frameCount() == 1) p.scene().Instantiate(gStage->copy);
                 };
                 w.Make("A");
             },
         .expected = {"Copy.Awake@1", "Copy.OnEnable@1", "Copy.OnDisable@1", "Copy.OnDestroy@1"}},
        {.name = "StartDestroysItsObject",
         .frames = 3,
         .build =
             [](Stage& w) {
                 w.hooks["A"].lifecycle = true;
                 w.hooks["A"].updates = true;
                 w.hooks["A"].start = [](Probe& p) { p.scene().Destroy(&p.sceneObject()); };
                 w.Make("A");
             },
         // Destroyed at the end of the frame: its first Update still runs.
         .expected = {"A.Awake@0", "A.OnEnable@0", "A.Start@1", "A.Update@1", "A.OnDisable@1",
                      "A.OnDestroy@1"}},
        {.name = "StartDestroysAComponentWhoseStartIsQueued",
         .frames = 2,
         .build =
             [](Stage& w) {
                 w.hooks["B"].lifecycle = true;
                 w.hooks["B"].updates = true;
                 Probe* b = w.Make("B");
                 // Destroys the component and not its object. B's Start is still to come in this
                 // frame; neither it nor an Update is run, while OnDisable and OnDestroy are.
                 w.hooks["A"].start = [b](Probe& p) { p.scene().Destroy(b); };
                 // B was made first and would start first. The lower order puts A's Start ahead of
                 // it, which the row needs in order to reach B while it is still queued.
                 w.Make("A")->SetExecutionOrder(-1);
             },
         .expected = {"B.Awake@0", "B.OnEnable@0", "B.OnDisable@1", "B.OnDestroy@1"}},
        {.name = "StartInstantiatesATemplateWhoseStartRunsBeforeTheFirstUpdate",
         .frames = 2,
         .build =
             [](Stage& w) {
                 w.hooks["Copy"].lifecycle = true;
                 w.hooks["A"].updates = true;
                 w.hooks["A"].start = [](Probe& p) { p.scene().Instantiate(gStage->copy); };
                 // A high order makes A's Start a late one, so the copy is queued for its own
                 // Start when that stage is nearly over.
                 w.Make("A")->SetExecutionOrder(200);
             },
         // The copies a late Start makes (the floor cash laid out at start-up) are started before any
         // Update of the first frame.
         .expected = {"Copy.Awake@1", "Copy.OnEnable@1", "Copy.Start@1", "A.Update@1", "A.Update@2"}},
        {.name = "StartInstantiatesATemplateWhoseAwakeDestroysTheStarter",
         .frames = 2,
         .build =
             [](Stage& w) {
                 w.hooks["Copy"].lifecycle = true;
                 w.hooks["A"].lifecycle = true;
                 w.hooks["A"].updates = true;
                 w.hooks["Copy"].awake = [](Probe& p) {
                     // The second copy finds A again, as a marked object is still found by name,
                     // and destroys it a second time. A goes once all the same: the log has one
                     // OnDisable and one OnDestroy for it.
                     if (SceneObject* a = p.scene().Find("A")) p.scene().Destroy(a);
                 };
                 w.hooks["A"].start = [](Probe& p) {
                     p.scene().Instantiate(gStage->copy);
                     p.scene().Instantiate(gStage->copy);
                 };
                 w.Make("A");
             },
         // Both copies are made; the starter goes at the end of the frame, after its first Update.
         .expected = {"A.Awake@0", "A.OnEnable@0", "A.Start@1", "Copy.Awake@1", "Copy.OnEnable@1",
                      "Copy.Awake@1", "Copy.OnEnable@1", "Copy.Start@1", "Copy.Start@1", "A.Update@1",
                      "A.OnDisable@1", "A.OnDestroy@1"},
         .check = [](Stage& w) { EXPECT_EQ(w.scene.objectCount(), 2u); }},
        {.name = "AwakeSwitchesItsObjectOff",
         .frames = 2,
         .build =
             [](Stage& w) {
                 w.hooks["Copy"].lifecycle = true;
                 // Switched off in its Awake, the object is not enabled, so neither OnEnable nor a
                 // matching OnDisable is logged, and Start does not come.
                 w.hooks["Copy"].awake = [](Probe& p) { p.sceneObject().SetActive(false); };
                 w.scene.Instantiate(w.copy);
             },
         .expected = {"Copy.Awake@0"}},
        {.name = "OnDestroyStartsARoutineAndADelayedCall",
         .frames = 3,
         .build =
             [](Stage& w) {
                 // OnDestroy is the last point at which the component can ask for anything. The
                 // routine runs its first step there and is stopped at once; the delayed call is
                 // dropped, so "A.Ping" does not appear.
                 w.hooks["A"].destroy = [](Probe& p) {
                     p.StartRoutine(Steps("late", 2));
                     p.Invoke(&Probe::Ping, 0.0f);
                 };
                 Probe* a = w.Make("A");
                 a->scene().Destroy(&a->sceneObject());
             },
         .expected = {"late.step1@1", "late.step1 end@1", "late.gone@1"},
         .check = [](Stage& w) { EXPECT_EQ(w.scene.routines().size(), 0u); }},
        {.name = "ExecutionOrderChangedWhileListedThenDestroyed",
         .frames = 3,
         .build =
             [](Stage& w) {
                 w.hooks["A"].updates = true;
                 w.hooks["B"].updates = true;
                 w.hooks["B"].lifecycle = true;
                 w.Make("A");
                 w.Make("B");
             },
         .before =
             [](Stage& w, int frame) {
                 if (frame != 2) return;
                 Probe* b = ProbeOf(w.scene.Find("B"));
                 // B is listed at its old place when its order changes and is destroyed in the
                 // frame that follows. It runs once at the new place, ahead of A, and must then be
                 // gone from the list: frame 3 has A alone.
                 b->SetExecutionOrder(-5);
                 w.scene.Destroy(&b->sceneObject());
             },
         .expected = {"B.Awake@0", "B.OnEnable@0", "B.Start@1", "A.Update@1", "B.Update@1", "B.Update@2",
                      "A.Update@2", "B.OnDisable@2", "B.OnDestroy@2", "A.Update@3"}},
        {.name = "UpdateChangesTheOrderOfOneNotYetRun",
         .frames = 3,
         .build =
             [](Stage& w) {
                 w.hooks["A"].updates = true;
                 w.hooks["B"].updates = true;
                 w.hooks["A"].update = [](Probe& p) {
                     if (Time::frameCount() == 2) ProbeOf(p.scene().Find("B"))->SetExecutionOrder(-5);
                 };
                 w.Make("A");
                 w.Make("B");
             },
         // Once in the frame of the change, at its old place; at its new place from the next frame.
         .expected = {"A.Update@1", "B.Update@1", "A.Update@2", "B.Update@2", "B.Update@3", "A.Update@3"}},
        {.name = "UpdateChangesItsOwnOrder",
         .frames = 3,
         .build =
             [](Stage& w) {
                 w.hooks["A"].updates = true;
                 w.hooks["B"].updates = true;
                 w.hooks["B"].update = [](Probe& p) {
                     // Moves itself forward during the pass over the list. It neither runs twice
                     // in frame 1 nor is skipped in frame 2, where it comes before A.
                     if (Time::frameCount() == 1) p.SetExecutionOrder(-5);
                 };
                 w.Make("A");
                 w.Make("B");
             },
         .expected = {"A.Update@1", "B.Update@1", "B.Update@2", "A.Update@2", "B.Update@3", "A.Update@3"}},
        {.name = "PathCallbackAsksForTheNextPath",
         .frames = 3,
         .build =
             [](Stage& w) {
                 auto* s = w.Make("A")->sceneObject().AddComponent<Seeker>();
                 // A path is answered during a frame, not inside StartPath. The request made from
                 // within the answer waits for the next frame, so "A.next" is logged at @2.
                 s->StartPath({0, 0, 0}, {1, 0, 1}, [s](const NavPath&) {
                     Log("A.path");
                     s->StartPath({0, 0, 0}, {2, 0, 2}, [](const NavPath&) { Log("A.next"); });
                 });
             },
         .expected = {"A.path@1", "A.next@2"}},
        {.name = "PathCallbackDestroysItsSeekerAfterAskingAgain",
         .frames = 3,
         .build =
             [](Stage& w) {
                 auto* s = w.Make("A")->sceneObject().AddComponent<Seeker>();
                 s->StartPath({0, 0, 0}, {1, 0, 1}, [s](const NavPath&) {
                     Log("A.path");
                     s->StartPath({0, 0, 0}, {2, 0, 2}, [](const NavPath&) { Log("A.next"); });
                     // The second request is already waiting when its seeker is marked. It would
                     // be due in frame 2, and by then it has gone with the seeker.
                     s->scene().Destroy(&s->sceneObject());
                 });
             },
         .expected = {"A.path@1"},
         .check = [](Stage& w) { EXPECT_EQ(w.scene.Find("A"), nullptr); }},
        {.name = "PathCallbackSwitchesOffASeekerStillWaiting",
         .frames = 4,
         .build =
             [](Stage& w) {
                 // A's request is made first and answered first, so its callback gets at B while
                 // B's request is still in the queue.
                 auto* a = w.Make("A")->sceneObject().AddComponent<Seeker>();
                 auto* b = w.Make("B")->sceneObject().AddComponent<Seeker>();
                 a->StartPath({0, 0, 0}, {1, 0, 1}, [b](const NavPath&) {
                     Log("A.path");
                     b->sceneObject().SetActive(false);
                 });
                 b->StartPath({0, 0, 0}, {1, 0, 1}, [](const NavPath&) { Log("B.path"); });
             },
         .before =
             [](Stage& w, int frame) {
                 if (frame == 3) w.scene.Find("B")->SetActive(true);
             },
         // B's request waits while it is off and is answered at the first stage that finds it on.
         .expected = {"A.path@1", "B.path@3"}},
        {.name = "PathCallbackDestroysASeekerStillWaiting",
         .frames = 3,
         .build =
             [](Stage& w) {
                 auto* a = w.Make("A")->sceneObject().AddComponent<Seeker>();
                 auto* b = w.Make("B")->sceneObject().AddComponent<Seeker>();
                 a->StartPath({0, 0, 0}, {1, 0, 1}, [b](const NavPath&) {
                     Log("A.path");
                     // Marked between its request and the answer. Unlike the seeker that is
                     // switched off, B does not keep its request for later, and "B.path" does not
                     // come.
                     b->scene().Destroy(&b->sceneObject());
                 });
                 b->StartPath({0, 0, 0}, {1, 0, 1}, [](const NavPath&) { Log("B.path"); });
             },
         .expected = {"A.path@1"},
         .check = [](Stage& w) { EXPECT_EQ(w.scene.Find("B"), nullptr); }},
        // Customers: the ring's callback, path answers, arrival, the sale's sequence and the delayed removal.
        {.name = "RingLoadBackDestroysItsCustomer",
         .frames = 3,
         .build =
             [](Stage& w) {
                 ShopRow r = CustomerAt(w, true);
                 // The heart switched off at the start of the sale removes the customer there and then.
                 w.hooks["Efx"].disable = [&w](Probe&) { w.scene.Destroy(w.scene.Find("Pool/C")); };
                 r.customer->loveEfx->SetActive(true);
                 // With no time to fill, the ring is full in the first frame and calls the
                 // customer back to begin the sale, all inside the ring's own update. The heart
                 // had its OnDisable during that call, so only its OnDestroy is left for the
                 // sweep.
                 r.customer->waiting->LoadNow(0.0f, true);
             },
         .expected = {"Efx.Awake@0", "Efx.OnEnable@0", "C.Start@1", "Efx.Start@1", "Efx.OnDisable@1",
                      "C.OnDisable@1", "C.OnDestroy@1", "Efx.OnDestroy@1"},
         .check =
             [](Stage& w) {
                 EXPECT_EQ(w.scene.Find("Pool/C"), nullptr);
                 // What the customer had put under "InfoParent" has to go with it, and the
                 // spawner's list must not keep an entry for it.
                 EXPECT_EQ(w.scene.Find("InfoParent")->transform().childCount(), 0u);
                 EXPECT_TRUE(SpawnerOf(w).custumerAIs.empty());
             }},
        {.name = "PathCallbackDestroysACustomerWaitingForItsPath",
         .frames = 3,
         .build =
             [](Stage& w) {
                 auto* s = w.Make("A")->sceneObject().AddComponent<Seeker>();
                 s->StartPath({0, 0, 0}, {1, 0, 1}, [&w](const NavPath&) {
                     Log("A.path");
                     w.scene.Destroy(w.scene.Find("Pool/C"));
                 });
                 // Queued after A's: answered in the same stage, on a customer already marked for removal.
                 CustomerAt(w, false).customer->SetTarget({3, 0, -13}, {0, 0, 0});
             },
         .expected = {"C.Start@1", "A.path@1", "C.OnDisable@1", "C.OnDestroy@1"},
         .check =
             [](Stage& w) {
                 EXPECT_EQ(w.scene.Find("Pool/C"), nullptr);
                 EXPECT_TRUE(SpawnerOf(w).custumerAIs.empty());
             }},
        {.name = "CustomerDestroyedBeforeItsPathIsAnswered",
         .frames = 3,
         .build =
             [](Stage& w) {
                 CustomerAt(w, false).customer->SetTarget({3, 0, -13}, {0, 0, 0});
                 w.Make("A");
                 w.hooks["A"].update = [&w](Probe&) {
                     // Found and marked in frame 1, before the answer to its path. In the later
                     // frames the lookup gives null and nothing is done.
                     if (SceneObject* c = w.scene.Find("Pool/C")) w.scene.Destroy(c);
                 };
             },
         .expected = {"C.Start@1", "C.OnDisable@1", "C.OnDestroy@1"},
         .check = [](Stage& w) { EXPECT_EQ(w.scene.Find("Pool/C"), nullptr); }},
        {.name = "ArrivalRemovesTheLeavingCustomerFromItsOwnUpdate",
         .frames = 40,
         .build =
             [](Stage& w) {
                 ShopRow r = CustomerAt(w, false);
                 // Already on its way out, so arriving means removing itself. Its path is short
                 // and the speed is 4 m/s, which has it arrive within the 40 frames, in frame 36.
                 r.customer->state = CustumerAI::State::goout;
                 r.customer->agent->maxSpeed = 4.0f;
                 r.customer->SetTarget({0, 0, -12}, {0, 0, 0});
                 // Its ring and routines run after it in the frame it removes itself.
                 r.customer->waiting->LoadNow(60.0f, true);
             },
         .expected = {"C.Start@1", "C.OnDisable@36", "C.OnDestroy@36"},
         .check =
             [](Stage& w) {
                 EXPECT_EQ(w.scene.Find("Pool/C"), nullptr);
                 EXPECT_EQ(w.scene.Find("InfoParent")->transform().childCount(), 0u);
             }},
        {.name = "SaleSequenceStopsWhenItsCustomerGoesMidway",
         .frames = 40,
         .build =
             [](Stage& w) {
                 ShopRow r = CustomerAt(w, true);
                 r.customer->LoadBack();
                 w.Make("A");
                 // Removed while the pet is on its way to the hand: no box, no walk to the exit; the pet
                 // is sold, so the payment it owes drops where it stood (one pickup a 付款数量).
                 w.hooks["A"].update = [&w](Probe&) {
                     // Frame 10 is 0.2 s into the sale, while its sequence is still running.
                     if (Time::frameCount() == 10) w.scene.Destroy(w.scene.Find("Pool/C"));
                 };
             },
         .expected = {"C.Start@1", "C.OnDisable@10", "C.OnDestroy@10"},
         .check =
             [](Stage& w) {
                 EXPECT_EQ(w.scene.Find("Pool/C"), nullptr);
                 int cash = 0;
                 for (SceneObject* o : w.scene.roots())
                     cash += o->name == "cash" ? 1 : 0;
                 // The amount dropped has to match the configured number of pickups, neither lost
                 // nor paid twice, and the bed must no longer count the pet.
                 EXPECT_EQ(cash, GameManager::instance->付款数量);
                 EXPECT_EQ(w.scene.Find("Bed")->GetComponent<Bed>()->curPetCounts, 0);
             }},
        {.name = "SaleSequenceGoesOnWhenItsBedGoesMidway",
         .frames = 60,
         .build =
             [](Stage& w) {
                 ShopRow r = CustomerAt(w, true);
                 r.customer->LoadBack();
                 w.Make("A");
                 // The bed and the pet still hopping off it go; the customer pays and leaves all the same.
                 w.hooks["A"].update = [&w](Probe&) {
                     // Frame 5 is 0.1 s into the sale. The 60 frames give the sequence 1.2 s,
                     // enough to pay and set off.
                     if (Time::frameCount() == 5) w.scene.Destroy(w.scene.Find("Bed"));
                 };
             },
         .expected = {"C.Start@1"},
         .check =
             [](Stage& w) {
                 EXPECT_EQ(w.scene.Find("Bed"), nullptr);
                 SceneObject* c = w.scene.Find("Pool/C");
                 ASSERT_NE(c, nullptr);
                 // One thing is in its hand although the bed went early, and its target has become
                 // the exit.
                 EXPECT_EQ(c->GetComponent<CustumerAI>()->handpos->transform().childCount(), 1u);
                 int cash = 0;
                 for (SceneObject* o : w.scene.roots())
                     cash += o->name == "cash";
                 EXPECT_EQ(cash, 5);
                 EXPECT_EQ(c->GetComponent<AvoidanceAgent>()->target, glm::vec3(0, 0, -12));
             }},
        {.name = "SaleSequenceWithoutABedToTakeFrom",
         .frames = 60,
         .build =
             [](Stage& w) {
                 ShopRow r = CustomerAt(w, true);
                 // Marked while the row is built and gone after frame 1. The sale is begun in
                 // frame 2 for that reason: the customer then holds a bed that no longer exists.
                 w.scene.Destroy(&r.bed->sceneObject());
                 w.Make("A");
                 w.hooks["A"].update = [&w](Probe&) {
                     if (Time::frameCount() == 2)
                         w.scene.Find("Pool/C")->GetComponent<CustumerAI>()->LoadBack();
                 };
             },
         .expected = {"C.Start@1"},
         .check =
             [](Stage& w) {
                 SceneObject* c = w.scene.Find("Pool/C");
                 ASSERT_NE(c, nullptr);
                 EXPECT_EQ(c->GetComponent<AvoidanceAgent>()->target, glm::vec3(0, 0, -12));
             }},
        {.name = "DelayedRemovalAfterTheCustomerArrivedAtTheExit",
         .frames = 800,
         .build =
             [](Stage& w) {
                 ShopRow r = CustomerAt(w, true);
                 r.customer->agent->maxSpeed = 4.0f;
                 // 15 s are 750 frames. The customer reaches the exit and goes in frame 77, and
                 // the run lasts 800 frames so that the moment of the delayed removal passes with
                 // its owner long gone.
                 r.customer->LoadBack();  // removal due 15 s from now
             },
         .expected = {"C.Start@1", "C.OnDisable@77", "C.OnDestroy@77"},
         .check = [](Stage& w) { EXPECT_EQ(w.scene.Find("Pool/C"), nullptr); }},
        {.name = "DelayedRemovalInTheFrameOfTheArrival",
         .frames = 800,
         .build =
             [](Stage& w) {
                 ShopRow r = CustomerAt(w, true);
                 // A slow walk to a far exit, cut short so that it arrives in the frame its 15 s run out.
                 r.shop.exit->transform().SetPosition({0, 0, 14});
                 // At 0.5 m/s it covers at most 7.5 m in 15 s, far less than the way from a bed at
                 // z = -11 to an exit at z = 14. It therefore cannot arrive before the row
                 // shortens its walk.
                 r.customer->agent->maxSpeed = 0.5f;
                 r.customer->LoadBack();
                 w.Make("A");
                 w.hooks["A"].update = [&w](Probe&) {
                     SceneObject* o = w.scene.Find("Pool/C");
                     // The last frames of the run come after the removal, when there is no
                     // customer to look at.
                     if (!o) return;
                     auto* c = o->GetComponent<CustumerAI>();
                     // Runs after the customer's Update: by now its arrival has marked it for removal.
                     if (Time::frameCount() == 751) Log(o->destroying() ? "C.arrived" : "C.walking");
                     if (Time::frameCount() == 749)
                         c->SetTarget(c->transform().position() + glm::vec3(0.3f, 0, 0), {0, 0, 0});
                 };
             },
         .expected = {"C.Start@1", "C.arrived@751", "C.OnDisable@751", "C.OnDestroy@751"},
         .check = [](Stage& w) { EXPECT_EQ(w.scene.Find("Pool/C"), nullptr); }},

        // Named scene events: a raise calls its listeners from inside game code.
        {.name = "SceneEventListenerDestroysItself",
         .frames = 2,
         .build =
             [](Stage& w) {
                 w.hooks["A"].lifecycle = true;
                 Probe* a = w.Make("A");
                 // The first listener removes itself while the raise is going through its
                 // listeners. The second must not be skipped because of that.
                 w.hooks["A"].ping = [&w](Probe&) { w.scene.Destroy(w.scene.Find("L1")); };
                 Listen(w, "L1", "Thing", a);
                 Listen(w, "L2", "Thing", a, true);
             },
         .before =
             [](Stage& w, int frame) {
                 if (frame <= 2) Raise(w, "Thing");
             },
         // The first raise reaches both; the destroyed listener is gone by the next.
         .expected = {"A.Awake@0", "A.OnEnable@0", "raise Thing@0", "A.Ping@0", "A.Pong@0", "A.Start@1",
                      "raise Thing@1", "A.Pong@1"},
         .check = [](Stage& w) { EXPECT_EQ(SceneEvents::ListenerCount(w.scene, "Thing"), 1u); }},
        {.name = "SceneEventListenerSwitchesOffTheNextAndAddsAnother",
         .frames = 2,
         .build =
             [](Stage& w) {
                 Probe* a = w.Make("A");
                 w.hooks["A"].ping = [&w, a](Probe&) {
                     // The test for an active L2 keeps the second raise from adding another
                     // listener. Without it L4 and later ones would pile up under the name L3.
                     if (SceneObject* l2 = w.scene.Find("L2"); l2 && l2->activeSelf()) {
                         l2->SetActive(false);
                         Listen(w, "L3", "Thing", a, true);
                     }
                 };
                 Listen(w, "L1", "Thing", a);
                 Listen(w, "L2", "Thing", a, true);
             },
         .before =
             [](Stage& w, int frame) {
                 if (frame <= 2) Raise(w, "Thing");
             },
         // L2 is skipped once switched off; L3, added during the first raise, hears only the second.
         .expected = {"raise Thing@0", "A.Ping@0", "raise Thing@1", "A.Ping@1", "A.Pong@1"}},
        {.name = "SceneEventListenerRaisesItsOwnNameAgain",
         .frames = 1,
         .build =
             [](Stage& w) {
                 Probe* a = w.Make("A");
                 // Raises directly and not through the helper, so "raise Echo" is logged once
                 // while the calls nest: eight levels log one Ping each, and the ninth raise is
                 // refused.
                 w.hooks["A"].ping = [&w](Probe&) { SceneEvents::Raise(w.scene, "Echo"); };
                 Listen(w, "L", "Echo", a);
                 // Qualified, because plain Log in this unnamed namespace is the row's own logging
                 // function. Clearing the recent lines first means that the refusals counted at
                 // the end come from this row.
                 cattery::Log::ClearRecent();
             },
         .before = [](Stage& w, int) { Raise(w, "Echo"); },
         // Refused at the depth limit with an error; each level ran once.
         .expected = {"raise Echo@0", "A.Ping@0", "A.Ping@0", "A.Ping@0", "A.Ping@0", "A.Ping@0", "A.Ping@0",
                      "A.Ping@0", "A.Ping@0"},
         .check =
             [](Stage&) {
                 int refused = 0;
                 for (const cattery::LogLine& l : cattery::Log::Recent())
                     refused += l.text.find("\"Echo\": raised 8 deep") != std::string::npos;
                 EXPECT_EQ(refused, 1);
             }},
        {.name = "DelayedSceneEventListenerDestroyedBeforeItsCall",
         .frames = 4,
         .build =
             [](Stage& w) {
                 Probe* a = w.Make("A");
                 Listen(w, "Soon", "Thing", a, false, 0.02f);
                 // Raised at @0 with 0.06 s to wait, this call is due in frame 3. Its listener is
                 // destroyed in frame 2, so no Pong comes; the other one is answered in frame 1.
                 Listen(w, "Later", "Thing", a, true, 0.06f);
                 Raise(w, "Thing");
             },
         .before =
             [](Stage& w, int frame) {
                 if (frame == 2) w.scene.Destroy(w.scene.Find("Later"));
             },
         .expected = {"raise Thing@0", "A.Ping@1"}},
        {.name = "ClickSoundListenerDestroysTheButton",
         .frames = 2,
         .build =
             [](Stage& w) {
                 ButtonForAAndB(w);
                 Probe* s = w.Make("S");
                 w.hooks["S"].ping = [&w](Probe&) { w.scene.Destroy(w.scene.Find("UI/Btn")); };
                 Listen(w, "Sound", Button::kClickEvent, s);
             },
         .before =
             [](Stage& w, int) {
                 // Calls Click directly, without a pointer. Before the second frame the button is
                 // gone and nothing is clicked.
                 if (Button* b = ButtonOf(w)) b->Click();
             },
         // Heard before the button's own calls, which still run: the button goes at the frame's end.
         .expected = {"S.Ping@0", "A.Ping@0", "B.Pong@0"},
         .check = [](Stage& w) { EXPECT_EQ(w.scene.Find("UI/Btn"), nullptr); }},
        {.name = "SoundCueListenerSwitchesTheCueOff",
         .frames = 2,
         .build =
             [](Stage& w) {
                 Probe* s = w.Make("S");
                 w.hooks["S"].ping = [&w](Probe&) { w.scene.Find("Box")->SetActive(false); };
                 // The listener has to be there before the box is shown, since the cue is raised
                 // as the box goes live.
                 Listen(w, "Sound", "GiftBox", s);
                 SceneObject* box = w.scene.CreateObject("Box");
                 box->SetActive(false);
                 box->AddComponent<SoundCue>()->cue = "GiftBox";
                 // Raises the cue from inside this call. The listener switches the box off again
                 // while it is still being switched on, and the check finds it off at the end.
                 box->SetActive(true);
             },
         .before =
             [](Stage& w, int frame) {
                 // Shown again: heard again.
                 if (frame == 2) w.scene.Find("Box")->SetActive(true);
             },
         .expected = {"S.Ping@0", "S.Ping@1"},
         .check = [](Stage& w) { EXPECT_FALSE(w.scene.Find("Box")->activeSelf()); }},
        {.name = "KeyShortcutTapDestroysItsShortcutAndButton",
         .frames = 2,
         .build =
             [](Stage& w) {
                 ButtonForAAndB(w);
                 SceneObject* keys = w.scene.CreateObject("Keys");
                 keys->SetActive(false);
                 for (int i = 0; i < 2; ++i) {
                     auto* k = keys->AddComponent<KeyShortcut>();
                     k->key.assign(1, 'K');  // not = "K": GCC 12 at -O3 warns falsely (-Wrestrict) there
                     k->button = "UI/Btn";
                     k->showCap = false;
                 }
                 keys->SetActive(true);
                 w.hooks["A"].ping = [&w](Probe&) {
                     // Destroys both shortcuts and the button from inside the press that is still
                     // going through them. "key taken" is logged last because, unlike Tap, the
                     // entry is made after Press has returned.
                     w.scene.Destroy(w.scene.Find("Keys"));
                     w.scene.Destroy(w.scene.Find("UI/Btn"));
                 };
             },
         .before = [](Stage& w,
                      int) { Log(KeyShortcut::Press(w.scene, "K") ? "key taken" : "key not taken"); },
         // One press taps once, though two shortcuts name the key; gone, nothing answers the next.
         .expected = {"A.Ping@0", "B.Pong@0", "key taken@0", "key not taken@1"}},
        // The options panel's slide and its delayed automatic close.
        {.name = "OptionPanelDestroyedMidSlideBeforeItsAutoClose",
         .frames = 300,
         .build = [](Stage& w) { OptionsAndPanel(w)->OnClickOption(); },
         .before =
             [](Stage& w, int frame) {
                 // These run before the frame, so the entries carry one less: 6 logs @5, 8 logs @7
                 // and 290 logs @289.
                 if (frame == 6 || frame == 8) LogPanelX(w);
                 if (frame == 6) w.scene.Destroy(w.scene.Find("UI/Panel"));
                 if (frame == 290) {
                     // A late click on the options button with the panel long gone. The final
                     // check shows that it leaves no automatic close pending.
                     w.scene.Find("Options")->GetComponent<OptionManager>()->OnClickOption();
                     LogPanelX(w);
                 }
             },
         .expected = {"panel.x=50@5", "panel gone@7", "panel gone@289"},
         .check =
             [](Stage& w) {
                 EXPECT_FALSE(w.scene.Find("Options")->GetComponent<OptionManager>()->IsInvoking());
             }},
        {.name = "OptionManagerDestroyedWithItsAutoCloseDue",
         .frames = 300,
         .build =
             [](Stage& w) {
                 OptionsAndPanel(w)->OnClickOption();
                 w.Make("A");
                 w.hooks["A"].update = [&w](Probe&) {
                     if (Time::frameCount() == 20) w.scene.Destroy(w.scene.Find("Options"));
                     // By frame 20, which is 0.4 s, the panel has slid in to x = 0. Frame 299 is
                     // close to 6 s; had an automatic close still come, the panel would have left
                     // 0.
                     if (Time::frameCount() == 20 || Time::frameCount() == 299) LogPanelX(w);
                 };
             },
         // Opened, then its owner goes: no close ever comes and the panel stays where it is.
         .expected = {"panel.x=0@20", "panel.x=0@299"},
         .check = [](Stage&) { EXPECT_FALSE(OptionManager::instance); }},
        {.name = "StaffStartUpStopsWhenItsSecondHelperRemovesTheEconomy",
         .frames = 20,
         .build =
             [](Stage& w) {
                 StaffEconomy(w, 3);
                 w.hooks["H"].awake = [&w](Probe&) {
                     // Helpers come five frames apart, in frames 1 and 6. The second is already
                     // counted while its Awake runs, so the economy is marked inside its own
                     // start-up routine, and the third helper is not made.
                     if (HelpersIn(w) == 2) w.scene.Destroy(w.scene.Find("Staff"));
                 };
             },
         .expected = {"H.Awake@1", "H.OnEnable@1", "H.Start@1", "H.Awake@6", "H.OnEnable@6", "H.Start@7"},
         .check =
             [](Stage& w) {
                 EXPECT_EQ(w.scene.Find("Staff"), nullptr);
                 EXPECT_EQ(HelpersIn(w), 2);
                 EXPECT_FALSE(SaveManager::instance);
             }},
        {.name = "StaffStartUpEndsWhenTheEconomyIsSwitchedOffMidway",
         .frames = 20,
         .build = [](Stage& w) { StaffEconomy(w, 3); },
         .before =
             [](Stage& w, int frame) {
                 // Off after the first helper and ahead of the second, which is due in frame 6.
                 // Back on before frame 10, it still has ten frames in which a restarted routine
                 // would show.
                 if (frame == 3) w.scene.Find("Staff")->SetActive(false);
                 if (frame == 10) w.scene.Find("Staff")->SetActive(true);
             },
         // Switched off, its routine is gone; switched on again it does not start over.
         .expected = {"H.Awake@1", "H.OnEnable@1", "H.Start@1"},
         .check = [](Stage& w) { EXPECT_EQ(HelpersIn(w), 1); }},
        {.name = "HelperArrivalRemovesTheHelper",
         .frames = 200,
         .build =
             [](Stage& w) {
                 StaffRow r = HelperAt(w, 1);
                 auto* agent = r.helper->sceneObject().GetComponent<AvoidanceAgent>();
                 // A copy of the helper's own handler, taken before it is replaced, so that the
                 // wrapper can run it first. The helper is then removed from inside its arrival,
                 // after it has acted on it.
                 const std::function<void()> own = agent->onArrive;
                 agent->onArrive = [own, &w] {
                     Log("H.arrived");
                     own();
                     w.scene.Destroy(w.scene.Find("H"));
                 };
             },
         .expected = {"H.Start@1", "H.arrived@105", "H.OnDisable@105", "H.OnDestroy@105"},
         .check = [](Stage& w) { EXPECT_EQ(w.scene.Find("H"), nullptr); }},
        {.name = "HelperRemovedBeforeItsPathIsAnswered",
         .frames = 3,
         .build =
             [](Stage& w) {
                 HelperAt(w, 1);
                 w.Make("A");
                 w.hooks["A"].update = [&w](Probe&) {
                     // The helper is marked in its first frame, with its request for a path still
                     // open; the answer must not reach it later.
                     if (SceneObject* h = w.scene.Find("H")) w.scene.Destroy(h);
                 };
             },
         .expected = {"H.Start@1", "H.OnDisable@1", "H.OnDestroy@1"},
         .check = [](Stage& w) { EXPECT_EQ(w.scene.Find("H"), nullptr); }},
        {.name = "HelperRemovedInTheFrameAPetTweensIntoItsHands",
         .frames = 200,
         .build =
             [](Stage& w) {
                 HelperAt(w, 2);
                 w.Make("A");  // after the helper: runs after its pick-up in the same frame
                 w.hooks["A"].update = [&w](Probe&) {
                     SceneObject* h = w.scene.Find("H");
                     // Waits for the first pet to be counted in the helper's hands, which happens
                     // while that pet is still on its way there. The test for destroying() keeps
                     // the entry from being logged again.
                     if (h && !h->destroying() && h->GetComponent<HelperAI>()->currentCount > 0) {
                         Log("A.removes H");
                         w.scene.Destroy(h);
                     }
                 };
             },
         .expected = {"H.Start@1", "A.removes H@106", "H.OnDisable@106", "H.OnDestroy@106"},
         // The pet went with it, and comes back in its hands at the next start.
         .check =
             [](Stage& w) {
                 EXPECT_EQ(w.scene.Find("H"), nullptr);
                 // Both pets must be accounted for between the helper's stored list and the room's
                 // stored number, so none is lost or counted twice.
                 EXPECT_EQ(StoredPets("staffpets0") + PlayerPrefs::GetInt("崽子数量r"), 2);
             }},
        {.name = "BedRemovedWhileAHelperUnloadsIntoIt",
         .frames = 400,
         .build =
             [](Stage& w) {
                 HelperAt(w, 3);
                 w.Make("A");
                 w.hooks["A"].update = [&w](Probe&) {
                     SceneObject* h = w.scene.Find("H");
                     SceneObject* bed = w.scene.Find("Bedb");
                     // Strikes when the first pet has been put down and the helper is still
                     // unloading.
                     if (h && bed && !bed->destroying() && bed->GetComponent<Bed>()->curPetCounts == 1) {
                         Log("A.removes the bed");
                         w.scene.Destroy(bed);
                     }
                 };
             },
         .expected = {"H.Start@1", "A.removes the bed@245"},
         // With no bed left, the one it still held and the room's last stay in its hands, and saved.
         .check =
             [](Stage& w) {
                 auto* h = w.scene.Find("H")->GetComponent<HelperAI>();
                 EXPECT_EQ(h->currentCount, 2);
                 EXPECT_EQ(StoredPets("staffpets0"), 2);
                 // The stored numbers still add up to three: one counted for the bed that went and
                 // two in the helper's hands.
                 EXPECT_EQ(PlayerPrefs::GetInt("petnum_b") + StoredPets("staffpets0") +
                               PlayerPrefs::GetInt("崽子数量r"),
                           3);
             }},
        {.name = "StaffPanelRefusalRemovesThePanel",
         .frames = 2,
         .build =
             [](Stage& w) {
                 StaffEconomy(w, 0);
                 Probe* p = w.Make("P");
                 w.hooks["P"].lifecycle = true;
                 auto* panel = p->sceneObject().AddComponent<HrPanel>();
                 panel->onRefused.AddListener(p, &Probe::Ping, "Ping");
                 // Destroys the panel from the event that Hire raises, so Hire has to finish on a
                 // marked object.
                 w.hooks["P"].ping = [&w](Probe& self) { w.scene.Destroy(&self.sceneObject()); };
                 panel->Hire();  // 800 of 0
                 // Back from Hire, the object is still found by name and is marked; it goes at the
                 // end of frame 1, after its Start.
                 Log(w.scene.Find("P")->destroying() ? "P marked" : "P kept");
             },
         .expected = {"P.Ping@0", "P marked@0", "P.Start@1", "P.OnDisable@1", "P.OnDestroy@1"},
         .check = [](Stage& w) { EXPECT_EQ(w.scene.Find("P"), nullptr); }},
    };
    return rows;
}

class Reentrancy : public ::testing::TestWithParam<Row> {
protected:
    // A member of the fixture, so it is made anew for each row before the body runs and outlives
    // the Stage, which is a local of the body.
    test::TestWorld world;
};

// Builds the row, then alternates its `before` call with a frame of 0.02 s. The log is compared
// with a non-fatal expectation, so the row's own check still runs when the order of calls is wrong
// and both results are reported.
TEST_P(Reentrancy, OutcomeOfEachCallback) {
    const Row& row = GetParam();
    Stage w;
    row.build(w);
    for (int frame = 1; frame <= row.frames; ++frame) {
        if (row.before) row.before(w, frame);
        w.scene.RunFrame(0.02f);
    }
    EXPECT_EQ(w.log, row.expected);
    if (row.check) row.check(w);
}

// Turns each row into a test of its own, named after the row. GoogleTest therefore needs the names
// to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, Reentrancy, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace cattery
