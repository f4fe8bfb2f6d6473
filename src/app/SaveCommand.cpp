/*
 * Carries out "cattery save": reads, edits or checks a save store outside the game. RunSave picks
 * the way by the verb: check goes to CheckSave, dump and get open the store read-only, and set and
 * reset open it for writing and end in one shared Flush. Results go to standard output and
 * problems to the log or standard error, so the output can be piped.
 */
#include <fmt/format.h>
#include <charconv>
#include <cstdio>

#include "app/Commands.h"
#include "app/SaveInvariants.h"
#include "platform/core/Log.h"
#include "platform/prefs/PrefsStore.h"

namespace cattery {

namespace {

// integrity_check and the game's invariants on a save no game holds (or one a killed game left).
int CheckSave(const std::filesystem::path& path) {
    // Tested first so that a wrong path gets its own message instead of a failed integrity check.
    if (!std::filesystem::exists(path)) {
        Log::Error("save check: there is no save file {}", path.string());
        return 1;
    }
    std::vector<std::string> problems = PrefsStore::CheckIntegrity(path);
    // The game's rules are checked only on a file that passed the integrity check, as values from
    // a damaged one would say little. An exception while opening or reading becomes one more
    // problem in the list.
    if (problems.empty()) {
        try {
            const std::unique_ptr<PrefsStore> store = PrefsStore::OpenReadOnly(path);
            for (std::string& p : CheckSaveInvariants(*store, BedPlaces()))
                problems.push_back(fmt::format("{}: {}", path.string(), p));
        } catch (const std::exception& e) {
            problems.push_back(e.what());
        }
    }
    for (const std::string& p : problems)
        Log::Error("save check: {}", p);
    if (!problems.empty()) return 1;
    fmt::print("{}: ok\n", path.string());
    return 0;
}

}  // namespace

// Relies on ParseCommandLine for a known verb with the right number of words and a valid kind;
// args is indexed here without a check.
int RunSave(const Options& o) {
    const std::string& verb = o.args[0];
    if (verb == "check") return CheckSave(o.save.empty() ? PrefsStore::DefaultPath() : o.save);
    // dump and get only read, so they may run while a game has the save; set and reset take it.
    const bool reads = verb == "dump" || verb == "get";
    const std::filesystem::path path = o.save.empty() ? PrefsStore::DefaultPath() : o.save;
    std::unique_ptr<PrefsStore> store;
    try {
        store = reads ? PrefsStore::OpenReadOnly(path) : PrefsStore::Open(path);
    } catch (const std::exception& e) {
        Log::Error("{}", e.what());
        return 1;
    }
    if (verb == "dump") {
        std::fputs(DumpState(*store).c_str(), stdout);
        return 0;
    }
    if (verb == "get") {
        // A null result means the key is absent, which is status 1 and prints nothing to standard
        // output.
        const PrefValue* v = store->Find(o.args[1]);
        if (!v) {
            Log::Error("no key \"{}\" in {}", o.args[1], store->Path().string());
            return 1;
        }
        switch (v->kind) {
            case PrefKind::Int:
                fmt::print("{}\n", v->intValue);
                break;
            case PrefKind::Float:
                fmt::print("{}\n", v->floatValue);
                break;
            case PrefKind::Text:
                fmt::print("{}\n", v->text);
                break;
        }
        return 0;
    }
    if (verb == "reset") {
        store->Reset();
    } else {  // set KEY KIND VALUE
        const std::string& key = o.args[1];
        const std::string& kind = o.args[2];
        const std::string& text = o.args[3];
        const char* end = text.data() + text.size();
        if (kind == "int") {
            int32_t v = 0;
            // The whole text must be one number that fits: "12a" and "2147483648" both end with
            // status 2, before the store is changed.
            auto [p, ec] = std::from_chars(text.data(), end, v);
            if (ec != std::errc() || p != end || text.empty()) {
                fmt::print(stderr, "error: \"{}\" is not a 32-bit integer\n", text);
                return 2;
            }
            store->SetInt(key, v);
        } else if (kind == "float") {
            float v = 0;
            auto [p, ec] = std::from_chars(text.data(), end, v);
            if (ec != std::errc() || p != end || text.empty()) {
                fmt::print(stderr, "error: \"{}\" is not a float\n", text);
                return 2;
            }
            store->SetFloat(key, v);
        } else {
            store->SetString(key, text);
        }
    }
    // Reached by set and reset alike; a write that fails gives status 1.
    if (!store->Flush()) return 1;
    return 0;
}

}  // namespace cattery
