// cattery: the game, its headless runner and its tools.
#include <fmt/format.h>
#include <cstdio>

#include "app/CommandLine.h"
#include "app/Commands.h"
#include "app/Registration.h"
#include "core/SaveManager.h"
#include "genetics/MixCommand.h"

namespace cattery {
int RunShot(const Options& o);  // ShotCommand.cpp
int RunPlay(const Options& o);
}  // namespace cattery

int main(int argc, char** argv) {
    using namespace cattery;
    Options o;
    try {
        o = ParseCommandLine(argc, argv);
    } catch (const UsageError& e) {
        // The message and the usage go to stderr with status 2, while a requested help text goes
        // to stdout with status 0.
        fmt::print(stderr, "error: {}\n\n{}", e.what(), Usage());
        return 2;
    }
    if (o.command == "help") {
        std::fputs(Usage().c_str(), stdout);
        return 0;
    }
    if (o.command == "version") {
        fmt::print("cattery {}\n", CATTERY_VERSION);
        return 0;
    }
    if (o.command == "save") return RunSave(o);
    if (o.command == "mix") {
        RegisterAllTypes();
        // Both arguments are indexed without a check, so parsing must have supplied them.
        return RunMix(o.args[0], o.args[1]);
    }
    if (o.command == "short") {
        fmt::print("{}\n", SaveManager::NumDispose(o.number, o.digits));
        return 0;
    }
    if (o.command == "shot") return RunShot(o);
    if (o.command == "play") return RunPlay(o);
    // Any command not matched above ends up here, so a new one needs its own test before this
    // line.
    return RunSim(o);
}
