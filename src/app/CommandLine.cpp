/*
 * Turns the words of the command line into one Options value and refuses combinations that make no
 * sense. ParseCommandLine first walks argv from left to right, filling fields and checking each
 * value by itself, and then checks the options against each other, since by then their order no
 * longer matters. Whatever it refuses leaves as a UsageError. SimFrames and MainScenePath are for
 * the commands that run later; SimFrames relies on the limits the parser has already enforced.
 */
#include "app/CommandLine.h"

#include <fmt/format.h>
#include <cctype>
#include <charconv>
#include <cmath>
#include <type_traits>

#include "platform/resources/Resources.h"

namespace cattery {
namespace {

// Reads the whole of text as one number of type T, or throws a UsageError that names flag.
// std::from_chars ignores the locale and takes no leading blank or "+", and for an unsigned T no
// "-" either, so "--seed -1" is refused rather than wrapped round to a huge seed.
template <class T>
T ParseNumber(const std::string& flag, const std::string& text) {
    T value{};
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value);
    // Out of range is reported only when the number reaches the end of the text. For an int32_t,
    // "99999999999" is out of range, while "99999999999x" falls through to the next check and is
    // no number at all.
    if (ec == std::errc::result_out_of_range && p == end)
        throw UsageError(fmt::format("{}: {} is out of range", flag, text));
    if (ec != std::errc() || p != end || text.empty())
        throw UsageError(fmt::format("{} needs a number, got \"{}\"", flag, text));
    // std::from_chars accepts "inf" and "nan" for floating types, so they have to be refused here.
    // The range checks in ParseCommandLine can then count on a finite value.
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(value))
            throw UsageError(fmt::format("{} needs a finite number, got \"{}\"", flag, text));
    }
    return value;
}

// The words accepted as a command. help and version are missing because only the options --help
// and --version set them. A new command needs an entry here as well as its own checks at the end
// of ParseCommandLine.
constexpr const char* kCommands[] = {"play", "sim", "shot", "save", "mix", "short"};

bool IsCommand(const std::string& word) {
    for (const char* c : kCommands)
        if (word == c) return true;
    return false;
}

}  // namespace

// The text is kept by hand beside the parser, so a changed default or limit has to be changed here
// too. --assets, --quit-after, --quit-after-frames and --report-fps are parsed but left out of it
// on purpose, as the Options fields call them hidden.
std::string Usage() {
    return "usage:\n"
           "  cattery [play] [--scene PATH] [--save PATH | --memory] [--seed S] [--render-scale S]\n"
           "                 [--verbose]\n"
           "  cattery sim [--frames N | --minutes M] [--fps F] [--seed S] [--scene PATH] [--script FILE]\n"
           "              [--save PATH | --memory] [--dump FILE]\n"
           "  cattery sim --autoplay [--minutes M] [--timeline FILE.csv] [--seeds N --memory] [--seed S]\n"
           "              [--journal PATH]\n"
           "  cattery sim --autoplay --soak --minutes M --timeline FILE.csv (--save PATH | --memory)\n"
           "              [--seed S]\n"
           "  cattery shot --out FILE.png [--scene PATH] [--script FILE] [--at SECONDS] [--size WxH]\n"
           "               [--save PATH] [--camera X,Y,Z,PITCH,YAW]\n"
           "               [--render-scale S] [--verbose]\n"
           "  cattery save dump|get KEY|set KEY int|float|text VALUE|reset|check [--save PATH]\n"
           "  cattery mix FATHER MOTHER\n"
           "  cattery short N [DIGITS]\n"
           "  cattery --help | --version\n"
           "\n"
           "  play     the game in a window (Esc pauses, F11 full screen)\n"
           "  sim      runs the game headless for N frames at F frames a second (default 120)\n"
           "  shot     runs the scene headless to SECONDS (default 1) and renders one frame to a PNG\n"
           "  save     reads and edits the save store\n"
           "  mix      the baby gene code of two parents and its catalogue name\n"
           "  short    a count in the short form the game shows (1.5K), with DIGITS decimals (default 1)\n"
           "  --dump   writes the store and the scene's state as JSON when the run ends\n"
           "  --autoplay  a bot plays from the save until every zone is unlocked (exit 0) or --minutes of\n"
           "           play (default 60) are over (exit 1, saying where it stopped)\n"
           "  --timeline  the shop's figures once a second, CSV, FILE.activity.csv beside it, and the\n"
           "           engine's counts and memory once a minute in FILE.counts.csv\n"
           "  --soak   plays game after game, each on an emptied save with seed S, for --minutes\n"
           "           of play; exit 0 when no error was logged and memory and counts stayed bounded\n"
           "  --seeds  N games at once on memory stores, seeds S to S+N-1, and the spread of their times\n"
           "  --journal  one JSON line a frame (a file, FIFO or /dev/fd/N) of what the frame hands over to\n"
           "           be saved, written before the save can hold it\n"
           "  --script timed input: stick, release, walk_to a floor point, tap an interface element\n"
           "  --render-scale  draws the 3D scene at S (0.25 to 1, default 1) of the window's resolution on\n"
           "           each axis, the interface at full: for slow software renderers\n"
           "  --verbose       also shows what the graphics and sound libraries print as they start\n"
           "\n"
           "Options may stand anywhere before \"--\"; every word after it is a value, so a text that starts\n"
           "with \"-\" goes last: cattery save set KEY text --save PATH -- -abc\n";
}

Options ParseCommandLine(int argc, const char* const* argv) {
    // Starts from the defaults in Options, so with no words at all the command is play.
    Options o;
    int i = 1;
    // Moves the shared index i on to the next word and returns it, so the loop does not see that
    // word again. The word is taken whatever it looks like: in "--save --memory" the path is
    // "--memory" and the memory flag stays off.
    auto value = [&](const std::string& flag) -> std::string {
        if (i + 1 >= argc) throw UsageError(fmt::format("{} needs a value", flag));
        return argv[++i];
    };
    // Options may stand anywhere before "--", the command word too; after it every word is a value.
    bool haveCommand = false;
    bool positionalOnly = false;
    // Words after "--" go into args like other values and are also kept here, only so that
    // optionAfterDashes can explain a wrong count of words.
    std::vector<std::string> afterDashes;
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        // Negative numbers and "-1" gene codes are values, not options.
        const bool looksNumeric =
            a.size() > 1 && a[0] == '-' && (std::isdigit(static_cast<unsigned char>(a[1])) || a[1] == '.');
        // This test has to come first: after "--" even "--help" or a second "--" is a plain value.
        if (positionalOnly) {
            o.args.push_back(a);
            afterDashes.push_back(a);
        } else if (a.empty() || a[0] != '-' || looksNumeric) {
            // The first plain word must be a command, and later ones are its arguments. A number
            // in that place, as in "cattery 5", is therefore an unknown command.
            if (!haveCommand) {
                if (!IsCommand(a)) throw UsageError(fmt::format("unknown command \"{}\"", a));
                o.command = a;
                haveCommand = true;
            } else {
                o.args.push_back(a);
            }
        } else if (a == "--") {
            // The command word has to come before this point. With "cattery -- save" the command
            // stays play and "save" becomes an argument, which the check on play's arguments
            // refuses.
            positionalOnly = true;
            haveCommand = true;
        } else if (a == "--help" || a == "-h") {
            // Returns at once, so the words to the right are not read and the checks between
            // options are skipped. A bad option to the left has already thrown by then.
            o.command = "help";
            return o;
        } else if (a == "--version") {
            o.command = "version";
            return o;
        } else if (a == "--frames") {
            o.frames = ParseNumber<int64_t>(a, value(a));
            if (*o.frames < 0) throw UsageError("--frames must not be negative");
        } else if (a == "--minutes") {
            o.minutes = ParseNumber<double>(a, value(a));
            if (!(*o.minutes >= 0) || !std::isfinite(*o.minutes))
                throw UsageError("--minutes must be 0 or more");
        } else if (a == "--fps") {
            o.fps = ParseNumber<double>(a, value(a));
            // Written as a negated "inside the range", which would refuse a NaN too; "below or
            // above" would let one through.
            if (!(o.fps >= 1.0 && o.fps <= 10000.0)) throw UsageError("--fps must be between 1 and 10000");
        } else if (a == "--seed") {
            o.seed = ParseNumber<uint64_t>(a, value(a));
        } else if (a == "--scene") {
            o.scene = value(a);
        } else if (a == "--save") {
            o.save = value(a);
        } else if (a == "--memory") {
            o.memory = true;
        } else if (a == "--dump") {
            o.dump = value(a);
        } else if (a == "--script") {
            o.script = value(a);
        } else if (a == "--out") {
            o.out = value(a);
        } else if (a == "--at") {
            o.at = ParseNumber<double>(a, value(a));
            if (!(o.at >= 0.0 && o.at <= 3600.0)) throw UsageError("--at must be between 0 and 3600 seconds");
        } else if (a == "--size") {
            const std::string v = value(a);
            // Splits at the first "x": "720x1280" gives 720 and 1280. In "1x2x3" the height would
            // be "2x3", which ParseNumber refuses.
            const size_t x = v.find('x');
            if (x == std::string::npos) throw UsageError(fmt::format("--size is WxH, got \"{}\"", v));
            o.width = ParseNumber<int32_t>(a, v.substr(0, x));
            o.height = ParseNumber<int32_t>(a, v.substr(x + 1));
            if (o.width < 16 || o.height < 16 || o.width > 8192 || o.height > 8192)
                throw UsageError("--size: each side is 16 to 8192 pixels");
        } else if (a == "--render-scale") {
            o.renderScale = ParseNumber<double>(a, value(a));
            if (!(o.renderScale >= 0.25 && o.renderScale <= 1.0))
                throw UsageError("--render-scale must be between 0.25 and 1");
        } else if (a == "--quit-after") {
            o.quitAfter = ParseNumber<double>(a, value(a));
            if (!(o.quitAfter > 0.0)) throw UsageError("--quit-after must be more than 0 seconds");
        } else if (a == "--quit-after-frames") {
            // Ends the window's loop right after the Nth frame is swapped: start-up measurements.
            o.quitAfterFrames = ParseNumber<int64_t>(a, value(a));
            if (o.quitAfterFrames < 1) throw UsageError("--quit-after-frames must be at least 1");
        } else if (a == "--report-fps") {
            o.reportFps = true;
        } else if (a == "--camera") {
            const std::string v = value(a);
            std::array<float, 5> pose{};
            size_t at = 0;
            for (size_t k = 0; k < pose.size(); ++k) {
                // The first four pieces end at a comma and the fifth at the end of the text.
                // "1,2,3" fails at the third piece, where no comma is left, and "1,2,3,4," gives
                // an empty fifth piece, which is no number.
                const size_t comma = k + 1 < pose.size() ? v.find(',', at) : v.size();
                if (comma == std::string::npos)
                    throw UsageError(fmt::format("--camera is X,Y,Z,PITCH,YAW, got \"{}\"", v));
                // A sixth number stays in the last piece, which then is no number.
                pose[k] = ParseNumber<float>(a, v.substr(at, comma - at));
                at = comma + 1;
            }
            // Set only once all five numbers are read, so a camera that is present is a complete
            // pose.
            o.camera = pose;
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--assets") {
            o.assets = value(a);
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else if (a == "--timeline") {
            o.timeline = value(a);
        } else if (a == "--journal") {
            o.journal = value(a);
        } else if (a == "--seeds") {
            o.seeds = ParseNumber<int32_t>(a, value(a));
            // 0 is kept for "not given", which is what the later tests for seeds > 0 rely on.
            if (o.seeds < 1 || o.seeds > 1000) throw UsageError("--seeds is 1 to 1000");
        } else if (a == "--soak") {
            o.soak = true;
        } else {
            throw UsageError(fmt::format("unknown option \"{}\"", a));
        }
    }
    // For a wrong count of words: the hint when one of them is an option written after "--".
    auto optionAfterDashes = [&]() -> std::string {
        // Looks for the first word longer than "--" itself that starts with it. For "save get KEY
        // -- --save PATH" the hint names "--save", as that word and PATH were counted as
        // arguments.
        for (const std::string& a : afterDashes)
            if (a.size() > 2 && a.starts_with("--")) {
                return fmt::format(
                    " (\"{}\" comes after \"--\", where every word is a value: put options before "
                    "the \"--\")",
                    a);
            }
        return {};
    };
    // From here on the checks compare options with each other and with the command, which is one
    // of the six in kCommands because help and version have returned. The first broken rule is the
    // one reported, so the order decides which message the user sees.
    if (o.frames && o.minutes) throw UsageError("give --frames or --minutes, not both");
    // Has to wait for the end of the loop, because --fps may follow --minutes. The limit lies just
    // under the largest int64_t, about 9.22e18, so the conversion in SimFrames fits. A product
    // that overflows to infinity fails the negated comparison as well. Ten minutes at 120 frames a
    // second are 72000 frames.
    if (o.minutes && !(*o.minutes * 60.0 * o.fps < 9.2e18))
        throw UsageError(fmt::format("--minutes {} at {} frames a second is more frames than a run can count",
                                     *o.minutes, o.fps));
    if (o.memory && !o.save.empty()) throw UsageError("give --save or --memory, not both");
    if (o.soak) {
        // Every game starts on an empty save: the player's own file is never the one emptied.
        if (o.command != "sim" || !o.autoplay) throw UsageError("--soak belongs to sim --autoplay");
        if (o.save.empty() && !o.memory) throw UsageError("--soak needs --save PATH or --memory");
        if (o.timeline.empty()) throw UsageError("--soak needs --timeline FILE.csv");
        if (o.seeds > 0) throw UsageError("give --soak or --seeds, not both");
    }
    // These three take no words of their own. mix, short and save count theirs further down.
    if (o.command == "sim" || o.command == "play" || o.command == "shot") {
        if (!o.args.empty())
            throw UsageError(
                fmt::format("unexpected argument \"{}\"{}", o.args.front(), optionAfterDashes()));
    }
    if (o.command == "play" && (o.frames || o.minutes || !o.dump.empty()))
        throw UsageError("--frames, --minutes and --dump belong to sim");
    if (o.command == "shot") {
        if (o.out.empty()) throw UsageError("shot needs --out FILE.png");
        if (o.memory || !o.dump.empty() || o.frames || o.minutes)
            throw UsageError(
                "shot runs on a memory store (a copy of --save's file) for --at seconds; --memory, --dump, "
                "--frames and --minutes belong to sim");
    }
    // Width and height have no mark for "given", so they are compared with their defaults: "--size
    // 720x1280" on another command looks the same as no --size and passes. A change of the
    // defaults in Options has to be repeated here.
    if (o.command != "shot" && (!o.out.empty() || o.width != 720 || o.height != 1280 || o.camera))
        throw UsageError("--out, --size and --camera belong to shot");
    // 0 means "not given" for both --quit-after options, which works because the parser accepts
    // only values above 0 for them.
    if (o.command != "play" && o.quitAfter > 0.0) throw UsageError("--quit-after belongs to play");
    if (o.command != "play" && o.quitAfterFrames > 0) throw UsageError("--quit-after-frames belongs to play");
    if (o.command != "play" && o.reportFps) throw UsageError("--report-fps belongs to play");
    // Compared with the default as --size is, so an explicit "--render-scale 1" passes with any
    // command.
    if (o.command != "play" && o.command != "shot" && o.renderScale != 1.0)
        throw UsageError("--render-scale belongs to play and shot");
    if (o.command != "play" && o.command != "shot" && o.verbose)
        throw UsageError("--verbose belongs to play and shot");
    if (!o.autoplay && (!o.timeline.empty() || o.seeds > 0))
        throw UsageError("--timeline and --seeds belong to sim --autoplay");
    // Past this line autoplay implies sim, so the checks below need not ask for the command again.
    if (o.autoplay && o.command != "sim") throw UsageError("--autoplay belongs to sim");
    if (!o.journal.empty() && (!o.autoplay || o.seeds > 0 || o.soak))
        throw UsageError("--journal belongs to sim --autoplay of one game (no --seeds, no --soak)");
    if (o.autoplay && !o.script.empty()) throw UsageError("--autoplay plays by itself; give it no --script");
    if (o.seeds > 0 && !o.memory) throw UsageError("--seeds runs every game on a memory store: add --memory");
    if (o.command == "mix" && o.args.size() != 2)
        throw UsageError(fmt::format("mix takes two gene codes: mix FATHER MOTHER{}", optionAfterDashes()));
    if (o.command == "short") {
        if (o.args.empty() || o.args.size() > 2)
            throw UsageError("short takes a number and optional decimals");
        // The first argument is a 64-bit count, and it may be negative, since "-1500" counts as a
        // value in the loop above. Without a second argument digits keeps its default of 1.
        o.number = ParseNumber<int64_t>("short", o.args[0]);
        if (o.args.size() == 2) o.digits = static_cast<int32_t>(ParseNumber<int>("short DIGITS", o.args[1]));
        if (o.digits < 0 || o.digits > 9) throw UsageError("short: DIGITS is 0 to 9");
    }
    if (o.command == "save") {
        if (o.memory) throw UsageError("save works on a file; --memory makes no sense here");
        if (o.args.empty()) throw UsageError("save needs dump, get, set, reset or check");
        const std::string& verb = o.args[0];
        // The number of words the verb needs, itself included: "set KEY int 5" is 4. 0 marks an
        // unknown verb. The message subtracts the verb again, so set "takes 3 arguments". RunSave
        // indexes args without checking, so a new verb needs its count here.
        const size_t want = verb == "dump" || verb == "reset" || verb == "check" ? 1
                            : verb == "get"                                      ? 2
                            : verb == "set"                                      ? 4
                                                                                 : 0;
        if (want == 0) throw UsageError(fmt::format("unknown save command \"{}\"", verb));
        if (o.args.size() != want)
            throw UsageError(fmt::format("save {} takes {} argument{}{}", verb, want - 1,
                                         want == 2 ? "" : "s", optionAfterDashes()));
        // RunSave treats any kind other than int and float as text, so a mistyped kind has to be
        // stopped here.
        if (verb == "set" && o.args[2] != "int" && o.args[2] != "float" && o.args[2] != "text")
            throw UsageError(fmt::format("save set: the kind is int, float or text, not \"{}\"", o.args[2]));
    }
    return o;
}

std::filesystem::path MainScenePath() {
    // Takes the first search folder only and does not test whether the file exists; later folders
    // are not tried.
    return Resources::SearchPaths().front() / "scenes" / "shop.json";
}

int64_t SimFrames(const Options& o) {
    // An exact count wins. Without --frames and --minutes the run lasts 10/60 of a minute, which
    // at the default 120 frames a second is 1200 frames.
    if (o.frames) return *o.frames;
    const double minutes = o.minutes ? *o.minutes : 10.0 / 60.0;
    // The parser refused minutes whose frame count would not fit.
    return static_cast<int64_t>(std::llround(minutes * 60.0 * o.fps));
}

}  // namespace cattery
