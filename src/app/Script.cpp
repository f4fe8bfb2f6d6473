#include "app/Script.h"

#include <fmt/format.h>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace cattery {
namespace {

// The shop spans tens of units; a point farther out is a typing error, and stays a finite float.
constexpr double kFarthestPoint = 1000.0;

}  // namespace

std::vector<ScriptEvent> ParseScript(std::string_view text, const std::string& name) {
    std::vector<ScriptEvent> out;
    std::istringstream in{std::string(text)};
    std::string line;
    int lineNo = 0;
    double last = 0.0;
    auto fail = [&](const std::string& why) {
        throw ScriptError(fmt::format("{}:{}: {}", name, lineNo, why));
    };
    while (std::getline(in, line)) {
        ++lineNo;
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_discarded()) fail("malformed JSON");
        if (!j.is_object()) fail("an event is a JSON object");
        ScriptEvent e;
        e.line = lineNo;
        auto at = j.find("at");
        if (at == j.end() || !at->is_number()) fail("missing \"at\" (seconds)");
        e.at = at->get<double>();
        if (!std::isfinite(e.at) || e.at < 0) fail("\"at\" must be 0 or more");
        if (e.at < last) fail(fmt::format("\"at\" {} goes back before {}", e.at, last));
        last = e.at;
        bool hasKind = false;
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& key = it.key();
            if (key == "at") continue;
            if (hasKind) fail(fmt::format("one event a line; \"{}\" is a second one", key));
            hasKind = true;
            if (key == "stick") {
                const auto& v = it.value();
                if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
                    fail("\"stick\" is [x, y]");
                // Checked as doubles: a float conversion of a value out of its range is undefined.
                const double x = v[0].get<double>(), y = v[1].get<double>();
                if (!(std::abs(x) <= 1.0 && std::abs(y) <= 1.0)) fail("\"stick\" axes are -1 to 1");
                e.kind = ScriptEvent::Kind::Stick;
                e.stick = {static_cast<float>(x), static_cast<float>(y)};
            } else if (key == "walk_to") {
                const auto& v = it.value();
                if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
                    fail("\"walk_to\" is [x, z]");
                const double x = v[0].get<double>(), z = v[1].get<double>();
                if (!(std::abs(x) <= kFarthestPoint && std::abs(z) <= kFarthestPoint))
                    fail(fmt::format("\"walk_to\" is a floor point within {} of the origin", kFarthestPoint));
                e.kind = ScriptEvent::Kind::WalkTo;
                e.stick = {static_cast<float>(x), static_cast<float>(z)};
            } else if (key == "tap") {
                const auto& v = it.value();
                if (!v.is_string() || v.get_ref<const std::string&>().empty())
                    fail("\"tap\" is the object path of an interface element");
                e.kind = ScriptEvent::Kind::Tap;
                e.path = v.get<std::string>();
            } else if (key == "release") {
                if (it.value() != true) fail("\"release\" takes true");
                e.kind = ScriptEvent::Kind::Release;
            } else {
                fail(fmt::format("unknown event \"{}\"", key));
            }
        }
        if (!hasKind) fail("an event needs \"stick\", \"release\", \"walk_to\" or \"tap\"");
        out.push_back(e);
    }
    return out;
}

std::vector<ScriptEvent> LoadScript(const std::filesystem::path& file) {
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec))
        throw ScriptError(fmt::format("{}: is a folder, not a script file", file.string()));
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ScriptError(fmt::format("{}: cannot read the script", file.string()));
    std::stringstream ss;
    ss << in.rdbuf();
    if (in.bad()) throw ScriptError(fmt::format("{}: cannot read the script", file.string()));
    return ParseScript(ss.str(), file.string());
}

glm::vec2 ScriptTarget::StickAlong(glm::vec2 direction) {
    const float len = glm::length(direction);
    return len > 1e-5f ? direction / len : glm::vec2(0.0f);
}

std::string ScriptTarget::Press(const std::string&) {
    return "this run has no interface to tap";
}

void ScriptPlayer::Deliver(double time, ScriptTarget& target) {
    if (pressed_) {
        pressed_ = false;
        target.LetGo();
    }
    while (next_ < events_.size() && events_[next_].at <= time + 1e-9) {
        const ScriptEvent& e = events_[next_];
        if (e.kind == ScriptEvent::Kind::Tap && pressed_) break;
        ++next_;
        switch (e.kind) {
            case ScriptEvent::Kind::Stick:
                walkTo_.reset();
                target.Stick(e.stick);
                break;
            case ScriptEvent::Kind::Release:
                walkTo_.reset();
                target.Release();
                break;
            case ScriptEvent::Kind::WalkTo:
                walkTo_ = e.stick;
                break;
            case ScriptEvent::Kind::Tap:
                if (std::string why = target.Press(e.path); !why.empty())
                    throw ScriptError(fmt::format("{}:{}: tap \"{}\": {}", source_, e.line, e.path, why));
                pressed_ = true;
                break;
        }
    }
    if (walkTo_) Steer(target);
}

void ScriptPlayer::Steer(ScriptTarget& target) {
    // Without a player there is nothing to steer yet; the walk waits for one.
    const std::optional<glm::vec2> at = target.Standing();
    if (!at) return;
    const glm::vec2 way = *walkTo_ - *at;
    if (glm::length(way) <= kArrival) {
        walkTo_.reset();
        target.Release();
        return;
    }
    target.Stick(target.StickAlong(way));
}

}  // namespace cattery
