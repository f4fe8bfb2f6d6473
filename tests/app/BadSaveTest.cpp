// The finished shop's save with one key spoiled at a time: each row puts one bad value (a wrong kind, a
// text that is no number, a negative, a huge number, an empty text, a gene code that tries to be a path)
// under one key the game reads, and the game plays on it in this process. It must not throw or crash,
// must end within its frames, must say which key was wrong (an error or a warning with the key in
// quotes), and after the first frame every other key must hold what it held before, save those that
// play changes in its first frame on the untouched save too.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "../platform/prefs/PrefsTestSupport.h"
#include "app/CommandLine.h"
#include "app/Registration.h"
#include "platform/app/Engine.h"
#include "platform/core/Log.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/random/Random.h"

namespace cattery {
namespace {

namespace fs = std::filesystem;

constexpr float kDt = 1.0f / 120.0f;
// Three seconds of play after the first frame: the helpers' start-up routine, the beds' first births and
// the first customers all run in it.
constexpr int kFrames = 360;

using Save = std::map<std::string, PrefValue>;

PrefValue Int(int32_t v) {
    PrefValue p;
    p.kind = PrefKind::Int;
    p.intValue = v;
    return p;
}
PrefValue Float(float v) {
    PrefValue p;
    p.kind = PrefKind::Float;
    p.floatValue = v;
    return p;
}
PrefValue Text(std::string v) {
    PrefValue p;
    p.kind = PrefKind::Text;
    p.text = std::move(v);
    return p;
}

bool Same(const PrefValue& a, const PrefValue& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case PrefKind::Int:
            return a.intValue == b.intValue;
        case PrefKind::Float:
            return a.floatValue == b.floatValue || (std::isnan(a.floatValue) && std::isnan(b.floatValue));
        case PrefKind::Text:
            return a.text == b.text;
    }
    return false;
}

// For traces: the kind and, for long or odd texts, a shortened form with the bytes spelt out.
std::string Show(const PrefValue& v) {
    switch (v.kind) {
        case PrefKind::Int:
            return "int " + std::to_string(v.intValue);
        case PrefKind::Float:
            return "float " + std::to_string(v.floatValue);
        case PrefKind::Text:
            break;
    }
    std::string out = "text \"";
    for (size_t i = 0; i < v.text.size() && i < 40; ++i) {
        const unsigned char c = static_cast<unsigned char>(v.text[i]);
        if (c < 0x20)
            out += "\\x" + std::to_string(c);
        else
            out += static_cast<char>(c);
    }
    if (v.text.size() > 40) out += "... (" + std::to_string(v.text.size()) + " bytes)";
    return out + "\"";
}

// The save the autoplay leaves when the shop is finished, as `cattery save dump` writes it.
const Save& Finished() {
    static const Save save = [] {
        std::ifstream in(fs::path(CATTERY_TEST_FIXTURES) / "saves" / "finished.json");
        const nlohmann::json j = nlohmann::json::parse(in);
        Save s;
        for (const auto& [key, entry] : j.items()) {
            const std::string kind = entry.at("kind");
            if (kind == "int")
                s[key] = Int(entry.at("value").get<int32_t>());
            else if (kind == "float")
                s[key] = Float(entry.at("value").get<float>());
            else
                s[key] = Text(entry.at("value").get<std::string>());
        }
        return s;
    }();
    return save;
}

Save Snapshot(const PrefsStore& store) {
    Save s;
    store.ForEach([&](const std::string& key, const PrefValue& value) { s[key] = value; });
    return s;
}

struct Outcome {
    std::string thrown;
    Save afterFirstFrame;
    std::vector<LogLine> log;
};

void Fill(PrefsStore& store, const Save& save) {
    for (const auto& [key, value] : save) {
        switch (value.kind) {
            case PrefKind::Int:
                store.SetInt(key, value.intValue);
                break;
            case PrefKind::Float:
                store.SetFloat(key, value.floatValue);
                break;
            case PrefKind::Text:
                store.SetString(key, value.text);
                break;
        }
    }
    store.EndFrame();
}

// The main scene on the store `open` gives (opened while the log is watched) for the first frame and
// kFrames more.
Outcome PlayOn(const std::function<std::unique_ptr<PrefsStore>()>& open) {
    Outcome out;
    RegisterAllTypes();
    Log::SetQuiet(true);
    {
        LogCapture log;
        try {
            std::unique_ptr<PrefsStore> store = open();
            Engine engine(*store);
            Random::InitState(1);
            engine.LoadScene(MainScenePath());
            engine.RunFrame(kDt);
            out.afterFirstFrame = Snapshot(*store);
            for (int f = 0; f < kFrames; ++f)
                engine.RunFrame(kDt);
        } catch (const std::exception& e) {
            out.thrown = e.what();
        }
        out.log = log.Lines();
    }
    Log::SetQuiet(false);
    return out;
}

Outcome Play(const Save& save) {
    return PlayOn([&] {
        auto store = PrefsStore::OpenMemory();
        Fill(*store, save);
        return store;
    });
}

// The untouched save, played once: what its first frame changes is play, not a loss.
const Outcome& Untouched() {
    static const Outcome out = Play(Finished());
    return out;
}

std::string Problems(const std::vector<LogLine>& log) {
    std::string all;
    for (const LogLine& line : log)
        if (line.level != LogLevel::Info) all += line.text + "\n";
    return all;
}

TEST(BadSave, TheFinishedSavePlaysWithoutAComplaint) {
    const Outcome& out = Untouched();
    EXPECT_EQ(out.thrown, "");
    EXPECT_EQ(Problems(out.log), "");
    // The fixture is the finished shop: its pets are all there after loading.
    ASSERT_FALSE(out.afterFirstFrame.empty());
    EXPECT_EQ(out.afterFirstFrame.at("petnum_bed1").intValue, 8);
}

// Bad values for a key, by what the key holds.
struct Spoil {
    const char* what;
    PrefValue value;
    // False for a value the key may hold (a huge amount is still an amount): no complaint then.
    bool bad = true;
};

const std::vector<Spoil>& ForNumberKeys() {
    static const std::vector<Spoil> v = {
        {"text that is no number", Text("abc")},
        {"text holding a number", Text("1")},
        {"float", Float(1.5f)},
        {"negative", Int(-5)},
        {"int32 max", Int(std::numeric_limits<int32_t>::max())},
        {"2^31 as text", Text("2147483648")},
        {"int64 max as text", Text("9223372036854775807")},
        {"1e300 as text", Text("1e300")},
        {"empty text", Text("")},
    };
    return v;
}

// Money and the paid amounts: 64-bit integers saved as decimal text.
const std::vector<Spoil>& ForAmountKeys() {
    static const std::vector<Spoil> v = {
        {"int instead of text", Int(10)},
        {"float instead of text", Float(10.0f)},
        {"no number", Text("abc")},
        {"negative", Text("-5")},
        {"int64 max", Text("9223372036854775807"), false},
        {"past int64", Text("9223372036854775808")},
        {"1e300", Text("1e300")},
        {"2^31", Text("2147483648"), false},
        {"empty text", Text("")},
    };
    return v;
}

const std::vector<Spoil>& ForPoseKeys() {
    static const std::vector<Spoil> v = {
        {"int instead of float", Int(3)},
        {"text", Text("abc")},
        {"empty text", Text("")},
        {"huge", Float(std::numeric_limits<float>::max())},
        {"-huge", Float(-1e30f)},
        {"infinity", Float(std::numeric_limits<float>::infinity())},
        {"NaN", Float(std::numeric_limits<float>::quiet_NaN())},
    };
    return v;
}

std::string Long(size_t n) {
    return std::string(n, '1');
}

// Gene codes: digits of 0, 1, 2 and 8. Each of these would be a path, or no code at all.
const std::vector<Spoil>& ForGeneKeys() {
    static const std::vector<Spoil> v = {
        {"int instead of text", Int(18)},
        {"no code", Text("abc")},
        {"negative", Text("-5")},
        {"huge", Text("9223372036854775807")},
        {"slash", Text("0/1")},
        {"dot dot", Text("..")},
        {"climbs out", Text("../../etc/passwd")},
        {"absolute", Text("/etc/passwd")},
        {"NUL inside", Text(std::string("01\0/../x", 8))},
        {"10,000 characters", Text(Long(10000))},
        {"spaces", Text(" 0 1 ")},
        {"non-ASCII", Text("猫01")},
        // No code: the game saves a pet that knew none so.
        {"empty text", Text(""), false},
    };
    return v;
}

// Carried stacks: gene codes joined by ",".
const std::vector<Spoil>& ForStackKeys() {
    static const std::vector<Spoil> v = {
        {"int instead of text", Int(2)},
        {"one item climbs out", Text("2,../../etc/passwd,2")},
        {"slash", Text("2,0/1")},
        {"NUL inside", Text(std::string("2,2\0,2", 6))},
        {"10,000 characters", Text(Long(10000))},
        {"10,000 items", Text([] {
             std::string s = "2";
             for (int i = 1; i < 10000; ++i)
                 s += ",2";
             return s;
         }())},
        {"spaces", Text("2, 2 ,2")},
        {"non-ASCII", Text("2,猫,2")},
        {"empty items", Text(",,")},
    };
    return v;
}

struct Family {
    const char* name;
    std::vector<std::string> keys;  // the first gets every spoil, the rest one each in turn
    const std::vector<Spoil>& (*spoils)();
    // Keys the row adds first, so the spoilt key is read at all (a helper for its stack).
    std::vector<std::pair<std::string, PrefValue>> with = {};
    // Keys that hold one value between them and are written back together when one is bad.
    std::vector<std::string> together = {};
    // False for a key whose presence alone the game reads: its value cannot be wrong.
    bool read = true;
};

std::vector<std::string> Numbered(const std::string& before, const std::string& after, int from, int to) {
    std::vector<std::string> keys;
    for (int i = from; i <= to; ++i)
        keys.push_back(before + std::to_string(i) + after);
    return keys;
}
std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The finished save's bed slots: those under each bed's count (read at load), or those past it.
std::vector<std::string> BedSlots(bool filled) {
    std::vector<std::string> keys;
    for (int bed = 1; bed <= 6; ++bed) {
        const int32_t count = Finished().at("petnum_bed" + std::to_string(bed)).intValue;
        for (int slot = 0; slot < 8; ++slot)
            if ((slot < count) == filled) keys.push_back(fmt::format("pet_{}bed{}", slot, bed));
    }
    return keys;
}

const std::vector<Family>& Families() {
    static const std::vector<Family> f = {
        {"Options", {"Sound", "Haptic"}, ForNumberKeys},
        {"Level", {"Level"}, ForNumberKeys, {}, {}, false},
        {"Money", {"Money"}, ForAmountKeys},
        {"Paid", Numbered("currBuildValue_bed", "", 1, 6), ForAmountKeys},
        {"PaidRooms", Numbered("currBuildValue_room", "", 1, 5), ForAmountKeys},
        {"Catalogue",
         {"cat_018", "cat_0", "cat_01", "cat_012", "cat_08", "cat_1", "cat_12", "cat_128", "cat_18", "cat_2",
          "cat_28", "cat_8"},
         ForNumberKeys},
        {"FirstSale", {"firstsale"}, ForNumberKeys},
        {"FloorCash", {"floorcash"}, ForNumberKeys},
        {"Ground", {"groundtex"}, ForNumberKeys},
        {"Staff", {"helpernum", "helperspeed", "helpercarry"}, ForNumberKeys},
        {"Unlocks", Join({Numbered("un", "", 0, 2), Numbered("uns", "", 0, 4)}), ForNumberKeys},
        {"BedCounts", Numbered("petnum_bed", "", 1, 6), ForNumberKeys},
        {"BedSlots", BedSlots(true), ForGeneKeys},
        // Slots past a bed's count are never read: whatever they hold, nothing is said or lost.
        {"EmptySlots", BedSlots(false), ForGeneKeys, {}, {}, false},
        {"Cubs", Numbered("崽子数量room", "", 1, 5), ForNumberKeys},
        {"Paired", Numbered("选主room", "", 1, 5), ForNumberKeys},
        {"Babies", Numbered("babytexroom", "", 1, 5), ForGeneKeys},
        {"Fathers", Numbered("雄性room", "", 1, 5), ForGeneKeys},
        {"Mothers", Numbered("雌性room", "", 1, 5), ForGeneKeys},
        {"Pose", {"posx", "posz", "roty"}, ForPoseKeys, {}, {"posx", "posz", "roty"}},
        {"Carried", {"carrypets"}, ForStackKeys},
        {"HelperStack", {"staffpets0"}, ForStackKeys, {{"helpernum", Int(1)}}},
    };
    return f;
}

// Keeps the families' bytes out of the names CTest shows.
void PrintTo(const Family& f, std::ostream* os) {
    *os << f.name;
}

struct Row {
    std::string key;
    const Spoil* spoil;
};

std::vector<Row> Rows(const Family& family) {
    std::vector<Row> rows;
    const std::vector<Spoil>& spoils = family.spoils();
    for (const Spoil& s : spoils)
        rows.push_back({family.keys.front(), &s});
    for (size_t i = 1; i < family.keys.size(); ++i)
        rows.push_back({family.keys[i], &spoils[(i - 1) % spoils.size()]});
    return rows;
}

bool NamesKey(const std::vector<LogLine>& log, const std::string& key) {
    const std::string quoted = "\"" + key + "\"";
    for (const LogLine& line : log)
        if (line.level != LogLevel::Info && line.text.find(quoted) != std::string::npos) return true;
    return false;
}

// Every key but `spoilt` (and those held together with it) holds after the first frame what it held
// before, unless play on the untouched save changes it in that frame too.
void ExpectRestKept(const Save& before, const Outcome& plain, const Outcome& out, const std::string& spoilt,
                    const std::vector<std::string>& together) {
    const auto in = [](const std::vector<std::string>& keys, const std::string& key) {
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    };
    for (const auto& [key, was] : before) {
        if (key == spoilt || (in(together, spoilt) && in(together, key))) continue;
        const auto played = plain.afterFirstFrame.find(key);
        if (played == plain.afterFirstFrame.end() || !Same(played->second, was)) continue;
        const auto now = out.afterFirstFrame.find(key);
        if (now == out.afterFirstFrame.end()) {
            ADD_FAILURE() << "\"" << key << "\" is gone";
            continue;
        }
        EXPECT_TRUE(Same(now->second, was))
            << "\"" << key << "\" was " << Show(was) << ", is " << Show(now->second);
    }
}

class BadSaveKeys : public ::testing::TestWithParam<Family> {};

TEST_P(BadSaveKeys, EachBadValueIsNamedAndTheRestOfTheSaveIsKept) {
    const Family& family = GetParam();
    const Outcome& untouched = Untouched();
    ASSERT_EQ(untouched.thrown, "");
    Save base = Finished();
    for (const auto& [key, value] : family.with)
        base[key] = value;
    // What play changes on this save without the spoil (the same as the finished one unless `with` adds).
    const Outcome plain = family.with.empty() ? untouched : Play(base);
    for (const Row& row : Rows(family)) {
        SCOPED_TRACE("\"" + row.key + "\" = " + Show(row.spoil->value) + " (" + row.spoil->what + ")");
        Save save = base;
        save[row.key] = row.spoil->value;
        const Outcome out = Play(save);
        EXPECT_EQ(out.thrown, "");
        if (family.read && row.spoil->bad)
            EXPECT_TRUE(NamesKey(out.log, row.key)) << "no error or warning names the key; got:\n"
                                                    << Problems(out.log);
        else
            EXPECT_FALSE(NamesKey(out.log, row.key)) << "a value the key may hold was called bad:\n"
                                                     << Problems(out.log);
        ExpectRestKept(base, plain, out, row.key, family.together);
    }
}

// A row the game never writes in the save file itself (out of range for its kind, a value of another
// type under the kind, an unknown kind): the store reads it as near as it can and names it, the game
// plays on, and the rest of the save is kept. The keys are the test's own constants.
TEST(BadSave, ARowOfTheFileTheGameNeverWritesCostsAtMostItsKey) {
    const Outcome& untouched = Untouched();
    const std::pair<const char*, const char*> rows[] = {
        {"petnum_bed1", "kind = 0, value = 9223372036854775807"},
        {"floorcash", "kind = 0, value = 2147483648"},
        {"helpernum", "kind = 0, value = -9223372036854775808"},
        {"posx", "kind = 1, value = 1e300"},
        {"Money", "kind = 2, value = x'00ff'"},
        {"pet_0bed1", "kind = 0, value = '../../etc/passwd'"},
        {"崽子数量room1", "kind = 9, value = 3"},
        {"cat_018", "kind = 0, value = NULL"},
        {"雄性room1", "kind = 2, value = 1e300"},
    };
    for (const auto& [key, set] : rows) {
        SCOPED_TRACE(std::string(key) + ": " + set);
        test::TempDir dir;
        const fs::path path = dir / "save.db";
        {
            auto store = PrefsStore::Open(path);
            Fill(*store, Finished());
            ASSERT_TRUE(store->Flush());
        }
        test::RawDb(path).Exec(fmt::format("UPDATE prefs SET {} WHERE key = '{}'", set, key));
        const Outcome out = PlayOn([&] { return PrefsStore::Open(path); });
        EXPECT_EQ(out.thrown, "");
        EXPECT_TRUE(NamesKey(out.log, key)) << Problems(out.log);
        ExpectRestKept(Finished(), untouched, out, key, {"posx", "posz", "roty"});
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, BadSaveKeys, ::testing::ValuesIn(Families()),
                         [](const ::testing::TestParamInfo<Family>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace cattery
