// Trigger enter/stay/exit, one fixed step per frame, recorded per step as timelines: one character per
// step for each (receiver < other) pair: '.' nothing, E enter, S stay, X exit, "(SX)" several in a step.
// Expected timelines are written run-length: "5. E 9S X" is ".....ESSSSSSSSSX".
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"
#include "support/TestWorld.h"

namespace cattery {
namespace {

// receiver<other → (step, message) in arrival order.
std::map<std::string, std::vector<std::pair<int, char>>> gMessages;

// Sits on the objects whose messages a test wants to see. The three callbacks all go through
// Record, which files the message under the receiver's name and the name of the other collider's
// object, so names within a rig have to be distinct.
struct TriggerRecorder : Component {
    // Runs after the message is recorded; scenarios act from inside callbacks with it.
    std::function<void(char, Collider&)> hook;

    void OnTriggerEnter(Collider& other) override { Record('E', other); }
    void OnTriggerStay(Collider& other) override { Record('S', other); }
    void OnTriggerExit(Collider& other) override { Record('X', other); }

    void Record(char m, Collider& other) {
        // The frame number serves as the step number. Timeline counts from 1, so the frame count
        // has to start over for each rig.
        gMessages[name() + "<" + other.name()].push_back({static_cast<int>(Time::frameCount()), m});
        // Called after the push, so a hook that destroys or switches off an object does not lose
        // the message that set it off.
        if (hook) hook(m, other);
    }
};

// Messages of one step keep their arrival order. With 5 steps, E at 1, then S and X at 5, gives
// "E...(SX)". A message with a step outside 1 to `steps` does not appear.
std::string Timeline(const std::vector<std::pair<int, char>>& messages, int steps) {
    std::string out;
    for (int step = 1; step <= steps; ++step) {
        std::string here;
        for (auto [s, m] : messages)
            if (s == step) here += m;
        out += here.empty() ? "." : here.size() == 1 ? here : "(" + here + ")";
    }
    return out;
}

// Inverse shorthand for Timeline's output: "2. E 3S X ." becomes "..ESSSX.". Spaces merely
// separate. A number must be followed by the symbol it repeats.
std::string Expand(const std::string& runLength) {
    std::string out;
    size_t i = 0;
    while (i < runLength.size()) {
        if (runLength[i] == ' ') {
            ++i;
            continue;
        }
        int count = 0;
        // Stays 0 when there are no digits, which the loop below takes as one.
        while (std::isdigit(static_cast<unsigned char>(runLength[i])))
            count = count * 10 + (runLength[i++] - '0');
        size_t end = i + 1;
        // A bracketed group is one symbol, brackets included, because Timeline writes a whole step
        // that way.
        if (runLength[i] == '(') end = runLength.find(')', i) + 1;
        const std::string symbol = runLength.substr(i, end - i);
        for (int k = 0; k < (count ? count : 1); ++k)
            out += symbol;
        i = end;
    }
    return out;
}

// How a ball travels: Dynamic by its velocity, Kinematic by MovePosition, Static without a body,
// by setting its transform.
enum class Mover { Dynamic, Kinematic, Static };

// A scene with its builders, kept as a plain struct so that scenario lambdas can take it by
// reference and a test can make several in a row.
struct Rig {
    test::TestWorld world;
    Scene scene;

    SceneObject* Object(const std::string& name, glm::vec3 pos, Transform* parent = nullptr) {
        SceneObject* o = scene.CreateObject(name, parent);
        // Local, so that a child is placed relative to its parent; for an object without a parent
        // it is the world position.
        o->transform().SetLocalPosition(pos);
        // Both sides of a contact get a recorder, which is why most scenarios expect a timeline
        // for each direction.
        o->AddComponent<TriggerRecorder>();
        return o;
    }
    TriggerRecorder* Recorder(SceneObject* o) { return o->GetComponent<TriggerRecorder>(); }

    // A 2 m trigger cube.
    SceneObject* Zone(const std::string& name, glm::vec3 pos) {
        SceneObject* o = Object(name, pos);
        auto* box = o->AddComponent<BoxCollider>();
        // The zone reaches 1 from its centre along each axis, so a ball of radius 0.5 touches it
        // at a centre distance of 1.5.
        box->size = glm::vec3(2.0f);
        box->isTrigger = true;
        return o;
    }
    // A ball of radius 0.5, weightless when it has a body.
    SceneObject* Ball(const std::string& name, glm::vec3 pos, Mover mover, Transform* parent = nullptr) {
        SceneObject* o = Object(name, pos, parent);
        // A static ball gets no body of its own; under a parent with a body, its collider belongs
        // to that body.
        if (mover != Mover::Static) Body(o, mover);
        o->AddComponent<SphereCollider>()->radius = 0.5f;
        return o;
    }
    // Tells only Kinematic apart; any other value gives a dynamic body. Ball therefore does not
    // call it for Static.
    RigidBody* Body(SceneObject* o, Mover mover) {
        auto* rb = o->AddComponent<RigidBody>();
        rb->useGravity = false;
        rb->isKinematic = mover == Mover::Kinematic;
        return rb;
    }
};

// x after `step` steps of a walk that starts outside the zone: out up to step 5, inside from 6 to 15.
float WalkX(int step) {
    // Contact lies at |x| = 1.5. Step 5 is at -1.6 and step 6 at -1.3, step 15 at 1.4 and step 16
    // at 1.7, so every crossing clears the limit by at least 0.1 and rounding cannot shift it to
    // another step.
    return -3.1f + 0.3f * static_cast<float>(step);
}

// The walk as each kind of mover makes it; `build` makes the ball, `before` moves it before a step.
void BuildWalker(Rig& r, Mover mover, const std::string& name = "Ball", float z = 0.0f) {
    SceneObject* ball = r.Ball(name, {WalkX(0), 0.0f, z}, mover);
    // 0.3 per step of 0.02 s is a speed of 15, which keeps the body on WalkX with no further help.
    if (mover == Mover::Dynamic) ball->GetComponent<RigidBody>()->SetVelocity({0.3f / 0.02f, 0.0f, 0.0f});
}
// Call before the frame, with the name and z given to BuildWalker. A dynamic ball needs nothing
// here because its velocity carries it.
void StepWalker(Rig& r, Mover mover, int step, const std::string& name = "Ball", float z = 0.0f) {
    SceneObject* ball = r.scene.Find(name);
    if (mover == Mover::Kinematic) ball->GetComponent<RigidBody>()->MovePosition({WalkX(step), 0.0f, z});
    if (mover == Mover::Static) ball->transform().SetPosition({WalkX(step), 0.0f, z});
}

// One test case: `build` sets up the rig, `before` acts ahead of each frame, and the recorded
// timelines must equal `expected`. Either `before` or `check` may be null.
struct Scenario {
    const char* name;
    int steps;
    std::function<void(Rig&)> build;
    std::function<void(Rig&, int)> before;        // before the frame of each step, from 1
    std::map<std::string, std::string> expected;  // every timeline that has any message
    // Runs after the timelines are compared, while the rig is still alive.
    std::function<void(Rig&)> check = nullptr;
};

void PrintTo(const Scenario& s, std::ostream* os) {
    *os << s.name;
}

// 17 steps in all: nothing for 1 to 5, enter at 6, stay from 7 to 15, exit at 16, nothing at 17.
// Scenarios that use it must run 17 steps.
const char* const kWalk = "5. E 9S X .";

// Built on the first call and then shared. The lambdas run later, inside the test, each time on a
// fresh rig.
const std::vector<Scenario>& Scenarios() {
    static const std::vector<Scenario> all = {
        {"WalkInAndOutDynamicBody",
         17,
         [](Rig& r) {
             r.Zone("Zone", {});
             BuildWalker(r, Mover::Dynamic);
         },
         nullptr,
         {{"Zone<Ball", kWalk}, {"Ball<Zone", kWalk}}},
        {"WalkInAndOutKinematicBody",
         17,
         [](Rig& r) {
             r.Zone("Zone", {});
             BuildWalker(r, Mover::Kinematic);
         },
         [](Rig& r, int step) { StepWalker(r, Mover::Kinematic, step); },
         {{"Zone<Ball", kWalk}, {"Ball<Zone", kWalk}}},
        {"WalkInAndOutStaticColliderMovedByTransform",
         17,
         [](Rig& r) {
             r.Zone("Zone", {});
             // Neither side has a body here, yet the expected timeline is the same as for a moving
             // body, without a step of delay.
             BuildWalker(r, Mover::Static);
         },
         [](Rig& r, int step) { StepWalker(r, Mover::Static, step); },
         {{"Zone<Ball", kWalk}, {"Ball<Zone", kWalk}}},
        {"StandStillAndFallAsleepInside",
         80,
         [](Rig& r) {
             // Created without a recorder, since the floor's own messages are of no interest.
             SceneObject* floor = r.scene.CreateObject("Floor");
             floor->transform().SetPosition({0, -0.5f, 0});
             floor->AddComponent<BoxCollider>()->size = {10, 1, 10};
             // The zone spans y from 0.2 to 2.2. It overlaps the box, which reaches up to 0.5, but
             // stays clear of the floor's top at 0; otherwise a Zone<Floor timeline would turn up
             // as well.
             r.Zone("Zone", {0, 1.2f, 0});
             SceneObject* box = r.Object("Box", {0, 0.25f, 0});
             box->AddComponent<RigidBody>();
             box->AddComponent<BoxCollider>()->size = glm::vec3(0.5f);
         },
         nullptr,
         {{"Zone<Box", "E 79S"}, {"Box<Zone", "E 79S"}},
         [](Rig& r) { EXPECT_TRUE(r.scene.Find("Box")->GetComponent<RigidBody>()->IsSleeping()); }},
        // A zone that grows over a ball and shrinks back, on its own and riding a body.
        {"ZoneGrowsOverABallAndShrinks",
         8,
         [](Rig& r) {
             r.Zone("Zone", {});
             // The ball's near side is at 1.7: outside the zone's half size of 1, inside the 2 it
             // has at double scale.
             r.Ball("Ball", {2.2f, 0, 0}, Mover::Static);
         },
         [](Rig& r, int step) {
             // Set before the frame of step 3, so the enter falls in step 3 itself; shrinking
             // before step 7 puts the exit there after stays at 4, 5 and 6.
             if (step == 3) r.scene.Find("Zone")->transform().SetLocalScale(glm::vec3(2));
             if (step == 7) r.scene.Find("Zone")->transform().SetLocalScale(glm::vec3(1));
         },
         {{"Zone<Ball", "2. E 3S X ."}, {"Ball<Zone", "2. E 3S X ."}}},
        {"ZoneOnABodyGrowsOverABallAndShrinks",
         8,
         [](Rig& r) {
             // The zone now moves with a body, so its new size has to reach a collider attached to
             // that body. The expected timeline does not change.
             r.Body(r.Zone("Zone", {}), Mover::Kinematic);
             r.Ball("Ball", {2.2f, 0, 0}, Mover::Static);
         },
         [](Rig& r, int step) {
             if (step == 3) r.scene.Find("Zone")->transform().SetLocalScale(glm::vec3(2));
             if (step == 7) r.scene.Find("Zone")->transform().SetLocalScale(glm::vec3(1));
         },
         {{"Zone<Ball", "2. E 3S X ."}, {"Ball<Zone", "2. E 3S X ."}}},
        {"DestroyedWhileInside",
         8,
         [](Rig& r) {
             r.Zone("Zone", {});
             r.Ball("Ball", {}, Mover::Kinematic);
         },
         [](Rig& r, int step) {
             // The ball is still present during step 5, so both sides get one more stay. The
             // zone's exit follows in that frame, while the ball, being gone, gets none.
             if (step == 5) r.scene.Destroy(r.scene.Find("Ball"));
         },
         // It still stays in the step of its Destroy; the exit comes when it goes, at the end of that frame.
         {{"Zone<Ball", "E 3S (SX) 3."}, {"Ball<Zone", "E 4S 3."}}},
        {"DestroyedInsideTheZonesEnterCallback",
         4,
         [](Rig& r) {
             SceneObject* zone = r.Zone("Zone", {});
             SceneObject* ball = r.Ball("Ball", {}, Mover::Kinematic);
             Scene* s = &r.scene;
             r.Recorder(zone)->hook = [s, ball](char m, Collider&) {
                 // The hook also runs for the later exit, so it has to pick out the enter. The
                 // ball still receives its own enter in that step, as its removal waits for the
                 // end of the frame.
                 if (m == 'E') s->Destroy(ball);
             };
         },
         nullptr,
         {{"Zone<Ball", "(EX) 3."}, {"Ball<Zone", "E 3."}}},
        {"SwitchedOffWhileInsideAndOnAgain",
         9,
         [](Rig& r) {
             r.Zone("Zone", {});
             r.Ball("Ball", {}, Mover::Kinematic);
         },
         [](Rig& r, int step) {
             if (step == 5) r.scene.Find("Ball")->SetActive(false);
             // Coming back counts as a new contact: enter at step 8 and stay at 9, with no stay
             // carried over from before.
             if (step == 8) r.scene.Find("Ball")->SetActive(true);
         },
         // A switched-off object hears nothing, its own exit included.
         {{"Zone<Ball", "E 3S X 2. E S"}, {"Ball<Zone", "E 3S 3. E S"}}},
        {"ColliderDisabledWhileInsideAndEnabledAgain",
         9,
         [](Rig& r) {
             r.Zone("Zone", {});
             r.Ball("Ball", {}, Mover::Kinematic);
         },
         [](Rig& r, int step) {
             // The object itself stays active, so unlike a ball that is switched off it does hear
             // its own exit.
             if (step == 5) r.scene.Find("Ball")->GetComponent<SphereCollider>()->SetEnabled(false);
             if (step == 8) r.scene.Find("Ball")->GetComponent<SphereCollider>()->SetEnabled(true);
         },
         {{"Zone<Ball", "E 3S X 2. E S"}, {"Ball<Zone", "E 3S X 2. E S"}}},
        {"SwitchedOffInsideTheZonesStayCallback",
         5,
         [](Rig& r) {
             SceneObject* zone = r.Zone("Zone", {});
             SceneObject* ball = r.Ball("Ball", {}, Mover::Kinematic);
             r.Recorder(zone)->hook = [ball](char m, Collider&) {
                 // The zone's stay is delivered before the ball's, so switching the ball off here
                 // cuts off its half of the same pair. The zone then gets its exit in step 3 too.
                 if (m == 'S' && Time::frameCount() == 3) ball->SetActive(false);
             };
         },
         nullptr,
         // The ball's half of that stay is not sent: it is already off.
         {{"Zone<Ball", "E S (SX) 2."}, {"Ball<Zone", "E S 3."}}},
        {"TwoContactsInOneStep",
         17,
         [](Rig& r) {
             r.Zone("Zone", {});
             // At z = -0.5 and 0.5 both centres lie within the zone's depth of 1 either way, so
             // the contact distance along x is still 1.5 and both balls enter at step 6. Neither
             // is a trigger, so no A<B timeline is expected.
             BuildWalker(r, Mover::Dynamic, "A", -0.5f);
             BuildWalker(r, Mover::Dynamic, "B", 0.5f);
         },
         nullptr,
         {{"Zone<A", kWalk}, {"A<Zone", kWalk}, {"Zone<B", kWalk}, {"B<Zone", kWalk}}},
        {"SolidColliderOnAChildOfARigidBody",
         17,
         [](Rig& r) {
             r.Zone("Zone", {});
             // This object has a body but no collider. It hears the zone through its child's
             // collider, so there is a Body<Zone timeline, while the zone names the collider's
             // object and there is no Zone<Body.
             SceneObject* body = r.Object("Body", {WalkX(0), 0, 0});
             r.Body(body, Mover::Dynamic)->SetVelocity({0.3f / 0.02f, 0, 0});
             r.Ball("Feet", {}, Mover::Static, &body->transform());
         },
         nullptr,
         {{"Zone<Feet", kWalk}, {"Feet<Zone", kWalk}, {"Body<Zone", kWalk}}},
        {"TriggerOnAChildOfAMovingBodyMeetsATrigger",
         17,
         [](Rig& r) {
             r.Zone("Zone", {});
             SceneObject* body = r.Object("Body", {WalkX(0), 0, 0});
             r.Body(body, Mover::Kinematic);
             SceneObject* sensor = r.Ball("Sensor", {}, Mover::Static, &body->transform());
             // Both colliders are triggers now, and the pair must still report, to the moving body
             // as well.
             sensor->GetComponent<SphereCollider>()->isTrigger = true;
         },
         [](Rig& r, int step) {
             r.scene.Find("Body")->GetComponent<RigidBody>()->MovePosition({WalkX(step), 0, 0});
         },
         {{"Zone<Sensor", kWalk}, {"Sensor<Zone", kWalk}, {"Body<Zone", kWalk}}},
        {"IgnoredLayersReportNothing",
         17,
         [](Rig& r) {
             // Both layers are set before the first frame, so the pair is ignored from the start.
             r.Zone("Zone", {})->layer = 9;
             BuildWalker(r, Mover::Dynamic);
             r.scene.Find("Ball")->layer = 8;
             Physics::IgnoreLayerCollision(8, 9);
         },
         nullptr,
         {}},
    };
    return all;
}

class Triggers : public ::testing::TestWithParam<Scenario> {
protected:
    // The record is global and outlives a test, so messages of the previous case would otherwise
    // be counted in this one.
    void SetUp() override { gMessages.clear(); }
};

TEST_P(Triggers, MessagesPerStep) {
    const Scenario& sc = GetParam();
    Rig rig;
    sc.build(rig);
    for (int step = 1; step <= sc.steps; ++step) {
        // Ahead of the frame, so that a change made for step n shows in the messages of step n.
        if (sc.before) sc.before(rig, step);
        rig.scene.RunFrame(0.02f);
    }
    std::map<std::string, std::string> actual;
    for (const auto& [key, messages] : gMessages)
        actual[key] = Timeline(messages, sc.steps);
    std::map<std::string, std::string> expected;
    for (const auto& [key, runLength] : sc.expected)
        expected[key] = Expand(runLength);
    // Comparing whole maps catches a pair that reported when it should not have, as well as one
    // that stayed silent.
    EXPECT_EQ(actual, expected);
    if (sc.check) sc.check(rig);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, Triggers, ::testing::ValuesIn(Scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& i) {
                             // gtest takes this as part of the test's name, so it must be unique
                             // within the suite and free of spaces.
                             return std::string(i.param.name);
                         });

// Contact is exact for each pair of shapes: a trigger at the origin and a second collider on the x axis
// just inside and just outside touching distance.
struct ShapePair {
    const char* name;
    std::function<void(SceneObject&)> trigger;
    std::function<void(SceneObject&)> other;
    // Along x, for the shapes as posed and scaled by their builders.
    float touching;  // centre distance at which they touch
};

void PrintTo(const ShapePair& c, std::ostream* os) {
    *os << c.name;
}

// Adds a collider and no body, as the two helpers below do, so the pairs are tested between static
// objects.
void Sphere(SceneObject& o, float r) {
    o.AddComponent<SphereCollider>()->radius = r;
}
void Box(SceneObject& o, glm::vec3 size) {
    o.AddComponent<BoxCollider>()->size = size;
}
// Axis 0 lies along x and 1 stands along y. `h` is the full height with the round ends, so a
// capsule lying along x reaches h / 2 from its centre.
void Capsule(SceneObject& o, float r, float h, int axis) {
    auto* c = o.AddComponent<CapsuleCollider>();
    c->radius = r;
    c->height = h;
    c->direction = axis;
}

class ShapesTouch : public ::testing::TestWithParam<ShapePair> {};

TEST_P(ShapesTouch, ContactStartsExactlyAtTouchingDistance) {
    const ShapePair& c = GetParam();
    // One centimetre of overlap, then one centimetre of air: a shape wrong by more than that fails
    // one of the two.
    for (float gap : {-0.01f, 0.01f}) {
        // Needed on each pass, or the contact recorded for the overlap would still be there when
        // the separated pair is checked.
        gMessages.clear();
        Rig r;
        SceneObject* zone = r.Object("Zone", {});
        c.trigger(*zone);
        // Set through the base class, so the builders need not know which of the two shapes is the
        // trigger.
        zone->GetComponent<Collider>()->isTrigger = true;
        c.other(*r.Object("Other", {c.touching + gap, 0, 0}));
        r.scene.RunFrame(0.02f);
        EXPECT_EQ(gMessages.count("Zone<Other"), gap < 0 ? 1u : 0u) << "gap " << gap;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, ShapesTouch,
    ::testing::Values(ShapePair{"SphereSphere", [](SceneObject& o) { Sphere(o, 0.5f); },
                                [](SceneObject& o) { Sphere(o, 0.5f); }, 1.0f},
                      ShapePair{"SphereStandingCapsule", [](SceneObject& o) { Sphere(o, 0.5f); },
                                [](SceneObject& o) { Capsule(o, 0.3f, 2.0f, 1); }, 0.8f},
                      ShapePair{"SphereCapsuleEndOn", [](SceneObject& o) { Sphere(o, 0.5f); },
                                [](SceneObject& o) { Capsule(o, 0.3f, 2.0f, 0); }, 1.5f},
                      ShapePair{"SphereBoxCorner", [](SceneObject& o) { Sphere(o, 0.5f); },
                                [](SceneObject& o) {
                                    Box(o, glm::vec3(2));
                                    // A quarter turn halved points a vertical edge at the sphere.
                                    // That edge is sqrt(2), about 1.414, from the centre, so
                                    // contact begins at about 1.914 instead of the 1.5 of a flat
                                    // face.
                                    o.transform().SetEulerAngles({0, 45, 0});
                                },
                                0.5f + std::sqrt(2.0f)},
                      ShapePair{"BoxSphere", [](SceneObject& o) { Box(o, glm::vec3(2)); },
                                [](SceneObject& o) { Sphere(o, 0.5f); }, 1.5f},
                      ShapePair{"ScaledBoxBox",
                                [](SceneObject& o) {
                                    Box(o, glm::vec3(1));
                                    // Scaling makes the half width 1.5, and the other box adds
                                    // 0.5, giving 2.0. If the scale were ignored, contact would
                                    // begin only at 1.0.
                                    o.transform().SetLocalScale({3, 1, 1});
                                },
                                [](SceneObject& o) { Box(o, glm::vec3(1)); }, 2.0f},
                      ShapePair{"CapsuleBox", [](SceneObject& o) { Capsule(o, 0.5f, 2.0f, 1); },
                                [](SceneObject& o) { Box(o, glm::vec3(1)); }, 1.0f}),
    [](const ::testing::TestParamInfo<ShapePair>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace cattery
