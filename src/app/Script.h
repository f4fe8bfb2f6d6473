#pragma once
// Scripted input for headless runs: a JSON-lines file of timed events, one object a line.
//   {"at": 1.5, "stick": [x, y]}    the on-screen joystick dragged to (x, y), each axis -1 to 1
//   {"at": 3.0, "release": true}    the joystick let go
// Blank lines and lines starting with '#' are skipped. Times are seconds of game time and must not go
// backwards. A malformed or unknown event stops the run: ScriptError names the file and the line.
#include <filesystem>
#include <glm/glm.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cattery {

struct ScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct ScriptEvent {
    enum class Kind { Stick, Release };
    double at = 0.0;
    Kind kind = Kind::Stick;
    glm::vec2 stick{0.0f};
    int line = 0;
};

std::vector<ScriptEvent> ParseScript(std::string_view text, const std::string& displayName);
std::vector<ScriptEvent> LoadScript(const std::filesystem::path& file);

// Where the events go: the game's joystick receiver.
class ScriptTarget {
public:
    virtual ~ScriptTarget() = default;
    virtual void Stick(glm::vec2 value) = 0;
    virtual void Release() = 0;
};

// Feeds events to the target as game time reaches them.
class ScriptPlayer {
public:
    explicit ScriptPlayer(std::vector<ScriptEvent> events) : events_(std::move(events)) {}
    // Delivers every event due by `time` (the time of the frame about to run).
    void Deliver(double time, ScriptTarget& target);
    bool done() const { return next_ >= events_.size(); }

private:
    std::vector<ScriptEvent> events_;
    size_t next_ = 0;
};

}  // namespace cattery
