#pragma once
// Scripted input for headless runs: a JSON-lines file of timed events, one object a line.
//   {"at": 1.5, "stick": [x, y]}       the on-screen joystick dragged to (x, y), each axis -1 to 1
//   {"at": 3.0, "release": true}       the joystick let go
//   {"at": 4.0, "walk_to": [x, z]}     from then on, each frame, the stick steers the player toward that
//                                      floor point until it stands within 0.3 of it, then is let go
//   {"at": 6.0, "tap": "UIRoot/A/B"}   a press on the centre of that interface element, released the next
//                                      frame, routed as a mouse click is
//   {"at": 9.0, "expect": {...}}       checks of the state the dump shows, made before the frame at that
//                                      time runs; every check in the object must hold:
//       "money": n, "money_at_least": n           the money
//       "cash": n, "cash_at_least": n             cash pickups lying (not yet being collected)
//       "customers": n, "customers_at_least": n   customers in the shop
//       "carried": n                              pets in the player's hands
//       "floorcash": n                            pickups owed to the player (the "floorcash" key)
//       "beds": [{"count": n}, ...]               every bed, in scene order, and the pets on each
// Blank lines and lines starting with '#' are skipped. Times are seconds of game time and must not go
// backwards. A malformed or unknown event stops the run before it starts, and a tap on an element that is
// missing, hidden or covered stops it when it comes, and so does an expectation that does not hold:
// ScriptError names the file and the line, and what was found.
#include <cstdint>
#include <filesystem>
#include <glm/glm.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cattery {

struct ScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One check of an "expect" event.
struct Expectation {
    enum class What {
        Money,
        MoneyAtLeast,
        Cash,
        CashAtLeast,
        Customers,
        CustomersAtLeast,
        Carried,
        FloorCash,
        Beds
    };
    What what = What::Money;
    int64_t value = 0;
    std::vector<int64_t> beds;  // Beds: the pets on each bed
};

// What was found where `e` does not hold in `state` (an object as the dump writes it: "money" as decimal
// text, "carried", "beds", "customers", "cash", "floorcash"); the empty text when it holds.
std::string Unmet(const Expectation& e, std::string_view state);
// The check as the script spells it: "money 70", "beds [{"count": 2}]".
std::string ExpectationText(const Expectation& e);

struct ScriptEvent {
    enum class Kind { Stick, Release, WalkTo, Tap, Expect };
    double at = 0.0;
    Kind kind = Kind::Stick;
    glm::vec2 stick{0.0f};  // Stick: the value; WalkTo: the floor point (x, z)
    std::string path;       // Tap: the element's object path
    std::vector<Expectation> expect;
    int line = 0;
};

std::vector<ScriptEvent> ParseScript(std::string_view text, const std::string& displayName);
std::vector<ScriptEvent> LoadScript(const std::filesystem::path& file);

// Where the events go. Only the stick is required; a target without a player or an interface keeps the
// defaults, which stand nowhere and take no taps.
class ScriptTarget {
public:
    virtual ~ScriptTarget() = default;
    virtual void Stick(glm::vec2 value) = 0;
    virtual void Release() = 0;
    // Where the player stands on the floor (world x, z); none while there is no player.
    virtual std::optional<glm::vec2> Standing() { return std::nullopt; }
    // The stick value that walks the player along a floor direction (world x, z).
    virtual glm::vec2 StickAlong(glm::vec2 direction);
    // Presses the centre of the interface element at `path`: the empty text once the press is down,
    // else why it cannot be (nothing is pressed then).
    virtual std::string Press(const std::string& path);
    // Lets go of the press where it went down.
    virtual void LetGo() {}
    // The state the expectations check, as Unmet reads it; none when there is no scene to look at.
    virtual std::optional<std::string> Observe() { return std::nullopt; }
};

// Feeds events to the target as game time reaches them.
class ScriptPlayer {
public:
    // A walk ends this close to its point, measured on the floor.
    static constexpr float kArrival = 0.3f;

    // `source` names the script in the messages of the taps that fail.
    explicit ScriptPlayer(std::vector<ScriptEvent> events, std::string source = "script")
        : events_(std::move(events)), source_(std::move(source)) {}
    // Delivers every event due by `time` (the time of the frame about to run) and steers a walk under
    // way. A held tap is let go first. One tap a frame: a second tap due in the same frame waits for the
    // next, after the first one's release, and the events behind it wait with it, so the file's order
    // holds. A stick, a release or a new walk ends the walk under way.
    // An expectation is checked where it stands among the events: after those before it in the file.
    // Throws ScriptError (file:line: why) for a tap that cannot be made or an expectation that fails.
    void Deliver(double time, ScriptTarget& target);
    // Every event has been delivered (a walk may still be under way).
    bool done() const { return next_ >= events_.size(); }
    bool walking() const { return walkTo_.has_value(); }

private:
    void Steer(ScriptTarget& target);
    void Check(const ScriptEvent& e, ScriptTarget& target) const;

    std::vector<ScriptEvent> events_;
    std::string source_;
    size_t next_ = 0;
    std::optional<glm::vec2> walkTo_;
    bool pressed_ = false;
};

}  // namespace cattery
