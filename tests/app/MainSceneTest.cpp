// The main scene loads with every registered type and runs headless.
#include <gtest/gtest.h>

#include "app/CommandLine.h"
#include "app/PlayerInput.h"
#include "app/Registration.h"
#include "app/Script.h"
#include "pets/AIPet.h"
#include "platform/app/Engine.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/MeshFilter.h"
#include "platform/scene/SceneObject.h"
#include "platform/time/Time.h"
#include "platform/ui/Text.h"
#include "player/PlayerController.h"

#include <fmt/format.h>
#include <unistd.h>
#include <cmath>
#include <filesystem>
#include <glm/gtc/matrix_inverse.hpp>
#include <map>
#include <set>
#include <tuple>

namespace cattery {
namespace {

TEST(MainScene, LoadsAndBringsItsKittensToLife) {
    RegisterAllTypes();
    auto store = PrefsStore::OpenMemory();
    Engine engine(*store);
    ASSERT_NO_THROW(engine.LoadScene(MainScenePath()));
    struct Kitten {
        const char* path;
        AIPet* pet = nullptr;
        float startYaw = 0.0f;
    };
    Kitten kittens[] = {{"Shop/Pen/Pool/Kitten1"}, {"Shop/Pen/Pool/Kitten2"}};
    for (Kitten& k : kittens) {
        SceneObject* o = engine.scene().Find(k.path);
        ASSERT_NE(o, nullptr) << k.path;
        k.pet = o->GetComponent<AIPet>();
        ASSERT_NE(k.pet, nullptr) << k.path;
        k.startYaw = o->transform().localEulerAngles().y;
    }
    // Idle starts 1.2 s in with a delayed call, turns the pet with a tween and sets its action on the
    // animator.
    for (int i = 0; i < 120 * 2; ++i)
        engine.RunFrame(1.0f / 120.0f);
    for (const Kitten& k : kittens) {
        ASSERT_TRUE(k.pet->AUTO()) << k.path;
        ASSERT_GE(k.pet->curType, 1) << k.path;
        EXPECT_TRUE(k.pet->anim->GetBool(std::to_string(k.pet->curType))) << k.path;
        const float turned = std::remainder(k.pet->transform().localEulerAngles().y - k.startYaw, 360.0f);
        EXPECT_GT(std::abs(turned), 1.0f) << k.path << ": the turn tween ran";
        const glm::vec3 p = k.pet->transform().localPosition();
        EXPECT_LE(std::abs(p.x), 1.4f) << k.path << " stays in its pool";
    }
}

std::map<std::string, std::string> Snapshot(const PrefsStore& store) {
    std::map<std::string, std::string> out;
    store.ForEach([&](const std::string& k, const PrefValue& v) {
        out[k] = std::string(PrefKindName(v.kind)) + ":" +
                 (v.kind == PrefKind::Int     ? std::to_string(v.intValue)
                  : v.kind == PrefKind::Float ? std::to_string(v.floatValue)
                                              : v.text);
    });
    return out;
}

void RunMainScene(const std::filesystem::path& save, int frames) {
    auto store = PrefsStore::Open(save);
    Engine engine(*store);
    engine.LoadScene(MainScenePath());
    for (int i = 0; i < frames; ++i)
        engine.RunFrame(1.0f / 120.0f);
}

TEST(MainScene, FirstStartWritesExactlyTheFirstRunKeysAndASecondStartChangesNone) {
    RegisterAllTypes();
    const auto dir = std::filesystem::temp_directory_path() / ("cattery-main-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    const auto save = dir / "save.db";
    RunMainScene(save, 240);
    std::map<std::string, std::string> first;
    {
        auto store = PrefsStore::Open(save);
        first = Snapshot(*store);
    }
    const std::map<std::string, std::string> expected = {
        {"Level", "int:1"},
        {"Money", "text:200"},
        {"groundtex", "int:0"},
        // Every catalogue code unlocked.
        {"cat_0", "int:1"},
        {"cat_1", "int:1"},
        {"cat_2", "int:1"},
        {"cat_8", "int:1"},
        {"cat_01", "int:1"},
        {"cat_08", "int:1"},
        {"cat_12", "int:1"},
        {"cat_18", "int:1"},
        {"cat_28", "int:1"},
        {"cat_012", "int:1"},
        {"cat_018", "int:1"},
        {"cat_128", "int:1"},
        {"un0", "int:0"},
        {"un1", "int:0"},
        {"un2", "int:0"},
        {"uns0", "int:0"},
        {"uns1", "int:0"},
        {"uns2", "int:0"},
        {"uns3", "int:0"},
        {"uns4", "int:0"},
        // The player's authored pose.
        {"posx", "float:" + std::to_string(0.5f)},
        {"posz", "float:" + std::to_string(1.5f)},
        {"roty", "float:" + std::to_string(200.0f)},
    };
    EXPECT_EQ(first, expected);
    RunMainScene(save, 240);
    auto store = PrefsStore::Open(save);
    EXPECT_EQ(Snapshot(*store), first);
    store.reset();
    std::filesystem::remove_all(dir);
}

TEST(MainScene, MoneyCounterShowsTheStoredMoneyBeforeTheFirstFrame) {
    RegisterAllTypes();
    auto store = PrefsStore::OpenMemory();
    store->SetString("Level", "x");  // a marker of another kind still counts as present
    store->SetString("Money", "1250");
    Engine engine(*store);
    engine.LoadScene(MainScenePath());
    engine.RunFrame(1.0f / 120.0f);
    SceneObject* label = engine.scene().Find("UIRoot/MoneyPanel/MoneyText");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetComponent<Text>()->text, "1.3K");
}

// Decor the player walks over (a rug, a door mat) rises no higher than this above the floor.
constexpr float kWalkableHeight = 0.12f;
// Surface points are taken this far inside the model, so a collider cut exactly to the model covers them.
constexpr float kInset = 0.01f;

// Whether a solid collider the player collides with stands in the vertical line through xz somewhere
// between `bottom` and `top`. A ray from high above finds the highest collider in the line; when that one
// ends above `top`, a ray up from `bottom` finds the lowest one above `bottom`, and it finds nothing only
// when it starts inside a collider.
bool Blocked(PhysicsWorld& world, glm::vec2 xz, float bottom, float top, uint32_t mask) {
    constexpr float kHigh = 50.0f;
    RaycastHit down;
    if (!world.Raycast({xz.x, kHigh, xz.y}, {0, -1, 0}, kHigh - bottom, mask, &down)) return false;
    if (down.point.y <= top) return true;
    RaycastHit up;
    if (!world.Raycast({xz.x, bottom, xz.y}, {0, 1, 0}, kHigh - bottom, mask, &up)) return true;
    return up.point.y <= top;
}

struct Footprint {
    std::vector<glm::vec3> points;  // world, just inside the model's surface
    float lowest = 0.0f, highest = 0.0f;
    bool walkable() const { return highest <= kWalkableHeight; }
};

// Points just inside the model, no more than 0.2 apart: along the edges of the triangles that face
// sideways (where the player would walk into it) and in the middle of every triangle; over the whole
// surface of walkable decor (where the player walks on it).
Footprint FootprintOf(const MeshFilter& f) {
    Footprint out;
    out.lowest = std::numeric_limits<float>::max();
    out.highest = std::numeric_limits<float>::lowest();
    const glm::mat4& m = f.transform().localToWorldMatrix();
    for (const ModelPart& part : f.model->parts)
        for (const ModelVertex& v : part.vertices) {
            const float y = glm::vec3(m * glm::vec4(v.position, 1.0f)).y;
            out.lowest = std::min(out.lowest, y);
            out.highest = std::max(out.highest, y);
        }
    const bool fill = out.walkable();
    const glm::mat3 normals = glm::inverseTranspose(glm::mat3(m));
    std::set<std::tuple<long, long, long>> seen;  // one point a centimetre
    auto add = [&](glm::vec3 p) {
        if (seen.emplace(std::lround(p.x * 100.0f), std::lround(p.y * 100.0f), std::lround(p.z * 100.0f))
                .second)
            out.points.push_back(p);
    };
    auto stepsOver = [](const glm::vec3& a, const glm::vec3& b) {
        return std::max(1, int(std::ceil(glm::length(b - a) / 0.2f)));
    };
    for (const ModelPart& part : f.model->parts) {
        for (size_t i = 0; i + 2 < part.indices.size(); i += 3) {
            glm::vec3 c[3], smooth(0.0f);
            for (int k = 0; k < 3; ++k) {
                const ModelVertex& v = part.vertices[part.indices[i + k]];
                c[k] = glm::vec3(m * glm::vec4(v.position, 1.0f));
                smooth += normals * v.normal;
            }
            glm::vec3 n = glm::cross(c[1] - c[0], c[2] - c[0]);
            if (glm::length(n) < 1e-9f) continue;
            if (glm::dot(n, smooth) < 0.0f) n = -n;  // outwards, whichever way the triangle winds
            const glm::vec3 in = -glm::normalize(n) * kInset;
            add((c[0] + c[1] + c[2]) / 3.0f + in);
            if (fill) {
                const int k = std::max({stepsOver(c[0], c[1]), stepsOver(c[1], c[2]), stepsOver(c[2], c[0])});
                for (int a = 1; a < k; ++a)
                    for (int b = 1; a + b < k; ++b)
                        add(c[0] + (c[1] - c[0]) * (float(a) / float(k)) +
                            (c[2] - c[0]) * (float(b) / float(k)));
                continue;
            }
            // A top's edges lie on the outline itself; the sides' edges, pushed in, lie inside it.
            if (glm::length(glm::vec2(n.x, n.z)) <= 0.2f * glm::length(n)) continue;
            for (int k = 0; k < 3; ++k) {
                const glm::vec3 a = c[k], b = c[(k + 1) % 3];
                const int steps = stepsOver(a, b);
                for (int j = 0; j < steps; ++j)
                    add(glm::mix(a, b, float(j) / float(steps)) + in);
            }
        }
    }
    return out;
}

class MainSceneDecor : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterAllTypes();
        store = PrefsStore::OpenMemory();
        Prepare(*store);
        engine = std::make_unique<Engine>(*store);
        engine->LoadScene(MainScenePath());
        engine->RunFrame(1.0f / 120.0f);
    }
    // What the store holds before the scene loads.
    virtual void Prepare(PrefsStore&) {}

    std::unique_ptr<PrefsStore> store;
    std::unique_ptr<Engine> engine;
};

// Every model that stands on the floor is solid where the player would walk into it, unless it is
// walkable decor, which nothing solid covers. Solid means a collider at the height of the player's body: the
// capsule's round bottom slides up over anything lower than its radius.
TEST_F(MainSceneDecor, ModelsOnTheFloorAreSolidOverTheirFootprintAndRugsStayWalkable) {
    Scene& scene = engine->scene();
    SceneObject* player = scene.Find("Player");
    ASSERT_NE(player, nullptr);
    const auto* capsule = player->GetComponent<CapsuleCollider>();
    ASSERT_NE(capsule, nullptr);
    const float playerTop = capsule->center.y + capsule->height * 0.5f;
    const float climbs = capsule->radius;
    const uint32_t mask = Physics::LayerCollisionMask(player->layer);
    player->SetActive(false);  // its own capsule is not in the way
    PhysicsWorld& world = PhysicsWorld::Of(scene);

    int standing = 0, walkable = 0;
    for (const MeshFilter* f : MeshFilter::All(scene)) {
        if (!f->model || f->sceneObject().GetComponentInParent<RigidBody>())
            continue;  // actors bring their own
        const Footprint fp = FootprintOf(*f);
        if (std::abs(fp.lowest) > 0.05f) continue;  // the floor itself, or hung or carried
        const std::string path = f->sceneObject().Path();
        const bool isWalkable = fp.walkable();
        (isWalkable ? walkable : standing)++;
        int wrong = 0;
        std::string examples;
        for (const glm::vec3& p : fp.points) {
            if (!isWalkable && (p.y <= kWalkableHeight || p.y > playerTop)) continue;
            const bool blocked =
                Blocked(world, {p.x, p.z}, isWalkable ? kWalkableHeight : climbs, playerTop, mask);
            if (blocked == isWalkable && ++wrong <= 4)
                examples += fmt::format(" ({:.2f}, {:.2f}, {:.2f})", p.x, p.y, p.z);
        }
        EXPECT_EQ(wrong, 0) << path
                            << (isWalkable ? ": walkable decor has a solid collider over it at"
                                           : ": no solid collider where the model stands, at")
                            << examples << (wrong > 4 ? " ..." : "");
    }
    EXPECT_GE(standing, 10) << "walls, shelves, plants, the counter, the pen and its cats";
    EXPECT_GE(walkable, 2) << "the rug and the door mat";
}

struct WalkCase {
    const char* name;
    glm::vec2 start;  // x, z on the floor
    glm::vec2 stick;
    int axis;       // 0: x, 2: z
    float stopsAt;  // where the player's centre comes to rest: the collider's face plus the capsule radius
};

void PrintTo(const WalkCase& c, std::ostream* os) {
    *os << c.name;
}

class WalkIntoThePen : public MainSceneDecor, public ::testing::WithParamInterface<WalkCase> {
protected:
    // The saved pose puts the player where the walk starts.
    void Prepare(PrefsStore& s) override {
        s.SetFloat("posx", GetParam().start.x);
        s.SetFloat("posz", GetParam().start.y);
        s.SetFloat("roty", 0.0f);
    }
};

// Two seconds of full stick straight at the pen, scripted as the sim command's --script would feed it.
TEST_P(WalkIntoThePen, StopsAtTheFenceOrTheBed) {
    const WalkCase& c = GetParam();
    const std::string script = fmt::format(
        "{{\"at\": 0.1, \"stick\": [{}, {}]}}\n{{\"at\": 2.1, \"release\": true}}\n", c.stick.x, c.stick.y);
    ScriptPlayer events(ParseScript(script, "walk.jsonl"));
    PlayerInputFor<PlayerController> input;
    ASSERT_TRUE(PlayerController::instance);
    const Transform& t = PlayerController::instance->transform();
    const float start = t.position()[c.axis];
    const float way = c.stopsAt > start ? 1.0f : -1.0f;
    float furthest = start;
    constexpr float dt = 1.0f / 120.0f;
    for (int i = 0; i < 120 * 3; ++i) {
        events.Deliver(Time::frameTime() + dt, input);
        engine->RunFrame(dt);
        furthest =
            way > 0 ? std::max(furthest, t.position()[c.axis]) : std::min(furthest, t.position()[c.axis]);
    }
    EXPECT_NEAR(furthest, c.stopsAt, 0.05f) << "the walk ends against the collider, not past it";
    EXPECT_NEAR(t.position()[c.axis], c.stopsAt, 0.05f);
    EXPECT_GT(std::abs(start - c.stopsAt), 0.5f) << "the walk is long enough to show anything";
}

// The pen stands at x = -4 with its fence 2.6 either side in x and 1.8 in z (0.13 thick from the middle of
// the rails), a gate 0.82 either side of its middle at the front; the bed lies at (1.3, 0.6) inside it with a
// radius of 0.75. The capsule's radius is 0.35.
INSTANTIATE_TEST_SUITE_P(
    Main, WalkIntoThePen,
    ::testing::Values(
        WalkCase{"FromTheStartLeftIntoTheRightSide", {0.5f, 1.5f}, {-1, 0}, 0, -4 + 2.6f + 0.13f + 0.35f},
        WalkCase{"UpIntoTheFrontBesideTheGate", {-2.7f, -4.0f}, {0, 1}, 2, -1.8f - 0.13f - 0.35f},
        WalkCase{"DownIntoTheBack", {-5.0f, 4.0f}, {0, -1}, 2, 1.8f + 0.13f + 0.35f},
        WalkCase{"RightIntoTheLeftSide", {-8.0f, 0.5f}, {1, 0}, 0, -4 - 2.6f - 0.13f - 0.35f},
        WalkCase{"InsideUpOntoTheBed", {-2.7f, -1.2f}, {0, 1}, 2, 0.6f - 0.75f - 0.35f}),
    [](const ::testing::TestParamInfo<WalkCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace cattery
