/*
 * Reads a JSON-lines script into timed events and plays them into a ScriptTarget. LoadScript
 * passes the file's text to ParseScript, which throws at the first bad line, so the list it
 * returns is checked and in time order. ScriptPlayer::Deliver is meant to run once a frame with
 * rising times: it moves a cursor forward through the events and keeps a held press and a walk's
 * goal between frames. An expectation goes through Check to Unmet, which compares it with the JSON
 * text the target observes. Failures leave as ScriptError.
 */
#include "app/Script.h"

#include <fmt/format.h>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace cattery {
namespace {

// The shop spans tens of units; a point farther out is a typing error, and stays a finite float.
constexpr double kFarthestPoint = 1000.0;

using Json = nlohmann::ordered_json;

// Ties a check's spelling in the script to its enumerator. The table is read both ways, by
// ParseExpect from the spelling and by Name from the enumerator, so a new check needs a row here
// as well as a case in Unmet.
struct Word {
    const char* name;
    Expectation::What what;
};
constexpr Word kWords[] = {
    {"money", Expectation::What::Money},         {"money_at_least", Expectation::What::MoneyAtLeast},
    {"cash", Expectation::What::Cash},           {"cash_at_least", Expectation::What::CashAtLeast},
    {"customers", Expectation::What::Customers}, {"customers_at_least", Expectation::What::CustomersAtLeast},
    {"carried", Expectation::What::Carried},     {"floorcash", Expectation::What::FloorCash},
    {"beds", Expectation::What::Beds},
};

const char* Name(Expectation::What w) {
    for (const Word& word : kWords)
        if (word.what == w) return word.name;
    return "?";
}

// Whole numbers only: 70 and 70.0, not 70.5 or "70". Errors say what was wanted.
std::optional<int64_t> Count(const Json& v) {
    if (v.is_number_integer()) return v.get<int64_t>();
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // The bound lies just below 2^53, about 9.007e15, up to which a double holds every whole
        // number exactly, and it keeps the cast within int64_t. So 70.0 gives 70, while 70.5 and
        // 1e16 give nothing.
        if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 9e15) return static_cast<int64_t>(d);
    }
    return std::nullopt;
}

// The checks of one "expect" object; the empty text, or why it is not one.
std::string ParseExpect(const Json& v, std::vector<Expectation>& out) {
    // An empty object is refused because it would check nothing and so hold every time.
    if (!v.is_object() || v.empty()) return "\"expect\" is an object of checks, e.g. {\"money\": 70}";
    for (auto it = v.begin(); it != v.end(); ++it) {
        const Word* word = nullptr;
        for (const Word& w : kWords)
            if (it.key() == w.name) word = &w;
        if (!word) {
            // The known names come from the table, so the message stays in step with it.
            std::string known;
            for (const Word& w : kWords)
                known += fmt::format("{}\"{}\"", known.empty() ? "" : ", ", w.name);
            return fmt::format("unknown check \"{}\" (known: {})", it.key(), known);
        }
        Expectation e;
        e.what = word->what;
        if (e.what == Expectation::What::Beds) {
            const Json& beds = it.value();
            // An empty list passes and holds only when the state shows no beds.
            if (!beds.is_array()) return "\"beds\" is a list of {\"count\": n}, one for each bed";
            for (const Json& b : beds) {
                std::optional<int64_t> n;
                // The size test refuses extra keys such as {"count": 2, "x": 1} instead of
                // ignoring them. A wrong shape leaves n empty, so the next test covers both shape
                // and value.
                if (b.is_object() && b.size() == 1 && b.contains("count")) n = Count(b["count"]);
                if (!n || *n < 0) return "\"beds\" is a list of {\"count\": n}, one for each bed";
                e.beds.push_back(*n);
            }
        } else {
            const std::optional<int64_t> n = Count(it.value());
            if (!n || *n < 0) return fmt::format("\"{}\" takes a whole number, 0 or more", word->name);
            e.value = *n;
        }
        // Checks are kept in the order they are written, and failures are later reported in that
        // order. After an error the earlier checks stay in out; ParseScript throws then, so they
        // go no further.
        out.push_back(std::move(e));
    }
    return {};
}

// A missing key or a value that is no list counts as 0, so an expectation of 0 holds there.
size_t Size(const Json& state, const char* key) {
    auto it = state.find(key);
    return it != state.end() && it->is_array() ? it->size() : 0;
}

}  // namespace

std::string ExpectationText(const Expectation& e) {
    // Doubled braces are fmt's way to print single ones. Counts 2 and 0 give beds [{"count": 2},
    // {"count": 0}]. Unmet cuts the leading word off this text, so the two change together.
    if (e.what != Expectation::What::Beds) return fmt::format("{} {}", Name(e.what), e.value);
    std::string beds;
    for (int64_t n : e.beds)
        beds += fmt::format("{}{{\"count\": {}}}", beds.empty() ? "" : ", ", n);
    return fmt::format("beds [{}]", beds);
}

std::string Unmet(const Expectation& e, std::string_view stateText) {
    // With exceptions switched off, malformed text gives a discarded value, which is no object and
    // so ends in the message below.
    const Json state = Json::parse(stateText, nullptr, false);
    if (!state.is_object()) return "no state to check";
    auto compare = [](int64_t found, int64_t want, bool atLeast) -> std::string {
        // With 70 wanted and 75 found, an "at least" check holds and an exact one answers "found
        // 75".
        if (atLeast ? found >= want : found == want) return {};
        return fmt::format("found {}", found);
    };
    switch (e.what) {
        case Expectation::What::Money:
        case Expectation::What::MoneyAtLeast: {
            auto m = state.find("money");
            // A store without the money text is not taken as 0: even an expectation of 0 fails
            // here.
            if (m == state.end() || !m->is_string()) return "found no money in the store";
            const std::string& text = m->get_ref<const std::string&>();
            char* end = nullptr;
            const long long found = std::strtoll(text.c_str(), &end, 10);
            // strtoll stops at the first character it cannot use, so "12a" leaves end on the "a"
            // and is reported. Empty text leaves end on the terminator, which is why it has a test
            // of its own.
            if (text.empty() || *end != '\0') return fmt::format("found the money \"{}\", not a count", text);
            return compare(found, e.value, e.what == Expectation::What::MoneyAtLeast);
        }
        case Expectation::What::Cash:
        case Expectation::What::CashAtLeast:
            return compare(int64_t(Size(state, "cash")), e.value, e.what == Expectation::What::CashAtLeast);
        case Expectation::What::Customers:
        case Expectation::What::CustomersAtLeast:
            return compare(int64_t(Size(state, "customers")), e.value,
                           e.what == Expectation::What::CustomersAtLeast);
        case Expectation::What::Carried:
            return compare(int64_t(Size(state, "carried")), e.value, false);
        case Expectation::What::FloorCash: {
            auto f = state.find("floorcash");
            // Unlike the money, a missing or non-integer value counts as 0.
            return compare(f != state.end() && f->is_number_integer() ? f->get<int64_t>() : 0, e.value,
                           false);
        }
        case Expectation::What::Beds: {
            std::vector<int64_t> found;
            if (auto b = state.find("beds"); b != state.end() && b->is_array())
                for (const Json& bed : *b)
                    found.push_back(bed.value("curPetCounts", int64_t{0}));
            // Both length and order must match: 2, 0 does not satisfy 0, 2.
            if (found == e.beds) return {};
            Expectation seen;
            seen.what = Expectation::What::Beds;
            seen.beds = std::move(found);
            // Drops the five characters of "beds ", since the expected half of the message has
            // already said the word.
            return "found " + ExpectationText(seen).substr(5);
        }
    }
    // An enumerator without a case above would land here and count as holding.
    return {};
}

std::vector<ScriptEvent> ParseScript(std::string_view text, const std::string& name) {
    std::vector<ScriptEvent> out;
    std::istringstream in{std::string(text)};
    std::string line;
    int lineNo = 0;
    double last = 0.0;
    // Always throws, so the code after each call may rely on the condition just tested. It
    // captures lineNo by reference and so names the line being read.
    auto fail = [&](const std::string& why) {
        throw ScriptError(fmt::format("{}:{}: {}", name, lineNo, why));
    };
    while (std::getline(in, line)) {
        ++lineNo;
        // getline removes only the newline, so a line from a CRLF file that looks blank still
        // holds "\r". Skipped lines are counted, which keeps the numbers equal to an editor's.
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        Json j = Json::parse(line, nullptr, false);
        if (j.is_discarded()) fail("malformed JSON");
        if (!j.is_object()) fail("an event is a JSON object");
        ScriptEvent e;
        e.line = lineNo;
        auto at = j.find("at");
        if (at == j.end() || !at->is_number()) fail("missing \"at\" (seconds)");
        e.at = at->get<double>();
        if (!std::isfinite(e.at) || e.at < 0) fail("\"at\" must be 0 or more");
        // Equal times are allowed; such events run in file order.
        if (e.at < last) fail(fmt::format("\"at\" {} goes back before {}", e.at, last));
        last = e.at;
        bool hasKind = false;
        // "at" may stand anywhere in the object. A second key besides it is refused, so one line
        // cannot hold both a "stick" and a "tap".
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
                // Each axis is bounded on its own, so [1, 1] passes although its length is about
                // 1.41.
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
                // The floor point travels in the stick field, with z in its second component;
                // Deliver copies it from there as the walk's goal.
                e.stick = {static_cast<float>(x), static_cast<float>(z)};
            } else if (key == "tap") {
                const auto& v = it.value();
                if (!v.is_string() || v.get_ref<const std::string&>().empty())
                    fail("\"tap\" is the object path of an interface element");
                e.kind = ScriptEvent::Kind::Tap;
                e.path = v.get<std::string>();
            } else if (key == "expect") {
                e.kind = ScriptEvent::Kind::Expect;
                if (std::string why = ParseExpect(it.value(), e.expect); !why.empty()) fail(why);
            } else if (key == "release") {
                // false is refused too, not read as an event that does nothing.
                if (it.value() != true) fail("\"release\" takes true");
                e.kind = ScriptEvent::Kind::Release;
            } else {
                fail(fmt::format("unknown event \"{}\"", key));
            }
        }
        if (!hasKind) fail("an event needs \"stick\", \"release\", \"walk_to\", \"tap\" or \"expect\"");
        out.push_back(e);
    }
    return out;
}

std::vector<ScriptEvent> LoadScript(const std::filesystem::path& file) {
    std::error_code ec;
    // Opening a folder as a stream succeeds on some systems, so it is tested apart. The error_code
    // form does not throw for a missing path, which leaves that case to the open below.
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
    // The result has length 1 whatever the distance: (3, 4) gives (0.6, 0.8). A direction close to
    // zero gives a zero stick instead of a division by almost nothing.
    return len > 1e-5f ? direction / len : glm::vec2(0.0f);
}

std::string ScriptTarget::Press(const std::string&) {
    return "this run has no interface to tap";
}

void ScriptPlayer::Deliver(double time, ScriptTarget& target) {
    // Letting go comes before the events, so a tap held back in the last frame can go down in this
    // one.
    if (pressed_) {
        pressed_ = false;
        target.LetGo();
    }
    // The small margin absorbs rounding in summed frame times: ten steps of 0.1 add up to slightly
    // less than 1, and an event at 1.0 would otherwise come a frame late.
    while (next_ < events_.size() && events_[next_].at <= time + 1e-9) {
        const ScriptEvent& e = events_[next_];
        // Leaves before the cursor moves, so the tap stays next. With two taps and an expectation
        // all at 1.0, the first frame makes the first tap; the next releases it, makes the second
        // and then checks.
        if (e.kind == ScriptEvent::Kind::Tap && pressed_) break;
        // The cursor moves on before the event is carried out, so one that throws is not repeated
        // by a later call.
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
                // Set only after a press that succeeded; a refused one has thrown and leaves
                // nothing to let go.
                pressed_ = true;
                break;
            case ScriptEvent::Kind::Expect:
                Check(e, target);
                break;
        }
    }
    // Steering follows the events, so a walk starts in the frame its event is due, and of several
    // due together the last one counts.
    if (walkTo_) Steer(target);
}

void ScriptPlayer::Check(const ScriptEvent& e, ScriptTarget& target) const {
    // Observed once for the whole event, so its checks all see the same state. Every failure is
    // collected before the throw, joined by "; ".
    const std::optional<std::string> state = target.Observe();
    std::string failed;
    for (const Expectation& x : e.expect) {
        const std::string why = state ? Unmet(x, *state) : "this run has no scene to look at";
        if (!why.empty())
            failed += fmt::format("{}expected {}, {}", failed.empty() ? "" : "; ", ExpectationText(x), why);
    }
    if (!failed.empty()) throw ScriptError(fmt::format("{}:{}: {} (at {} s)", source_, e.line, failed, e.at));
}

void ScriptPlayer::Steer(ScriptTarget& target) {
    // Without a player there is nothing to steer yet; the walk waits for one.
    const std::optional<glm::vec2> at = target.Standing();
    if (!at) return;
    // Taken afresh from the player's present place on each call, so the course corrects itself
    // after a push or a detour.
    const glm::vec2 way = *walkTo_ - *at;
    if (glm::length(way) <= kArrival) {
        walkTo_.reset();
        target.Release();
        return;
    }
    target.Stick(target.StickAlong(way));
}

}  // namespace cattery
