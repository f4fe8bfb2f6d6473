// The goal pointer in the main scene: what it points at in each state of the first loop (built from
// the save the game starts with, as a restart would find it), its screen arrow at the screen edge and
// beside the genetics panel's buttons, the end of the first loop, and the first minute's tips.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <glm/gtc/constants.hpp>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Registration.h"
#include "core/Tip.h"
#include "expansion/UnlockManager.h"
#include "genetics/GeneticSave.h"
#include "genetics/PetDetail.h"
#include "pets/Bed.h"
#include "pets/PetRoom.h"
#include "platform/app/Engine.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/Camera.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Template.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "player/Money.h"
#include "player/PlayerController.h"
#include "ui/GoalArrowTurn.h"
#include "ui/GoalPointer.h"

namespace cattery {
namespace {

using Goal = GoalPointer::Goal;
using SaveSetup = std::function<void(PrefsStore&)>;

// Where the player stands when a state should not have it inside any volume.
constexpr float kAsideX = 3.0f, kAsideZ = -2.0f;

template <class T>
void Collect(SceneObject& o, std::vector<T*>& out) {
    if (T* c = o.GetComponent<T>()) out.push_back(c);
    for (Transform* child : o.transform().children())
        Collect(child->sceneObject(), out);
}

// The main scene on a memory store, run at 120 frames a second.
struct Game {
    std::unique_ptr<PrefsStore> store = PrefsStore::OpenMemory();
    std::unique_ptr<Engine> engine;

    explicit Game(const SaveSetup& setup = {}) {
        if (setup) setup(*store);
        Start();
    }
    void Start() {
        RegisterAllTypes();
        engine.reset();
        engine = std::make_unique<Engine>(*store);
        engine->LoadScene(MainScenePath());
        Run(0.1f);
    }
    void Run(float seconds) {
        const int frames = static_cast<int>(std::lround(seconds * 120.0f));
        for (int i = 0; i < frames; ++i)
            engine->RunFrame(1.0f / 120.0f);
    }
    Scene& scene() { return engine->scene(); }
    GoalPointer& pointer() {
        SceneObject* o = scene().Find("GoalPointer");
        EXPECT_NE(o, nullptr);
        return *o->GetComponent<GoalPointer>();
    }
    template <class T>
    std::vector<T*> All() {
        std::vector<T*> out;
        for (SceneObject* r : scene().roots())
            Collect(*r, out);
        return out;
    }
    UnlockManager* Zone(const std::string& savestr) {
        for (UnlockManager* z : All<UnlockManager>())
            if (z->savestr == savestr && !z->sceneObject().destroying()) return z;
        return nullptr;
    }
    SceneObject* Room() {
        const auto rooms = All<PetRoom>();
        return rooms.empty() ? nullptr : &rooms.front()->sceneObject();
    }
    SceneObject* FirstBed() {
        const auto beds = All<Bed>();
        return beds.empty() ? nullptr : &beds.front()->sceneObject();
    }
    std::vector<Money*> LyingCash() {
        std::vector<Money*> out;
        for (Money* m : All<Money>())
            if (!m->canadd) out.push_back(m);
        return out;
    }
    SceneObject* Player() { return &PlayerController::instance->sceneObject(); }
    RectTransform& ScreenArrow() { return *scene().Find("UIRoot/GoalArrow")->GetComponent<RectTransform>(); }
    float ScreenArrowAngle() {
        return scene().Find("UIRoot/GoalArrow")->GetComponent<GoalArrowTurn>()->angle;
    }
    SceneObject& WorldArrow() { return *scene().Find("GoalPointer/Arrow"); }
};

void PlayerAt(PrefsStore& s, float x, float z) {
    s.SetFloat("posx", x);
    s.SetFloat("posz", z);
    s.SetFloat("roty", 180.0f);
}
void Aside(PrefsStore& s) {
    PlayerAt(s, kAsideX, kAsideZ);
}
// A save of a game that has run before (without its marker the economy writes the first money again).
void RoomPaid(PrefsStore& s) {
    s.SetInt("Level", 1);
    s.SetString("currBuildValue_room1", "100");
    s.SetString("Money", "100");
}
void ParentsChosen(PrefsStore& s, int babies) {
    s.SetInt("选主room1", 1);
    s.SetString("雄性room1", "0");
    s.SetString("雌性room1", "1");
    s.SetString("babytex" + std::string("room1"), "01");
    s.SetInt("崽子数量room1", babies);
}
// The first bed paid in this loop, before any sale.
void BedPaid(PrefsStore& s) {
    s.SetString("currBuildValue_bed1", "80");
    s.SetString("Money", "20");
    s.SetInt("firstsale", 0);
}
void BedFull(PrefsStore& s) {
    s.SetInt("petnum_bed1", 8);
    for (int i = 0; i < 8; ++i)
        s.SetString("pet_" + std::to_string(i) + "bed1", "01");
}
void Carrying(PrefsStore& s) {
    s.SetString("carrypets", "01,01");
}

// The angle, counter-clockwise from up in degrees, of a direction on screen.
float AngleOf(glm::vec2 d) {
    return std::atan2(-d.x, d.y) * 180.0f / glm::pi<float>();
}
float AngleBetween(float a, float b) {
    return std::abs(std::remainder(a - b, 360.0f));
}

// Where the main camera sees a scene point, in canvas units.
glm::vec2 OnCanvas(Game& g, const glm::vec3& world) {
    Camera* cam = Camera::main(g.scene());
    const Canvas* canvas = g.scene().Find("UIRoot")->GetComponent<Canvas>();
    const Canvas::Fit fit = canvas->FitTo({float(cam->pixelWidth), float(cam->pixelHeight)});
    return (glm::vec2(cam->WorldToScreenPoint(world)) - fit.offset) / fit.scale;
}

struct Stage {
    const char* name;
    SaveSetup setup;
    Goal goal;
    // What it points at in the started game; null for nothing.
    std::function<SceneObject*(Game&)> target;
};

// Every state of the first loop a restart can find, and a few after it.
TEST(GoalPointer, PointsAtTheOneNextThingInEachStateOfTheFirstLoop) {
    auto zone = [](const char* s) {
        return [s](Game& g) -> SceneObject* {
            UnlockManager* z = g.Zone(s);
            return z ? &z->sceneObject() : nullptr;
        };
    };
    auto none = [](Game&) -> SceneObject* { return nullptr; };
    const Stage stages[] = {
        {"fresh: the room zone", Aside, Goal::PayZone, zone("room1")},
        {"room paid: walk in",
         [](PrefsStore& s) {
             Aside(s);
             RoomPaid(s);
         },
         Goal::EnterRoom, [](Game& g) { return g.Room(); }},
        {"courting, no bed: the bed zone",
         [](PrefsStore& s) {
             Aside(s);
             RoomPaid(s);
             ParentsChosen(s, 0);
         },
         Goal::PayZone, zone("bed1")},
        {"babies ready: the room",
         [](PrefsStore& s) {
             Aside(s);
             RoomPaid(s);
             ParentsChosen(s, 3);
         },
         Goal::CollectBabies, [](Game& g) { return g.Room(); }},
        {"carrying, no bed: the bed zone first",
         [](PrefsStore& s) {
             Aside(s);
             RoomPaid(s);
             ParentsChosen(s, 0);
             Carrying(s);
         },
         Goal::PayZone, zone("bed1")},
        {"carrying fewer than the bed takes, babies ready: the room",
         [](PrefsStore& s) {
             Aside(s);
             RoomPaid(s);
             ParentsChosen(s, 3);
             Carrying(s);
         },
         Goal::CollectBabies, [](Game& g) { return g.Room(); }},
        {"carrying: the bed",
         [](PrefsStore& s) {
             Aside(s);
             RoomPaid(s);
             ParentsChosen(s, 0);
             BedPaid(s);
             Carrying(s);
         },
         Goal::FillBed, [](Game& g) { return g.FirstBed(); }},
        {"carrying, bed full: nothing to do but wait",
         [](PrefsStore& s) {
             Aside(s);
             RoomPaid(s);
             ParentsChosen(s, 3);
             BedPaid(s);
             BedFull(s);
             Carrying(s);
         },
         Goal::None, none},
        {"cash lying: the nearest pickup",
         [](PrefsStore& s) {
             Aside(s);
             RoomPaid(s);
             ParentsChosen(s, 3);
             BedPaid(s);
             s.SetInt("floorcash", 3);
         },
         Goal::CollectCash,
         [](Game& g) -> SceneObject* {
             SceneObject* best = nullptr;
             const glm::vec3 at = g.Player()->transform().position();
             for (Money* m : g.LyingCash())
                 if (!best || glm::distance(m->transform().position(), at) <
                                  glm::distance(best->transform().position(), at))
                     best = &m->sceneObject();
             return best;
         }},
        {"after the first sale: hidden, babies or not",
         [](PrefsStore& s) {
             Aside(s);
             RoomPaid(s);
             ParentsChosen(s, 3);
             BedPaid(s);
             s.SetInt("firstsale", 1);
             s.SetString("Money", "0");
         },
         Goal::None, none},
        {"after the first sale, carrying: hidden though a zone is affordable",
         [](PrefsStore& s) {
             Aside(s);
             RoomPaid(s);
             ParentsChosen(s, 0);
             BedPaid(s);
             Carrying(s);
             s.SetInt("firstsale", 1);
             s.SetString("Money", "100000");
         },
         Goal::None, none},
    };
    for (const Stage& st : stages) {
        SCOPED_TRACE(st.name);
        Game g(st.setup);
        g.Run(0.4f);
        GoalPointer& p = g.pointer();
        SceneObject* want = st.target(g);
        if (st.goal != Goal::None) {
            ASSERT_NE(want, nullptr) << "the state has no such thing";
        }
        EXPECT_EQ(p.goal(), st.goal);
        EXPECT_EQ(p.target(), want);
        // A world goal has the arrow over it; nothing to do shows no arrow at all.
        EXPECT_EQ(g.WorldArrow().activeSelf(), st.goal != Goal::None);
        if (st.goal == Goal::None) {
            EXPECT_FALSE(g.ScreenArrow().sceneObject().activeSelf());
        }
        if (want) {
            const glm::vec3 a = g.WorldArrow().transform().position(), t = want->transform().position();
            EXPECT_LT(glm::distance(glm::vec2(a.x, a.z), glm::vec2(t.x, t.z)), 3.0f)
                << "the arrow is at its goal";
        }
    }
}

// Once the first loop is over the pointer only shows the cheapest zone the money pays outright, and
// only to empty hands.
TEST(GoalPointer, AfterTheFirstSaleOnlyTheCheapestAffordableZone) {
    Game g([](PrefsStore& s) {
        Aside(s);
        RoomPaid(s);
        ParentsChosen(s, 0);
        BedPaid(s);
        s.SetInt("firstsale", 1);
        s.SetString("Money", "100000");
    });
    g.Run(0.4f);
    std::vector<UnlockManager*> visible;
    for (UnlockManager* z : g.All<UnlockManager>())
        if (z->sceneObject().activeInHierarchy() && !z->sceneObject().destroying()) visible.push_back(z);
    ASSERT_GE(visible.size(), 2u) << "a choice to make";
    const UnlockManager* cheapest = visible.front();
    for (const UnlockManager* z : visible)
        if (z->needVale - z->Paid() < cheapest->needVale - cheapest->Paid()) cheapest = z;
    EXPECT_EQ(g.pointer().goal(), Goal::PayZone);
    EXPECT_EQ(g.pointer().target(), &cheapest->sceneObject());

    // Money short of every zone: nothing.
    for (const UnlockManager* z : visible)
        ASSERT_GT(z->needVale - z->Paid(), 50);
    g.store->SetString("Money", "50");
    g.Run(0.1f);
    EXPECT_EQ(g.pointer().goal(), Goal::None);
    EXPECT_FALSE(g.WorldArrow().activeSelf());
}

// In the genetics panel the screen arrow stands beside the cell to tap, then a second cell whose kitten
// the catalogue knows, then the confirm button: pointing at each, never over its centre.
TEST(GoalPointer, InThePanelPointsAtTwoCatsThenTheConfirmButton) {
    Game g([](PrefsStore& s) {
        RoomPaid(s);
        PlayerAt(s, -2.7f, 0.0f);  // in the room: the panel opens
    });
    g.Run(0.5f);
    GeneticSave* panel = g.scene().Find("GeneticSave")->GetComponent<GeneticSave>();
    ASSERT_TRUE(panel->基因显示_Panel->activeInHierarchy());
    ASSERT_GE(panel->allCell.size(), 2u);

    auto expectBeside = [&](SceneObject* target) {
        const RectTransform& arrow = g.ScreenArrow();
        ASSERT_TRUE(arrow.sceneObject().activeInHierarchy());
        EXPECT_FALSE(g.WorldArrow().activeSelf()) << "the camera looks at the room: no world arrow";
        const UiRect a = arrow.CanvasRect();
        const UiRect t = target->GetComponent<RectTransform>()->CanvasRect();
        const glm::vec2 c = t.center();
        EXPECT_FALSE(c.x >= a.min.x && c.x <= a.max.x && c.y >= a.min.y && c.y <= a.max.y)
            << "the arrow covers what it asks to tap";
        EXPECT_LT(AngleBetween(g.ScreenArrowAngle(), AngleOf(c - a.center())), 5.0f) << "points at it";
        EXPECT_LT(glm::distance(a.center(), c), glm::length(t.size()) * 0.5f + 120.0f) << "beside it";
    };

    GoalPointer& p = g.pointer();
    EXPECT_EQ(p.goal(), Goal::TapFirstCat);
    EXPECT_EQ(p.target(), panel->allCell[0].get());
    expectBeside(panel->allCell[0].get());

    auto* first = panel->allCell[0]->GetComponent<PetDetail>();
    panel->ClickToShowParent(first);
    g.Run(0.1f);
    EXPECT_EQ(p.goal(), Goal::TapSecondCat);
    ASSERT_NE(p.target(), nullptr);
    auto* second = p.target()->GetComponent<PetDetail>();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_NE(panel->GetBabyNameByDna(GeneticSave::MixDNA(first->geneStr, second->geneStr)), "")
        << "a pair whose kitten the catalogue knows";
    expectBeside(p.target());

    panel->ClickToShowParent(second);
    g.Run(0.1f);
    EXPECT_EQ(p.goal(), Goal::TapSelect);
    EXPECT_EQ(p.target(), panel->selectBtn.get());
    expectBeside(panel->selectBtn.get());

    panel->OnClickSelect();
    g.Run(0.1f);
    EXPECT_NE(p.goal(), Goal::TapSelect);
    EXPECT_TRUE(g.WorldArrow().activeSelf()) << "back in the shop: the next goal";
}

// Two cats whose kitten nobody knows: the panel names the unknown code on the banner, and the pointer's
// "Tap Breed!" does not cover it.
TEST(GoalPointer, AnUnknownPairLeavesThePanelsOwnTipOnTheBanner) {
    Game g([](PrefsStore& s) {
        RoomPaid(s);  // no "firstsale" yet, as in a fresh game: tips on
        PlayerAt(s, -2.7f, 0.0f);
    });
    g.Run(0.5f);
    ASSERT_TRUE(g.pointer().tipsOn());
    GeneticSave* panel = g.scene().Find("GeneticSave")->GetComponent<GeneticSave>();
    ASSERT_TRUE(panel->基因显示_Panel->activeInHierarchy());
    PetDetail* a = nullptr;
    PetDetail* b = nullptr;
    for (const auto& x : panel->allCell)
        for (const auto& y : panel->allCell) {
            auto* dx = x->GetComponent<PetDetail>();
            auto* dy = y->GetComponent<PetDetail>();
            if (!a && panel->GetBabyNameByDna(GeneticSave::MixDNA(dx->geneStr, dy->geneStr)).empty()) {
                a = dx;
                b = dy;
            }
        }
    ASSERT_TRUE(a && b) << "the catalogue has an unknown pair";
    panel->ClickToShowParent(a);
    g.Run(0.3f);
    panel->ClickToShowParent(b);
    const std::string unknown = Tip::instance->text->text;
    ASSERT_NE(unknown.find(GeneticSave::MixDNA(a->geneStr, b->geneStr)), std::string::npos) << unknown;
    g.Run(0.5f);
    EXPECT_EQ(g.pointer().goal(), Goal::TapSelect);
    EXPECT_EQ(Tip::instance->text->text, unknown);
}

// A goal whose world arrow is out of the camera's sight gets the screen arrow at the screen edge,
// pointing toward it, even when the goal itself is in sight (the arrow over it is nearer the camera);
// with the world arrow in sight, only that, even when the goal it points at is half out of the picture.
TEST(GoalPointer, AnOffScreenGoalGetsTheScreenArrowAtTheEdgeFacingIt) {
    enum class Sight { All, GoalOnly, ArrowOnly, None };
    struct Case {
        const char* name;
        SaveSetup setup;
        Goal goal;
        Sight sight;
    };
    const Case cases[] = {
        {"near the zone", [](PrefsStore& s) { PlayerAt(s, -0.5f, -1.0f); }, Goal::PayZone, Sight::All},
        {"far right, near the front", [](PrefsStore& s) { PlayerAt(s, 12.0f, -11.0f); }, Goal::PayZone,
         Sight::None},
        {"far right, at the back", [](PrefsStore& s) { PlayerAt(s, 12.0f, 12.0f); }, Goal::PayZone,
         Sight::None},
        {"the zone out at the side, its arrow in the picture", [](PrefsStore& s) { PlayerAt(s, 2.0f, 1.5f); },
         Goal::PayZone, Sight::ArrowOnly},
        {"the room at the side, its arrow out of the picture",
         [](PrefsStore& s) {
             RoomPaid(s);
             PlayerAt(s, 1.7f, -2.5f);
         },
         Goal::EnterRoom, Sight::GoalOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game g(c.setup);
        g.Run(0.6f);
        GoalPointer& p = g.pointer();
        ASSERT_EQ(p.goal(), c.goal);
        const glm::vec2 size = g.scene().Find("UIRoot")->GetComponent<Canvas>()->size;
        auto inPicture = [&](glm::vec2 q) { return q.x >= 0 && q.x <= size.x && q.y >= 0 && q.y <= size.y; };
        const glm::vec2 goal = OnCanvas(g, p.target()->transform().position());
        const Transform& wa = g.WorldArrow().transform();
        const glm::vec2 tail =
            OnCanvas(g, wa.position() +
                            wa.rotation() * glm::vec3(0, GoalPointer::kArrowLength * wa.localScale().y, 0));
        const glm::vec2 tip = OnCanvas(g, wa.position());
        const bool goalSeen = c.sight == Sight::All || c.sight == Sight::GoalOnly;
        const bool arrowSeen = c.sight == Sight::All || c.sight == Sight::ArrowOnly;
        ASSERT_EQ(inPicture(goal), goalSeen)
            << "the goal's sight is as the case says: " << goal.x << ", " << goal.y;
        ASSERT_EQ(inPicture(tail) && inPicture(tip), arrowSeen)
            << "the arrow's, too: " << tip.x << ", " << tip.y << " to " << tail.x << ", " << tail.y;
        if (c.sight == Sight::GoalOnly) {
            const float m = p.seenMargin;
            ASSERT_TRUE(goal.x >= m && goal.x <= size.x - m && goal.y >= m && goal.y <= size.y - m)
                << "the goal alone would count as in sight: " << goal.x << ", " << goal.y;
        }
        const bool fromEdge = !arrowSeen;
        EXPECT_EQ(p.pointingFromEdge(), fromEdge);
        const RectTransform& arrow = g.ScreenArrow();
        EXPECT_EQ(arrow.sceneObject().activeSelf(), fromEdge);
        EXPECT_TRUE(g.WorldArrow().activeSelf());
        if (!fromEdge) continue;
        const glm::vec2 at = arrow.CanvasRect().center();
        const float toEdge = std::min({at.x, at.y, size.x - at.x, size.y - at.y});
        EXPECT_GE(toEdge, 0.0f) << "on the screen";
        EXPECT_LE(toEdge, 110.0f) << "at its edge";
        EXPECT_LT(AngleBetween(g.ScreenArrowAngle(), AngleOf(goal - at)), 12.0f) << "facing the goal";
    }
}

// The first loop ends when the first sale's cash is in: the pointer hides, and "firstsale" keeps it so
// across a restart. A save that paid a bed before the key existed counts as past it.
TEST(GoalPointer, TheFirstLoopEndsWithTheFirstSalesCashAndStaysOver) {
    Game g([](PrefsStore& s) {
        Aside(s);
        RoomPaid(s);
        ParentsChosen(s, 0);
        BedPaid(s);
        s.SetInt("floorcash", 2);
    });
    g.Run(0.3f);
    ASSERT_EQ(g.pointer().goal(), Goal::CollectCash);
    std::vector<Money*> cash = g.LyingCash();
    ASSERT_EQ(cash.size(), 2u);
    cash[0]->FlyToPlayer(&g.Player()->transform());
    g.Run(0.5f);
    EXPECT_EQ(g.pointer().goal(), Goal::CollectCash) << "one still lies";
    EXPECT_EQ(g.pointer().target(), &cash[1]->sceneObject());
    EXPECT_FALSE(g.pointer().firstSaleMade());
    cash[1]->FlyToPlayer(&g.Player()->transform());
    g.Run(0.5f);
    EXPECT_TRUE(g.pointer().firstSaleMade());
    EXPECT_EQ(g.store->GetInt("firstsale"), 1);
    EXPECT_EQ(g.pointer().goal(), Goal::None);
    EXPECT_FALSE(g.WorldArrow().activeSelf());

    g.Start();
    g.Run(0.3f);
    EXPECT_TRUE(g.pointer().firstSaleMade());
    EXPECT_EQ(g.pointer().goal(), Goal::None);

    Game returning([](PrefsStore& s) {
        Aside(s);
        RoomPaid(s);
        ParentsChosen(s, 0), s.SetString("currBuildValue_bed1", "80"), s.SetInt("uns0", 1);
    });
    EXPECT_EQ(returning.store->GetInt("firstsale"), 1);
    EXPECT_TRUE(returning.pointer().firstSaleMade());
}

// The banner says the goal in a few words when it changes, in the first minute of a fresh game only.
TEST(GoalPointer, TipsComeWithNewGoalsInTheFirstMinuteOfAFreshGame) {
    struct Case {
        const char* name;
        SaveSetup setup;
        bool startTip;  // the first goal's words at the start
        float before;   // play time when cash appears
        bool cashTip;
    };
    const Case cases[] = {
        {"fresh, early", Aside, true, 5.0f, true},
        {"fresh, after a minute", Aside, true, 61.0f, false},
        {"a restart of a game mid-loop",
         [](PrefsStore& s) {
             Aside(s);
             s.SetInt("firstsale", 0);
         },
         false, 5.0f, false},
    };
    const auto cashTemplate = [] { return Resources::Load<Template>("Pickups/cash"); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game g(c.setup);
        g.Run(0.4f);
        Text* label = Tip::instance->text.get();
        SceneObject* banner = Tip::instance->tipobj.get();
        ASSERT_TRUE(label && banner);
        EXPECT_EQ(label->text == "Pay for a breeding room", c.startTip) << label->text;
        EXPECT_EQ(banner->activeSelf(), c.startTip);

        g.Run(c.before - 0.5f);
        label->text = "-";
        const auto cash = cashTemplate();
        ASSERT_TRUE(cash);
        g.scene().Instantiate(*cash, glm::vec3(0.0f, 0.5f, -5.0f), glm::quat(1, 0, 0, 0));
        g.Run(0.5f);
        ASSERT_EQ(g.pointer().goal(), Goal::CollectCash);
        EXPECT_EQ(label->text, c.cashTip ? "Collect the cash" : "-");
    }
}

}  // namespace
}  // namespace cattery
