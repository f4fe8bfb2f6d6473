/*
 * Loads JSON text and fixture files through SceneLoader and inspects the resulting Scene by path,
 * or the message of the SceneLoadError. The component types declared here exist to be loaded: one
 * has fields of many value kinds, one receives event calls, and two append their lifecycle calls
 * to a process-wide list. LoaderEnv registers them once per process, then for each test sets the
 * search path, adds two in-memory resources and empties the list, so it must be built before a
 * load. Bad input is table driven: each row runs as its own test, which also checks that the scene
 * is left as it was.
 */
#include "platform/scene/SceneLoader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <glm/gtc/epsilon.hpp>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Template.h"
#include "platform/scene/TypeInfo.h"
#include "platform/scene/TypeRegistry.h"
#include "support/TestWorld.h"

namespace {

using namespace cattery;
namespace fs = std::filesystem;

// The function-local static is built on first use and shared by the tests of the process, so lines
// stay in it until someone clears them; the LoaderEnv constructor does so for each test. Returning
// a reference lets callers append to the list as well as clear it.
std::vector<std::string>& Journal() {
    static std::vector<std::string> j;
    return j;
}

// Receiver for bound events. Hit adds 1 and the Chinese-named method adds 100, so one total tells
// which of them ran: 101 means one call of each. Slot keeps its arguments in call order, which
// shows both the values passed and their sequence.
struct LoaderTarget : Component {
    int hits = 0;
    void Hit() { ++hits; }
    void HR_点击雇佣() { hits += 100; }
    std::vector<int32_t> slots;
    void Slot(int32_t i) { slots.push_back(i); }
    static void Describe(TypeInfo<LoaderTarget>& t) {
        // These strings are what the JSON text uses as field keys and as "method" names. slots is
        // not registered, so a file cannot fill it and its content comes from calls to Slot alone.
        t.Field("hits", &LoaderTarget::hits)
            .Method("Hit", &LoaderTarget::Hit)
            .Method("Slot", &LoaderTarget::Slot)
            .Method("HR_点击雇佣", &LoaderTarget::HR_点击雇佣);
    }
};

// An empty Describe still gives a type that can be registered and added to objects; it just offers
// no field or method names to a file.
struct LoaderOther : Component {
    static void Describe(TypeInfo<LoaderOther>&) {}
};

// Needs no content, because the tests compare shared pointers and so depend on identity alone. The
// type's name does matter: the MissingResource case expects "(TestTexture)" in the message.
struct TestTexture : Resource {};

// One component with scalars, references, shared resources, events and lists of these, down to a
// list of lists, so that a single object in a file can cover the conversions. The zero, false and
// empty defaults differ from the values LoadsEveryFieldKindAndPlacement expects, so a field that
// was silently skipped would make that test fail.
struct LoaderKinds : Component {
    bool flag = false;
    int32_t count = 0;
    int64_t big = 0;
    int64_t huge = 0;
    float speed = 0;
    float 购买速度 = 0;
    std::string label;
    glm::vec2 size{0};
    glm::vec3 offset{0};
    Color tint, tint2;
    Ref<SceneObject> obj;
    Ref<Transform> spot;
    Ref<LoaderTarget> target;
    std::shared_ptr<Template> prefab;
    std::shared_ptr<TestTexture> tex;
    Event onClick;
    std::vector<int32_t> ints;
    std::vector<int64_t> longs;
    std::vector<float> floats;
    std::vector<std::string> names;
    std::vector<glm::vec2> v2s;
    std::vector<glm::vec3> v3s;
    std::vector<Color> colors;
    std::vector<Ref<SceneObject>> objs;
    std::vector<Ref<Transform>> spots;
    std::vector<Ref<LoaderTarget>> targets;
    std::vector<std::shared_ptr<Template>> prefabs;
    std::vector<std::shared_ptr<TestTexture>> texs;
    std::vector<Event> events;
    std::vector<std::vector<int32_t>> grid;

    // Each string equals the name of its member. The expected messages in kBadCases quote several
    // of them, such as field "count", so renaming one means changing those texts and the JSON that
    // sets the field.
    static void Describe(TypeInfo<LoaderKinds>& t) {
        using K = LoaderKinds;
        t.Field("flag", &K::flag).Field("count", &K::count).Field("big", &K::big).Field("huge", &K::huge);
        t.Field("speed", &K::speed).Field("购买速度", &K::购买速度).Field("label", &K::label);
        t.Field("size", &K::size)
            .Field("offset", &K::offset)
            .Field("tint", &K::tint)
            .Field("tint2", &K::tint2);
        t.Field("obj", &K::obj).Field("spot", &K::spot).Field("target", &K::target);
        t.Field("prefab", &K::prefab).Field("tex", &K::tex).Field("onClick", &K::onClick);
        t.Field("ints", &K::ints)
            .Field("longs", &K::longs)
            .Field("floats", &K::floats)
            .Field("names", &K::names);
        t.Field("v2s", &K::v2s).Field("v3s", &K::v3s).Field("colors", &K::colors);
        t.Field("objs", &K::objs).Field("spots", &K::spots).Field("targets", &K::targets);
        t.Field("prefabs", &K::prefabs)
            .Field("texs", &K::texs)
            .Field("events", &K::events)
            .Field("grid", &K::grid);
    }
};

// Writes one line for each lifecycle call, for example "a1.Awake" and then "a1.OnEnable". The id
// comes from the JSON, so the loader has to fill the fields before it calls Awake; otherwise the
// line would be ".Awake" with no id in front.
struct LoaderJournal : Component {
    std::string id;
    void Awake() override { Journal().push_back(id + ".Awake"); }
    void OnEnable() override { Journal().push_back(id + ".OnEnable"); }
    static void Describe(TypeInfo<LoaderJournal>& t) { t.Field("id", &LoaderJournal::id); }
};

// Base<LoaderJournal> makes the inherited "id" loadable on this type too, which the ordering test
// relies on to tell its instances apart. The negative order ranks its Awake ahead of components
// left at the default.
struct LoaderEarly : LoaderJournal {
    static void Describe(TypeInfo<LoaderEarly>& t) { t.Base<LoaderJournal>().ExecutionOrder(-3); }
};

// CATTERY_TEST_FIXTURES is a macro, so it has to be defined when this is compiled. Both the direct
// file loads and the resource search path start from the folder returned here.
fs::path ScenesDir() {
    return fs::path(CATTERY_TEST_FIXTURES) / "scenes";
}

// Registers the test types and points the resource store of a world of the test's own at the fixtures.
struct LoaderEnv {
    // gtest builds a new fixture object for each test, so the static flag keeps the types from
    // being registered again while the rest of the body runs every time. The members declared
    // further down are initialised before this body starts, which is why tex0 and tplOne can
    // already be handed to the store here.
    LoaderEnv() {
        static bool registered = false;
        if (!registered) {
            // Targets first, so that reference fields name them by their registered names.
            TypeRegistry::Register<LoaderTarget>("LoaderTarget");
            TypeRegistry::Register<LoaderOther>("LoaderOther");
            TypeRegistry::Register<LoaderKinds>("LoaderKinds");
            TypeRegistry::Register<LoaderJournal>("LoaderJournal");
            TypeRegistry::Register<LoaderEarly>("LoaderEarly");
            registered = true;
        }
        // Resource names such as "templates/lamp" are then looked up below the scenes folder.
        Resources::SetSearchPaths({ScenesDir()});
        // Entries added from memory: the two names resolve without a file behind them, and the
        // tests can compare a loaded field with the very pointers held by this object.
        Resources::Add<TestTexture>("GroundTex/tex0", tex0);
        Resources::Add<Template>("Tpl/one", tplOne);
        Journal().clear();
    }
    LoaderEnv(const LoaderEnv&) = delete;
    LoaderEnv& operator=(const LoaderEnv&) = delete;

    // Declared ahead of the two resources, so the world is built before them and destroyed after
    // them.
    test::TestWorld world;
    std::shared_ptr<TestTexture> tex0 = std::make_shared<TestTexture>();
    std::shared_ptr<Template> tplOne = std::make_shared<Template>();
};

class SceneLoaderTest : public ::testing::Test {
protected:
    // The last argument takes the place of a file name in error messages, which is why the
    // expected texts for inline cases begin with "inline.json: ".
    void Load(const std::string& json) { SceneLoader::LoadSceneFromString(scene, json, "inline.json"); }
    template <class T>
    T* Get(const char* path) {
        // Gives null both for a path that leads nowhere and for an object without a T, so a caller
        // has to assert the result before using it.
        SceneObject* o = scene.Find(path);
        return o ? o->GetComponent<T>() : nullptr;
    }

    // Must stay above scene: members are built in order of declaration and destroyed in reverse,
    // so the world and the registered types exist before the scene is made, and the world goes
    // away after it.
    LoaderEnv env;
    Scene scene;
};

// Checks one loaded file against literal values. The objects and the LoaderKinds component are
// asserted first because the later lines dereference them, and a null there would crash the run
// instead of failing one test.
TEST_F(SceneLoaderTest, LoadsEveryFieldKindAndPlacement) {
    SceneLoader::LoadScene(scene, ScenesDir() / "kinds.json");
    EXPECT_EQ(scene.name, "KindsScene");
    SceneObject* shop = scene.Find("Shop");
    SceneObject* yard = scene.Find("Yard");
    SceneObject* bed = scene.Find("Shop/Bed1");
    ASSERT_TRUE(shop && yard && bed);
    auto* k = shop->GetComponent<LoaderKinds>();
    ASSERT_NE(k, nullptr);

    EXPECT_EQ(shop->tag, "Shop");
    EXPECT_EQ(shop->layer, 5);
    EXPECT_EQ(shop->transform().localPosition(), glm::vec3(1, 2, 3));
    // epsilonEqual yields one bool per axis and glm::all joins them. Angles may be off by up to
    // 0.001 degrees, while position and scale have to match exactly.
    EXPECT_TRUE(
        glm::all(glm::epsilonEqual(shop->transform().localEulerAngles(), glm::vec3(0, 90, 0), 1e-3f)));
    EXPECT_EQ(shop->transform().localScale(), glm::vec3(2));
    // The object's active flag and the component's enabled flag are separate settings, and both
    // must arrive as false. Neither may keep the loader from filling references into this subtree,
    // which the target check below relies on.
    EXPECT_FALSE(bed->activeSelf());
    EXPECT_FALSE(bed->GetComponent<LoaderTarget>()->enabled());
    EXPECT_EQ(scene.Find("Shop/Bed1/catpos")->transform().localPosition(), glm::vec3(0, 0.4f, 0));

    EXPECT_TRUE(k->flag);
    // The lowest value a 32-bit field can hold. The other end is covered by the IntOutOfRange
    // case, where 2147483648, one above the maximum, is refused.
    EXPECT_EQ(k->count, INT32_MIN);
    // This is 2^53 + 1, which a double cannot represent: a value that passed through one would
    // come out as 9007199254740992. The check therefore shows that 64-bit integers are read
    // without a detour through floating point.
    EXPECT_EQ(k->big, 9007199254740993LL);
    EXPECT_EQ(k->huge, INT64_MIN);
    EXPECT_FLOAT_EQ(k->speed, 1.5f);
    EXPECT_FLOAT_EQ(k->购买速度, 0.25f);
    EXPECT_EQ(k->label, "小猫 cat ✓");
    EXPECT_EQ(k->size, glm::vec2(3, 4));
    EXPECT_EQ(k->offset, glm::vec3(0.5f, -1, 2));
    EXPECT_EQ(k->tint, Color(1, 0.5f, 0, 1));
    // An alpha of 128/255 is about 0.502, a byte channel scaled to 0..1 and not an exact half, so
    // comparing with 0.5 would fail.
    EXPECT_EQ(k->tint2, Color(1, 0, 0, 128.0f / 255.0f));

    EXPECT_EQ(k->obj.get(), yard) << "forward reference to a later top-level object";
    EXPECT_EQ(k->spot.get(), &scene.Find("Shop/Bed1/catpos")->transform());
    EXPECT_EQ(k->target.get(), bed->GetComponent<LoaderTarget>())
        << "component reference into an inactive child";
    // Pointer equality with the objects LoaderEnv put into the store: the field has to share the
    // stored resource, not hold a new one of equal content.
    EXPECT_EQ(k->prefab, env.tplOne);
    EXPECT_EQ(k->tex, env.tex0);
    // Just the number of calls is checked here. Which methods they reach is left to
    // BoundEventsCallTheNamedMethodsOnTheirTargets, which loads the same file and invokes the
    // event.
    ASSERT_EQ(k->onClick.size(), 2u);

    EXPECT_EQ(k->ints, (std::vector<int32_t>{1, -2, 3}));
    EXPECT_EQ(k->longs, (std::vector<int64_t>{-1, 123456789012345678LL}));
    EXPECT_EQ(k->floats, (std::vector<float>{0.5f, 2.0f}));
    EXPECT_EQ(k->names, (std::vector<std::string>{"a", "猫"}));
    EXPECT_EQ(k->v2s, (std::vector<glm::vec2>{{1, 2}}));
    EXPECT_EQ(k->v3s, (std::vector<glm::vec3>{{1, 2, 3}, {4, 5, 6}}));
    EXPECT_EQ(k->colors, (std::vector<Color>{{0, 1, 0, 1}, {0, 0, 1, 0.5f}}));
    // Sizes are asserted, not merely expected, before a list is indexed: with a list that is too
    // short, reading the missing element would be undefined behaviour.
    ASSERT_EQ(k->objs.size(), 3u);
    EXPECT_EQ(k->objs[0].get(), shop);
    // A null entry keeps its slot. Were it dropped, yard would move from index 2 to index 1 and
    // the list would have two elements.
    EXPECT_FALSE(k->objs[1]);
    EXPECT_EQ(k->objs[2].get(), yard);
    ASSERT_EQ(k->spots.size(), 2u);
    EXPECT_EQ(k->spots[0].get(), &scene.Find("Shop/Bed1/spots/0")->transform());
    EXPECT_EQ(k->spots[1].get(), &scene.Find("Shop/Bed1/spots/1")->transform());
    ASSERT_EQ(k->targets.size(), 2u);
    EXPECT_EQ(k->targets[0].get(), yard->GetComponent<LoaderTarget>())
        << "first component of the type, not the first";
    EXPECT_EQ(k->targets[1].get(), bed->GetComponent<LoaderTarget>());
    EXPECT_EQ(k->prefabs, (std::vector<std::shared_ptr<Template>>{env.tplOne, nullptr}));
    EXPECT_EQ(k->texs, (std::vector<std::shared_ptr<TestTexture>>{env.tex0}));
    ASSERT_EQ(k->events.size(), 2u);
    EXPECT_EQ(k->events[0].size(), 1u);
    // An event without calls is still an element of the list, just as the empty middle row of grid
    // below has to survive between {1, 2} and {3}.
    EXPECT_EQ(k->events[1].size(), 0u);
    EXPECT_EQ(k->grid, (std::vector<std::vector<int32_t>>{{1, 2}, {}, {3}}));
}

TEST_F(SceneLoaderTest, BoundEventsCallTheNamedMethodsOnTheirTargets) {
    SceneLoader::LoadScene(scene, ScenesDir() / "kinds.json");
    auto* k = Get<LoaderKinds>("Shop");
    auto* bed = Get<LoaderTarget>("Shop/Bed1");
    auto* yard = Get<LoaderTarget>("Yard");
    ASSERT_TRUE(k && bed && yard);
    // The totals identify the calls. After onClick, 1 on the bed is one Hit and 100 on the yard is
    // one call of the Chinese-named method. events[0] then adds a single Hit to the yard, giving
    // 101, and must leave the bed at 1.
    k->onClick.Invoke();
    EXPECT_EQ(bed->hits, 1);
    EXPECT_EQ(yard->hits, 100) << "the Chinese method name binds too";
    k->events[0].Invoke();
    EXPECT_EQ(yard->hits, 101);
    EXPECT_EQ(bed->hits, 1);
}

// The path "." leads to the object that carries the event, here the template's root, which holds
// both components. The calls are bound on the prototype first, so instantiating has to redirect
// each target to the new copy while keeping its int.
TEST_F(SceneLoaderTest, EventsPassTheirIntToMethodsTakingOneAndTemplateCopiesKeepIt) {
    // Two close buttons of one template bound to one method, each with its own slot index, beside a
    // call without argument; every copy's calls go to that copy's own target.
    auto tpl = SceneLoader::LoadTemplateFromString(
        R"({ "name": "Slots", "components": [ { "type": "LoaderTarget" },
               { "type": "LoaderKinds", "onClick": [
                   { "ref": ".", "component": "LoaderTarget", "method": "Slot", "int": 1 },
                   { "ref": ".", "component": "LoaderTarget", "method": "Hit" },
                   { "ref": ".", "component": "LoaderTarget", "method": "Slot", "int": -7 } ] } ] })",
        "slots.json", "Tpl/slots");
    ASSERT_TRUE(tpl);
    SceneObject* a = scene.Instantiate(*tpl);
    SceneObject* b = scene.Instantiate(*tpl);
    // One copy is invoked twice and the other once, so the results differ and a call that went to
    // the wrong copy would show. The first ends with slots 1, -7, 1, -7 and 2 hits, the second
    // with 1, -7 and 1 hit. The order also proves that calls run in the order they were listed.
    a->GetComponent<LoaderKinds>()->onClick.Invoke();
    a->GetComponent<LoaderKinds>()->onClick.Invoke();
    b->GetComponent<LoaderKinds>()->onClick.Invoke();
    EXPECT_EQ(a->GetComponent<LoaderTarget>()->slots, (std::vector<int32_t>{1, -7, 1, -7}));
    EXPECT_EQ(a->GetComponent<LoaderTarget>()->hits, 2);
    EXPECT_EQ(b->GetComponent<LoaderTarget>()->slots, (std::vector<int32_t>{1, -7}));
    EXPECT_EQ(b->GetComponent<LoaderTarget>()->hits, 1);

    // Code binds the same way; a delayed call by name cannot pass the int and says so.
    Event ev;
    // The 4 is bound when the listener is added, so ev.Invoke() takes no argument and Slot still
    // receives 4. It lands behind the 1 and -7 already recorded.
    ev.AddListener(b->GetComponent<LoaderTarget>(), &LoaderTarget::Slot, 4, "Slot");
    ev.Invoke();
    EXPECT_EQ(b->GetComponent<LoaderTarget>()->slots, (std::vector<int32_t>{1, -7, 4}));
    EXPECT_FALSE(b->GetComponent<LoaderTarget>()->Invoke("Slot", 0.1f));
}

TEST_F(SceneLoaderTest, AwakeFollowsDocumentOrderUnlessAnOrderIsGiven) {
    // LoaderEarly's type runs at -3 unless the data says otherwise.
    Load(R"({ "objects": [
        { "name": "A", "components": [ { "type": "LoaderJournal", "id": "a1" }, { "type": "LoaderJournal", "id": "a2" } ],
          "children": [ { "name": "B", "components": [ { "type": "LoaderJournal", "id": "b" },
                                                       { "type": "LoaderEarly", "id": "typeEarly" } ] } ] },
        { "name": "C", "components": [ { "type": "LoaderJournal", "id": "c" },
                                       { "type": "LoaderEarly", "id": "typeReset", "order": 0 },
                                       { "type": "LoaderJournal", "id": "early", "order": -5 } ] } ] })");
    const std::vector<std::string> awakes = [] {
        std::vector<std::string> a;
        // Keeps just the Awake lines and cuts the suffix: ".Awake" has 6 characters, so "a1.Awake"
        // becomes "a1". The OnEnable lines in between would otherwise hide the order being tested.
        for (const std::string& line : Journal())
            if (line.ends_with(".Awake")) a.push_back(line.substr(0, line.size() - 6));
        return a;
    }();
    // Lower orders come first: early at -5, then typeEarly at its type's -3. The others share the
    // default rank and follow the document, parent before child: a1, a2, b, c, typeReset.
    // typeReset is a LoaderEarly as well, but its explicit 0 replaces the type's -3, so it falls
    // back to its written place at the end.
    EXPECT_EQ(awakes, (std::vector<std::string>{"early", "typeEarly", "a1", "a2", "b", "c", "typeReset"}));
    // With fewer than two lines, the index below would read past the end of the list.
    ASSERT_GE(Journal().size(), 2u);
    EXPECT_EQ(Journal()[1], "early.OnEnable") << "each component's OnEnable follows its own Awake";
}

// The order of keys inside a JSON object must not matter. Here "children" is written before
// "components", so a loader that woke components while reading through the text would log the
// child first.
TEST_F(SceneLoaderTest, ChildrenWrittenBeforeComponentsStillAwakeAfterTheirParent) {
    Load(R"({ "objects": [ { "name": "P",
        "children": [ { "name": "K", "components": [ { "type": "LoaderJournal", "id": "child" } ] } ],
        "components": [ { "type": "LoaderJournal", "id": "parent" } ] } ] })");
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"parent.Awake", "parent.OnEnable", "child.Awake", "child.OnEnable"}));
}

// Loading an inactive object creates it and its subtree without lifecycle calls. Showing it runs
// the calls held back, parent before child. The disabled component "off" gets Awake but no
// OnEnable, and Inner, which is active itself and was hidden just by its parent, gets both.
TEST_F(SceneLoaderTest, HiddenObjectsAwakeWhenFirstShown) {
    Load(R"({ "objects": [
        { "name": "Shown", "components": [ { "type": "LoaderJournal", "id": "shown" } ] },
        { "name": "Hidden", "active": false,
          "components": [ { "type": "LoaderJournal", "id": "hidden" },
                          { "type": "LoaderJournal", "id": "off", "enabled": false } ],
          "children": [ { "name": "Inner", "components": [ { "type": "LoaderJournal", "id": "inner" } ] } ] } ] })");
    EXPECT_EQ(Journal(), (std::vector<std::string>{"shown.Awake", "shown.OnEnable"}));
    // Separates the calls made during the load from those that SetActive causes, so the second
    // comparison sees the latter alone.
    Journal().clear();
    scene.Find("Hidden")->SetActive(true);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"hidden.Awake", "hidden.OnEnable", "off.Awake",
                                                   "inner.Awake", "inner.OnEnable"}));
}

// An empty string means success; otherwise the returned text is the error message. The messages
// are searched with find and not compared whole, which leaves room for a directory in front of the
// file name.
TEST_F(SceneLoaderTest, TryLoadSceneReportsInsteadOfThrowing) {
    EXPECT_EQ(SceneLoader::TryLoadScene(scene, ScenesDir() / "kinds.json"), "");
    EXPECT_NE(scene.Find("Shop"), nullptr);
    const std::string msg = SceneLoader::TryLoadScene(scene, ScenesDir() / "bad_field.json");
    EXPECT_NE(msg.find("bad_field.json: object \"Shop/Bed1\", component \"LoaderKinds\", field \"countt\": "
                       "unknown field"),
              std::string::npos)
        << msg;
    const std::string missing = SceneLoader::TryLoadScene(scene, ScenesDir() / "no_such_file.json");
    EXPECT_NE(missing.find("no_such_file.json: cannot open the file"), std::string::npos) << missing;
}

// One bad file per case: the load fails with one message naming the file, the place and the reason, and the
// scene keeps only what it had.
struct BadCase {
    // Becomes the last part of the gtest name, so it must be unique within the table and consist
    // of ASCII letters, digits and underscores.
    const char* name;
    const char* file;  // a fixture under scenes/, or null for the inline text
    // A std::string and not a pointer, because many rows put their text together with Shop or the
    // nesting helpers and the result needs an owner. Not used when file is set.
    std::string json;
    // Each part has to occur somewhere in the message. Their order and the text between them are
    // not checked, which helps where a message holds a column number that is awkward to pin down.
    std::vector<std::string> expect;
};

// gtest finds this overload by argument-dependent lookup when it prints a parameter. Without it, a
// struct it cannot print is shown as raw bytes.
void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

// Most cases: { "objects": [ Shop { Bed1 { catpos } } ] } with the bad bit in Shop's components or children.
std::string Shop(const char* components, const char* extraChildren) {
    // The arguments are pasted in as raw text. components lands inside the brackets of Shop's
    // list, while extraChildren follows Bed1's closing brace, so a non-empty value has to start
    // with a comma, as in: , { "name": "Bed1" }. Both may be empty. The text around them is valid,
    // so an error stems from what was pasted in.
    return std::string(R"({ "objects": [ { "name": "Shop", "components": [ )") + components +
           R"( ], "children": [ { "name": "Bed1",
               "components": [ { "type": "LoaderTarget" }, { "type": "LoaderJournal", "id": "bed" } ],
               "children": [ { "name": "catpos" } ] } )" +
           extraChildren + " ] } ] }";
}

// n must not be negative, since the cast would turn it into a huge size for reserve. Zero gives an
// empty string, which NestedObjects needs for a single level. Reserving up front avoids repeated
// growth for the cases with tens of thousands of repeats.
std::string Repeat(std::string_view s, int n) {
    std::string out;
    out.reserve(s.size() * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// A value nested `levels` lists deep around 1.
std::string NestedArrays(int levels) {
    // Two levels give [[1]]. The cases use 65, one past the stated limit of 64, and 70000, which
    // is far beyond it.
    return Repeat("[", levels) + "1" + Repeat("]", levels);
}

// A scene whose first object has children `levels` deep in all (each named "A"), the last holding `inner`.
std::string NestedObjects(int levels, const std::string& inner = R"("name": "A")") {
    // Writes levels - 1 wrappers and then the innermost object, so levels counts objects: with 2
    // the text is an A holding one child A. inner replaces the whole body of the last object, its
    // name included, which is how a template instance gets to the bottom of the chain.
    return R"({ "objects": [ )" + Repeat(R"({ "name": "A", "children": [ )", levels - 1) + "{ " + inner +
           " }" + Repeat(" ] }", levels - 1) + " ] }";
}

// A row holds the test name, a fixture file or null, the inline text and the expected message
// parts. The parts quote the loader's wording, so changing a message means changing its row.
// Limits are probed close to the edge where possible: layer 32, the int 2147483648, the 64-bit
// string 9223372036854775808, 65 array levels and 257 object levels are each one past the last
// accepted value.
const BadCase kBadCases[] = {
    {"MalformedJson", "bad_syntax.json", "", {"bad_syntax.json: malformed JSON at line 4, column 5"}},
    {"TopLevelNotAnObject", nullptr, "[1, 2]", {"inline.json: a scene file is"}},
    {"UnknownTopLevelKey", nullptr, R"({ "objets": [] })", {"inline.json: unknown top-level key \"objets\""}},
    {"UnknownObjectKey",
     nullptr,
     R"({ "objects": [ { "name": "Shop", "positon": [0, 0, 0] } ] })",
     {"object \"Shop\", key \"positon\": unknown key"}},
    {"ObjectWithoutName",
     nullptr,
     R"({ "objects": [ { "name": "Shop", "children": [ { "tag": "Bed" } ] } ] })",
     {"object \"Shop/children[0]\": object without a name"}},
    {"NameWithSlash",
     nullptr,
     R"({ "objects": [ { "name": "Shop/Bed" } ] })",
     {"objects[0]: \"name\" must be a non-empty string without '/'"}},
    {"BadPlacement",
     nullptr,
     R"({ "objects": [ { "name": "Shop", "position": [1, 2] } ] })",
     {"object \"Shop\", key \"position\": expected [x, y, z], got [1,2]"}},
    {"LayerOutOfRange",
     nullptr,
     R"({ "objects": [ { "name": "Shop", "layer": 32 } ] })",
     {"object \"Shop\", key \"layer\": 32 is out of range"}},
    {"UnknownComponentType",
     nullptr,
     Shop(R"({ "type": "Bedd" })", ""),
     {"object \"Shop\", component \"Bedd\": unknown component type"}},
    {"ComponentWithoutType",
     nullptr,
     Shop(R"({ "count": 1 })", ""),
     {"object \"Shop\", components[0]: component without a \"type\""}},
    {"UnknownField",
     "bad_field.json",
     "",
     {"bad_field.json: object \"Shop/Bed1\", component \"LoaderKinds\", field \"countt\": unknown field"}},
    {"StringForInt",
     nullptr,
     Shop(R"({ "type": "LoaderKinds", "count": "eight" })", ""),
     {"component \"LoaderKinds\", field \"count\": expected an integer", "got \"eight\""}},
    {"IntOutOfRange",
     nullptr,
     Shop(R"({ "type": "LoaderKinds", "count": 2147483648 })", ""),
     {"field \"count\": 2147483648 is out of range (32-bit int)"}},
    {"FractionForInt",
     nullptr,
     Shop(R"({ "type": "LoaderKinds", "count": 2.5 })", ""),
     {"field \"count\": expected an integer", "got 2.5"}},
    {"BoolForFloat",
     nullptr,
     Shop(R"({ "type": "LoaderKinds", "speed": true })", ""),
     {"field \"speed\": expected a number (float), got true"}},
    {"NumberForText",
     nullptr,
     Shop(R"({ "type": "LoaderKinds", "label": 3 })", ""),
     {"field \"label\": expected a string (text), got 3"}},
    {"Int64BadString",
     nullptr,
     Shop(R"({ "type": "LoaderKinds", "big": "12a" })", ""),
     {"field \"big\": expected an integer or a decimal string (64-bit int)"}},
    {"Int64StringOutOfRange",
     nullptr,
     Shop(R"({ "type": "LoaderKinds", "big": "9223372036854775808" })", ""),
     {"field \"big\": \"9223372036854775808\" is out of range"}},
    {"ShortVec3",
     nullptr,
     Shop(R"({ "type": "LoaderKinds", "offset": [1, 2] })", ""),
     {"field \"offset\": expected [x, y, z], got [1,2]"}},
    {"ColourOutOfRange",
     nullptr,
     Shop(R"({ "type": "LoaderKinds", "tint": [255, 0, 0] })", ""),
     {"field \"tint\": colour channels are 0..1"}},
    {"BadHexColour",
     nullptr,
     Shop(R"({ "type": "LoaderKinds", "tint": "#12345" })", ""),
     {"field \"tint\": expected [r, g, b]"}},
    {"BadListElement",
     nullptr,
     Shop(R"({ "type": "LoaderKinds", "ints": [1, "two"] })", ""),
     {"field \"ints[1]\": expected an integer"}},
    {"TemplateValueForRef",
     nullptr,
     Shop(R"({ "type": "LoaderKinds", "obj": { "template": "Tpl/one" } })", ""),
     {"field \"obj\": expected { \"ref\": \"path\" } or null (object reference)"}},
    {"RefNotFound",
     nullptr,
     Shop(R"({ "type": "LoaderKinds", "obj": { "ref": "Shop/Bed2" } })", ""),
     {"field \"obj\": reference \"Shop/Bed2\": no object at this path in the file"}},
    {"RefToObjectOfAnotherFile",
     nullptr,
     Shop(R"({ "type": "LoaderKinds", "obj": { "ref": "Existing" } })", ""),
     {"reference \"Existing\": no object at this path in the file"}},
    {"RefThroughSameNamedSiblings",
     nullptr,
     Shop(R"({ "type": "LoaderKinds", "spots": [ { "ref": "Shop/Bed1/catpos" } ] })",
          R"(, { "name": "Bed1" })"),
     {"field \"spots[0]\": reference \"Shop/Bed1/catpos\" is ambiguous: 2 objects have the path "
      "\"Shop/Bed1\""}},
    {"RefWithoutTheComponent",
     nullptr,
     Shop(R"({ "type": "LoaderKinds", "target": { "ref": "Shop/Bed1/catpos" } })", ""),
     {"field \"target\": reference \"Shop/Bed1/catpos\": object \"Shop/Bed1/catpos\" has no \"LoaderTarget\" "
      "component"}},
    {"MissingTemplateField",
     nullptr,
     Shop(R"({ "type": "LoaderKinds", "prefab": { "template": "Pets/none" } })", ""),
     {"field \"prefab\": missing template \"Pets/none\""}},
    {"MissingTemplateChild",
     nullptr,
     Shop("", R"(, { "template": "Pets/none", "name": "pet" })"),
     {"object \"Shop/pet\": missing template \"Pets/none\""}},
    {"UnsafeTemplatePath",
     nullptr,
     Shop(R"({ "type": "LoaderKinds", "prefab": { "template": "../secret" } })", ""),
     {"field \"prefab\": refused template path \"../secret\""}},
    {"MissingResource",
     nullptr,
     Shop(R"({ "type": "LoaderKinds", "tex": { "resource": "GroundTex/none" } })", ""),
     {"field \"tex\": missing resource \"GroundTex/none\" (TestTexture)"}},
    {"UnknownEventMethod",
     nullptr,
     Shop(
         R"({ "type": "LoaderKinds", "onClick": [ { "ref": "Shop/Bed1", "component": "LoaderTarget", "method": "Hitt" } ] })",
         ""),
     {"field \"onClick[0]\": unknown method \"Hitt\" of \"LoaderTarget\""}},
    {"EventTargetLacksComponent",
     nullptr,
     Shop(
         R"({ "type": "LoaderKinds", "onClick": [ { "ref": "Shop", "component": "LoaderTarget", "method": "Hit" } ] })",
         ""),
     {"field \"onClick[0]\": object \"Shop\" has no \"LoaderTarget\" component"}},
    {"EventEntryMissingMethod",
     nullptr,
     Shop(R"({ "type": "LoaderKinds", "onClick": [ { "ref": "Shop", "component": "LoaderTarget" } ] })", ""),
     {"field \"onClick[0]\": expected { \"ref\": ..., \"component\": ..., \"method\": ... }"}},
    {"EventIntMissingForAMethodTakingOne",
     nullptr,
     Shop(
         R"({ "type": "LoaderKinds", "onClick": [ { "ref": "Shop/Bed1", "component": "LoaderTarget", "method": "Slot" } ] })",
         ""),
     {"field \"onClick[0]\": method \"Slot\" of \"LoaderTarget\" takes an int: give it as \"int\""}},
    {"EventIntGivenToAMethodWithoutArgument",
     nullptr,
     Shop(
         R"({ "type": "LoaderKinds", "onClick": [ { "ref": "Shop/Bed1", "component": "LoaderTarget", "method": "Hit", "int": 0 } ] })",
         ""),
     {"field \"onClick[0]\": method \"Hit\" of \"LoaderTarget\" takes no argument, but \"int\" is given"}},
    {"EventIntNotAnInteger",
     nullptr,
     Shop(
         R"({ "type": "LoaderKinds", "onClick": [ { "ref": "Shop/Bed1", "component": "LoaderTarget", "method": "Slot", "int": 1.5 } ] })",
         ""),
     {"field \"onClick[0].int\": ", "1.5"}},
    {"EventIntAsText",
     nullptr,
     Shop(
         R"({ "type": "LoaderKinds", "onClick": [ { "ref": "Shop/Bed1", "component": "LoaderTarget", "method": "Slot", "int": "0" } ] })",
         ""),
     {"field \"onClick[0]\": expected { \"ref\": ..., \"component\": ..., \"method\": ... }"}},
    {"ComponentsOnTemplateInstance",
     nullptr,
     Shop("", R"(, { "template": "templates/lamp", "name": "lamp", "components": [] })"),
     {"object \"Shop/lamp\": key \"components\": not allowed on a template instance"}},
    // Fails after a template copy was placed and references were half set: all of it must go.
    {"BrokenRefAfterTemplateChild",
     nullptr,
     Shop(R"({ "type": "LoaderKinds", "obj": { "ref": "Shop/lamp" }, "target": { "ref": "Shop/lamp/bulb" },
               "spot": { "ref": "Shop/lamp/nose" } })",
          R"(, { "template": "templates/lamp", "name": "lamp" })"),
     {"field \"spot\": reference \"Shop/lamp/nose\": no object at this path"}},
    // Deep nesting: refused with the place named, before anything recurses through it (formatting the
    // value for the message, building the objects).
    {"ArraysNestedDeepForAFloat",
     nullptr,
     Shop((R"({ "type": "LoaderKinds", "speed": )" + NestedArrays(70000) + " }").c_str(), ""),
     {"inline.json: object \"Shop\", component \"LoaderKinds\", field \"speed\": the value nests deeper "
      "than 64 levels"}},
    {"ArraysNestedDeepForAList",
     nullptr,
     Shop((R"({ "type": "LoaderKinds", "grid": )" + NestedArrays(65) + " }").c_str(), ""),
     {"field \"grid\": the value nests deeper than 64 levels"}},
    {"ArraysNestedDeepAtTheTop",
     nullptr,
     NestedArrays(70000),
     {"inline.json: the top-level value nests deeper than 64 levels"}},
    {"ArraysNestedDeepForAPosition",
     nullptr,
     R"({ "objects": [ { "name": "Shop", "position": )" + NestedArrays(70000) + " } ] }",
     {"inline.json: object \"Shop\", key \"position\": the value nests deeper than 64 levels"}},
    {"ObjectsNestedDeep",
     nullptr,
     NestedObjects(20000),
     {"object \"A/A/A/.../A/A/A (256 levels)\", key \"children\": objects nest deeper than 256 levels"}},
    {"ObjectsNestedOneLevelTooDeep", nullptr, NestedObjects(257), {"objects nest deeper than 256 levels"}},
    {"TemplateCopyNestedTooDeep",
     nullptr,
     NestedObjects(256, R"("template": "templates/lamp", "name": "lamp")"),
     {"key \"children\": template \"templates/lamp\" is 2 levels deep; at level 256 its objects would nest "
      "deeper than 256 levels"}},
    // Names that come later in the text than the nesting: the place is given by list indices.
    {"NamesAfterTheNesting",
     nullptr,
     R"({ "objects": [ { "name": "Shop" }, { "children": [ { "components": [ { "speed": )" +
         NestedArrays(65) + R"(, "type": "LoaderKinds" } ], "name": "Bed" } ], "name": "Yard" } ] })",
     {"inline.json: object \"objects[1]/children[0]\", component \"components[0]\", field \"speed\": the "
      "value nests deeper than 64 levels"}},
    // Numbers too large for their field, or for any field.
    {"NumberBeyondADouble",
     nullptr,
     "{ \"objects\": [ { \"name\": \"Shop\",\n  \"position\": [1e999, 0, 0] } ] }",
     {"inline.json: line 2, column 16: the number 1e999 is out of range"}},
    {"LongIntegerBeyondADouble",
     nullptr,
     Shop((R"({ "type": "LoaderKinds", "big": -)" + Repeat("9", 400) + " }").c_str(), ""),
     {"inline.json: line 1, column ", "the number -" + Repeat("9", 31) + "... is out of range"}},
    {"ExponentForAnInt",
     nullptr,
     Shop(R"({ "type": "LoaderKinds", "count": 1e12 })", ""),
     {"field \"count\": 1000000000000.0 is out of range (32-bit int)"}},
    {"ExponentForAFloat",
     nullptr,
     Shop(R"({ "type": "LoaderKinds", "speed": 1e300 })", ""),
     {"field \"speed\": 1e+300 is out of float range"}},
    {"AFolderForAFile", "templates", "", {"templates: is a folder, not a file"}},
};

// The accepting side of the nesting limit: the depths used here must load, while the kBadCases
// rows go one level further and must be refused.
TEST_F(SceneLoaderTest, NestingUpToTheLimitsLoads) {
    Load(NestedObjects(256));
    // A path of 256 names, 255 times "A/" and a final "A", so finding it proves that the deepest
    // object was built too.
    EXPECT_NE(scene.Find(Repeat("A/", 255) + "A"), nullptr);
    // A separate scene, because a second root named "A" in the first one would give these long
    // paths two possible starts.
    Scene other;
    SceneLoader::LoadSceneFromString(
        other, NestedObjects(255, R"("template": "templates/lamp", "name": "lamp")"), "inline.json");
    // The lamp template is two levels deep, lamp and bulb. With its root at level 255 the bulb
    // sits at 255 + 2 - 1 = 256 and is accepted; the TemplateCopyNestedTooDeep row puts the root
    // at 256, which would take the bulb to 257.
    EXPECT_NE(other.Find(Repeat("A/", 254) + "lamp/bulb"), nullptr);
}

// Holds the same members in the same order as SceneLoaderTest and adds the table row as parameter.
// gtest builds a new object for each row, so a scene is not carried over from one bad load to the
// next.
class SceneLoadErrors : public ::testing::TestWithParam<BadCase> {
protected:
    LoaderEnv env;
    Scene scene;
};

TEST_P(SceneLoadErrors, FailTheWholeFileWithOneMessage) {
    const BadCase& c = GetParam();
    // An object that is there before the load. The RefToObjectOfAnotherFile row names it to show
    // that paths do not reach outside the loaded file, and the checks at the end use it to see
    // that nothing was removed from the scene or attached to it.
    SceneObject* existing = scene.CreateObject("Existing");
    existing->AddComponent<LoaderTarget>();
    const size_t before = scene.objectCount();

    LogCapture log;
    std::string msg;
    try {
        if (c.file)
            SceneLoader::LoadScene(scene, ScenesDir() / c.file);
        else
            SceneLoader::LoadSceneFromString(scene, c.json, "inline.json");
        // Reached when the load did not throw. ADD_FAILURE records the failure but does not end
        // the test, so the checks below still report what the load left behind.
        ADD_FAILURE() << "loaded without an error";
    } catch (const SceneLoadError& e) {
        // The text is copied because the exception ends with this handler. Just SceneLoadError is
        // caught: with another exception type the test fails, since the loader is expected to
        // report bad data in this one way.
        msg = e.what();
    }
    for (const std::string& part : c.expect)
        EXPECT_NE(msg.find(part), std::string::npos) << "message: " << msg;
    EXPECT_EQ(msg.find('\n'), std::string::npos) << "one message: " << msg;

    // The count, the roots and the children are checked separately because each can miss
    // something: a subtree hung under the existing object would leave the roots as they were, and
    // an object swapped for another would leave the count unchanged.
    EXPECT_EQ(scene.objectCount(), before);
    // Asserted because front() on an empty list is undefined behaviour.
    ASSERT_EQ(scene.roots().size(), 1u);
    EXPECT_EQ(scene.roots().front(), existing);
    EXPECT_TRUE(existing->transform().children().empty());
    // Shop gives Bed1 a LoaderJournal, so an Awake during a failed load would leave a line here.
    // The existing object holds a LoaderTarget, which writes none, and LoaderEnv emptied the list
    // beforehand.
    EXPECT_TRUE(Journal().empty()) << "no lifecycle call reached a failed file's components";
}

// Turns each row into its own test, named for example
// BadData/SceneLoadErrors.FailTheWholeFileWithOneMessage/MalformedJson. Without the naming
// function the last part would be an index that shifts whenever a row is inserted.
INSTANTIATE_TEST_SUITE_P(BadData, SceneLoadErrors, ::testing::ValuesIn(kBadCases),
                         [](const ::testing::TestParamInfo<BadCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
