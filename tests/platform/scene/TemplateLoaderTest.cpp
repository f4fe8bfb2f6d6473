/*
 * Treats templates as prototypes: loads them from files or text, copies them into a scene and
 * nests one in another. The central rule under test is that references and bound calls inside a
 * copy lead into that same copy, which one helper checks for instances, nested children and the
 * prototype alike. The base fixture registers the component types once and points the resource
 * store at the fixtures; the parameterised suites derive from it and feed in templates that cannot
 * load. Failures surface in two ways: the store logs an error and returns null, while SceneLoader
 * throws SceneLoadError.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/Template.h"
#include "platform/scene/TypeInfo.h"
#include "platform/scene/TypeRegistry.h"
#include "support/TestWorld.h"

namespace {

using namespace cattery;
namespace fs = std::filesystem;

// eyes and home are expected to stay inside the cat's own copy, even when the cat is nested in a
// bed. purrs counts calls, so an event that reached the cat of another copy would be noticed.
struct TplCat : Component {
    std::string coat;
    Ref<Transform> eyes;
    Ref<SceneObject> home;
    int purrs = 0;
    void Purr() { ++purrs; }
    static void Describe(TypeInfo<TplCat>& t) {
        t.Field("coat", &TplCat::coat).Field("eyes", &TplCat::eyes).Field("home", &TplCat::home);
        t.Method("Purr", &TplCat::Purr);
    }
};

// Collects the ways a template can refer to its own parts: the root itself, a child, a list of
// children, a component and a transform inside a nested template, and the target of an event.
// petPrefab differs from these: it points to a whole template, which the copies share.
struct TplBed : Component {
    int maxPets = 0;
    // Counts Awake calls. It is not registered in Describe, so a file cannot set it.
    int awakened = 0;
    std::shared_ptr<Template> petPrefab;
    Ref<SceneObject> self;
    Ref<Transform> catpos;
    std::vector<Ref<Transform>> aroundpos;
    Ref<TplCat> cat;
    Ref<Transform> petEyes;
    Event onSold;
    void Awake() override { ++awakened; }
    static void Describe(TypeInfo<TplBed>& t) {
        t.Field("maxPets", &TplBed::maxPets)
            .Field("petPrefab", &TplBed::petPrefab)
            .Field("self", &TplBed::self);
        t.Field("catpos", &TplBed::catpos).Field("aroundpos", &TplBed::aroundpos).Field("cat", &TplBed::cat);
        t.Field("petEyes", &TplBed::petEyes).Field("onSold", &TplBed::onSold);
    }
};

// The field is an owning pointer to a template, so a template that contains this component can end
// up owning itself, as in FieldReferringToItsOwnTemplateIsAllowed.
struct TplSpawner : Component {
    std::shared_ptr<Template> prefab;
    static void Describe(TypeInfo<TplSpawner>& t) { t.Field("prefab", &TplSpawner::prefab); }
};

// The scene loader tests define a function of the same name; the unnamed namespace keeps the two
// apart at link time.
fs::path ScenesDir() {
    return fs::path(CATTERY_TEST_FIXTURES) / "scenes";
}

class TemplateLoaderTest : public ::testing::Test {
protected:
    // gtest calls this before each test, after the members below have been built. The types are
    // registered once per process, guarded by the flag, while the resource loaders and the search
    // path are set every time.
    void SetUp() override {
        static bool registered = false;
        if (!registered) {
            TypeRegistry::Register<TplCat>("TplCat");
            TypeRegistry::Register<TplBed>("TplBed");
            TypeRegistry::Register<TplSpawner>("TplSpawner");
            registered = true;
        }
        SceneLoader::RegisterResourceLoaders();
        Resources::SetSearchPaths({ScenesDir()});
    }

    // The path is relative to the given object and leaves out its name, so "eyes" is enough below
    // a pet. Scene::Find differs: its paths start with the name of a root. Gives null when nothing
    // is found.
    static SceneObject* Child(SceneObject* o, const char* path) {
        Transform* t = o->transform().Find(path);
        return t ? &t->sceneObject() : nullptr;
    }

    // Declared before scene, so the world is there when the scene is built and is still there when
    // the scene is destroyed.
    test::TestWorld world;
    Scene scene;
};

// Every reference of one bed copy must land inside that copy.
void ExpectBedPointsInto(SceneObject* root) {
    // Adds the root's name to failures reported below, as several copies pass through here in one
    // test. A failed ASSERT leaves just this function; the calling test carries on with its next
    // line.
    SCOPED_TRACE(root->name);
    auto* bed = root->GetComponent<TplBed>();
    ASSERT_NE(bed, nullptr);
    Transform* petAt = root->transform().Find("pet");
    ASSERT_NE(petAt, nullptr);
    SceneObject* pet = &petAt->sceneObject();
    auto* cat = pet->GetComponent<TplCat>();
    ASSERT_NE(cat, nullptr);
    // The expected pointers are looked up by path from this root. Names are the same in every
    // copy, so comparing addresses is what reveals a reference that leads into another copy or
    // back to the prototype.
    EXPECT_EQ(bed->self.get(), root);
    EXPECT_EQ(bed->catpos.get(), root->transform().Find("catpos"));
    ASSERT_EQ(bed->aroundpos.size(), 2u);
    EXPECT_EQ(bed->aroundpos[0].get(), root->transform().Find("spots/0"));
    EXPECT_EQ(bed->aroundpos[1].get(), root->transform().Find("spots/1"));
    EXPECT_EQ(bed->cat.get(), cat);
    // Two references meet at this transform: the bed's own, which crosses into the nested
    // template, and the cat's, which was written inside that template. Both have to be redirected
    // for the copy.
    EXPECT_EQ(bed->petEyes.get(), root->transform().Find("pet/eyes"));
    EXPECT_EQ(cat->eyes.get(), root->transform().Find("pet/eyes")) << "the nested template's own reference";
    EXPECT_EQ(cat->home.get(), pet);
    ASSERT_EQ(bed->onSold.size(), 1u);
    EXPECT_EQ(bed->onSold.calls[0].target.get(), cat);
}

TEST_F(TemplateLoaderTest, InstantiatedTwiceEachCopyReferencesItself) {
    auto bedTpl = Resources::Load<Template>("templates/bed");
    ASSERT_TRUE(bedTpl && bedTpl->root);
    SceneObject* proto = bedTpl->root;
    EXPECT_EQ(proto->GetComponent<TplBed>()->awakened, 0) << "prototypes never get lifecycle calls";

    // Two copies, because with a single one a reference that wrongly led to the first instance
    // would look correct.
    SceneObject* a = scene.Instantiate(*bedTpl);
    SceneObject* b = scene.Instantiate(*bedTpl);
    ASSERT_TRUE(a && b);
    ExpectBedPointsInto(a);
    ExpectBedPointsInto(b);
    // The prototype is checked after the copies were made, to show that instantiating did not
    // redirect its references.
    ExpectBedPointsInto(proto);
    EXPECT_EQ(a->GetComponent<TplBed>()->awakened, 1) << "Awake ran before Instantiate returned";

    // Calls bound in one copy reach only that copy.
    a->GetComponent<TplBed>()->onSold.Invoke();
    EXPECT_EQ(a->GetComponent<TplBed>()->cat->purrs, 1);
    EXPECT_EQ(b->GetComponent<TplBed>()->cat->purrs, 0);
    EXPECT_EQ(proto->GetComponent<TplBed>()->cat->purrs, 0);

    // A template field is shared, not copied: it is the store's cached template.
    auto petTpl = Resources::Load<Template>("templates/pet");
    EXPECT_EQ(a->GetComponent<TplBed>()->petPrefab, petTpl);
    EXPECT_EQ(b->GetComponent<TplBed>()->petPrefab, petTpl);
    EXPECT_EQ(Resources::Load<Template>("templates/bed"), bedTpl);
}

TEST_F(TemplateLoaderTest, NestedTemplateChildTakesItsOverrides) {
    auto bedTpl = Resources::Load<Template>("templates/bed");
    ASSERT_TRUE(bedTpl && bedTpl->root);
    SceneObject* pet = Child(bedTpl->root, "pet");
    ASSERT_NE(pet, nullptr) << "renamed from the template's root name";
    // Rules out both that the old name was kept and that a second, unrenamed pet was left beside
    // the renamed one.
    EXPECT_EQ(Child(bedTpl->root, "Pet"), nullptr);
    EXPECT_EQ(pet->tag, "BedPet");
    EXPECT_EQ(pet->transform().localPosition(), glm::vec3(0.5f, 0, 0));
    ASSERT_NE(Child(pet, "eyes"), nullptr);
    EXPECT_EQ(Child(pet, "eyes")->transform().localPosition(), glm::vec3(0, 0.3f, 0.2f));
    EXPECT_EQ(pet->GetComponent<TplCat>()->coat, "tabby");
    // The nested copy is the bed's own: the pet template's prototype is untouched.
    auto petTpl = Resources::Load<Template>("templates/pet");
    EXPECT_EQ(petTpl->root->name, "Pet");
    EXPECT_EQ(petTpl->root->tag, "Pet");
    // In the prototype, home leads to the prototype's own root. In the nested copy it leads to
    // that copy instead, as ExpectBedPointsInto checks.
    EXPECT_EQ(petTpl->root->GetComponent<TplCat>()->home.get(), petTpl->root);
}

// Keeper's paths go through a template instance to objects that are not written in this text:
// "Shop/Bed2/catpos" exists once the bed has been copied in and renamed. References can therefore
// be resolved only after the template children are in place.
TEST_F(TemplateLoaderTest, SceneWithTemplateChildrenResolvesPathsIntoTheCopies) {
    SceneLoader::LoadSceneFromString(scene, R"({ "objects": [
        { "name": "Shop", "components": [ { "type": "TplSpawner", "prefab": { "template": "templates/bed" } } ],
          "children": [ { "template": "templates/bed", "name": "Bed1", "position": [2, 0, 0] },
                        { "template": "templates/bed", "name": "Bed2", "active": false } ] },
        { "name": "Keeper", "components": [ { "type": "TplBed", "catpos": { "ref": "Shop/Bed2/catpos" },
                                              "cat": { "ref": "Shop/Bed1/pet" } } ] } ] })",
                                     "shop.json");
    SceneObject* bed1 = scene.Find("Shop/Bed1");
    SceneObject* bed2 = scene.Find("Shop/Bed2");
    ASSERT_TRUE(bed1 && bed2);
    ExpectBedPointsInto(bed1);
    // Bed2 is inactive and has had no Awake, yet its references must already be complete: filling
    // them belongs to loading and does not wait for the object to be shown.
    ExpectBedPointsInto(bed2);
    EXPECT_EQ(bed1->transform().localPosition(), glm::vec3(2, 0, 0));
    EXPECT_EQ(bed1->GetComponent<TplBed>()->awakened, 1);
    EXPECT_EQ(bed2->GetComponent<TplBed>()->awakened, 0) << "inactive copy waits until shown";
    auto* keeper = scene.Find("Keeper")->GetComponent<TplBed>();
    EXPECT_EQ(keeper->catpos.get(), bed2->transform().Find("catpos"));
    // The path names the pet object, but the field wants a TplCat, so the reference has to end at
    // that component on the object.
    EXPECT_EQ(keeper->cat.get(), bed1->transform().Find("pet")->sceneObject().GetComponent<TplCat>());
    EXPECT_EQ(scene.Find("Shop")->GetComponent<TplSpawner>()->prefab,
              Resources::Load<Template>("templates/bed"));
}

// A field merely points at a template, so naming its own file is fine. A child that did the same
// would have to be expanded without end, which is why the DirectCycle row of kBadTemplates must
// fail.
TEST_F(TemplateLoaderTest, FieldReferringToItsOwnTemplateIsAllowed) {
    auto t = Resources::Load<Template>("templates/self_field");
    ASSERT_TRUE(t && t->root);
    auto* spawner = t->root->GetComponent<TplSpawner>();
    ASSERT_NE(spawner, nullptr);
    EXPECT_EQ(spawner->prefab, t);
    SceneObject* copy = scene.Instantiate(*t);
    EXPECT_EQ(copy->GetComponent<TplSpawner>()->prefab, t);
    // The template holds itself; break the loop so the store can free it.
    copy->GetComponent<TplSpawner>()->prefab.reset();
    // This pointer closes the loop, from the template to its root, to the component and back to
    // the template. The reset on the copy just drops one more owner.
    spawner->prefab.reset();
}

// Takes a real path with its extension, whereas the store is asked for "templates/pet". The load
// builds a prototype of its own, whose references are resolved within it.
TEST_F(TemplateLoaderTest, LoadTemplateReadsAFileDirectly) {
    auto t = SceneLoader::LoadTemplate(ScenesDir() / "templates" / "pet.json", "");
    ASSERT_TRUE(t && t->root);
    EXPECT_EQ(t->root->name, "Pet");
    EXPECT_EQ(t->root->GetComponent<TplCat>()->eyes.get(), t->root->transform().Find("eyes"));
    EXPECT_NE(t, Resources::Load<Template>("templates/pet")) << "a direct load is not the store's copy";
}

// Templates that cannot load: the store logs the file's message and returns null, and loads of other files
// that use them report their own place plus the inner message.
struct BadTemplate {
    const char* name;
    const char* path;
    // The first entry has a second use: UsersReportTheirFieldAndTheInnerMessage looks for it in
    // the message of a scene that uses the template, so the innermost error belongs at the front.
    std::vector<std::string> expect;
};

void PrintTo(const BadTemplate& c, std::ostream* os) {
    *os << c.name;
}

// In CycleThroughAnother, cycle_a pulls in cycle_b, whose child asks for cycle_a again. The error
// arises in cycle_b.json and spells out the chain a, b, a; cycle_a.json then wraps it with its own
// place, "A/b", so both texts are expected.
const BadTemplate kBadTemplates[] = {
    {"DirectCycle",
     "templates/self_child",
     {"self_child.json: object \"Loop/again\": template cycle: templates/self_child -> "
      "templates/self_child"}},
    {"CycleThroughAnother",
     "templates/cycle_a",
     {"cycle_b.json: object \"B/holder/children[0]\": template cycle: templates/cycle_a -> templates/cycle_b "
      "-> "
      "templates/cycle_a",
      "cycle_a.json: object \"A/b\": template \"templates/cycle_b\" failed to load: "}},
    {"UnknownFieldInside",
     "templates/broken_inner",
     {"broken_inner.json: object \"Broken\", component \"TplCat\", field \"coats\": unknown field"}},
};

// Uses WithParamInterface because TemplateLoaderTest already derives from ::testing::Test;
// TestWithParam would bring in a second copy of that base.
class TemplateLoadErrors : public TemplateLoaderTest, public ::testing::WithParamInterface<BadTemplate> {};

TEST_P(TemplateLoadErrors, StoreLogsAndReturnsNull) {
    const BadTemplate& c = GetParam();
    // Has to exist before the load, since the store reports the reason through the log and not
    // through its return value.
    LogCapture log;
    EXPECT_EQ(Resources::Load<Template>(c.path), nullptr);
    for (const std::string& part : c.expect)
        EXPECT_TRUE(log.Contains(part, LogLevel::Error)) << log.All();
}

// Reaches the same bad template through a field of a scene. Here the failure is thrown, and the
// message leads from the scene's file and field to the template's own error, so the cause can be
// found from either end.
TEST_P(TemplateLoadErrors, UsersReportTheirFieldAndTheInnerMessage) {
    const BadTemplate& c = GetParam();
    LogCapture log;
    // The path is spliced between two raw strings: the first ends with the opening quote of the
    // template name and the second begins with the closing one.
    const std::string json = std::string(R"({ "objects": [ { "name": "Shop", "components": [
        { "type": "TplSpawner", "prefab": { "template": ")") +
                             c.path + R"(" } } ] } ] })";
    std::string msg;
    try {
        SceneLoader::LoadSceneFromString(scene, json, "user.json");
        ADD_FAILURE() << "loaded";
    } catch (const SceneLoadError& e) {
        msg = e.what();
    }
    EXPECT_NE(
        msg.find(std::string(
                     "user.json: object \"Shop\", component \"TplSpawner\", field \"prefab\": template \"") +
                 c.path + "\" failed to load: "),
        std::string::npos)
        << msg;
    EXPECT_NE(msg.find(c.expect.front()), std::string::npos) << msg;
    // The scene was empty before, so a count of zero shows that Shop did not stay behind.
    EXPECT_EQ(scene.objectCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(BadTemplates, TemplateLoadErrors, ::testing::ValuesIn(kBadTemplates),
                         [](const ::testing::TestParamInfo<BadTemplate>& info) {
                             return std::string(info.param.name);
                         });

// Rows for templates given as text. expect is one piece of the message, and name becomes part of
// the gtest name, with the same limits on characters and uniqueness.
struct BadInline {
    const char* name;
    const char* json;
    const char* expect;
};

void PrintTo(const BadInline& c, std::ostream* os) {
    *os << c.name;
}

// Paths in a template start below its root, so PathFromTheRootName fails with "Bed/catpos" where
// "catpos" would be found; in a scene file a path does begin with the root's name. AmbiguousChild
// has two children called "spot", and the loader must refuse the path instead of picking one of
// them.
const BadInline kBadInline[] = {
    {"NotAnObject", R"([ { "name": "A" } ])", "t.json: a template file is one object"},
    {"RootWithoutName", R"({ "tag": "A" })", "t.json: the root object: object without a name"},
    {"PathFromTheRootName",
     R"({ "name": "Bed", "components": [ { "type": "TplBed", "catpos": { "ref": "Bed/catpos" } } ],
                              "children": [ { "name": "catpos" } ] })",
     "field \"catpos\": reference \"Bed/catpos\": no object at this path in the file (paths in a template "
     "start below "
     "its root"},
    {"AmbiguousChild",
     R"({ "name": "Bed", "components": [ { "type": "TplBed", "catpos": { "ref": "spot" } } ],
                          "children": [ { "name": "spot" }, { "name": "spot" } ] })",
     "object \"Bed\", component \"TplBed\", field \"catpos\": reference \"spot\" is ambiguous: 2 objects"},
    {"InstanceUnknownKey",
     R"({ "name": "Bed", "children": [ { "template": "templates/pet", "nmae": "pet" } ] })",
     "unknown key \"nmae\""},
};

class TemplateInlineErrors : public TemplateLoaderTest, public ::testing::WithParamInterface<BadInline> {};

TEST_P(TemplateInlineErrors, Throw) {
    const BadInline& c = GetParam();
    std::string msg;
    try {
        // Calls the loader directly, without the store in between, so the error arrives as an
        // exception. "t.json" stands for the file name in messages. The returned template is
        // ignored because a return at all is the failure.
        SceneLoader::LoadTemplateFromString(c.json, "t.json", "t");
        ADD_FAILURE() << "loaded";
    } catch (const SceneLoadError& e) {
        msg = e.what();
    }
    EXPECT_NE(msg.find(c.expect), std::string::npos) << msg;
}

// The prefix BadTemplates is used for the suite above as well. gtest tells the two apart by the
// suite name that follows it.
INSTANTIATE_TEST_SUITE_P(BadTemplates, TemplateInlineErrors, ::testing::ValuesIn(kBadInline),
                         [](const ::testing::TestParamInfo<BadInline>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
