// game/main.cpp — vexlo's entry: the command line, the drop file, the platform (line, console,
// clock), then the game. Every end of a call comes back here as DoorExitSignal.
#include <iostream>
#include <string_view>

#include "doorkit/cli.h"
#include "doorkit/doorkit.h"
#include "doorkit/log.h"
#include "doorkit/platform/host.h"
#include "doorkit/platform/platform.h"
#include "game/leaguelink.h"
#include "game/startup.h"

namespace {

// Gives the terminals back (the console's curses screen, a raw stdio line) before leaving.
void ReleasePlatform() {
    doorkit::Platform& platform = doorkit::ThePlatform();
    platform.console.reset();
    if (platform.channel) platform.channel->Close();
    platform.channel.reset();
}

int RunCall(const doorkit::DoorOptions& options) {
    doorkit::DoorLogDropFile(options.dropFile);
    try {
        doorkit::ReadDropFile(options.dropFile);
    } catch (const doorkit::DoorExitSignal&) {
        doorkit::DoorLog("call not started: drop file \"" + options.dropFile + "\" not found or of no known kind");
        throw;
    }
    if (!options.node.empty()) doorkit::callerInfo.nodeNumber = options.node;
    std::string error;
    if (!doorkit::InstallPlatform(options, doorkit::callerInfo, &error)) {
        std::cerr << "vexlo: " << error << "\n";
        doorkit::DoorLog("call not started: " + error);
        return 1;
    }
    doorkit::DoorLog(doorkit::DescribeCall(
        doorkit::callerInfo, doorkit::PlanLink(options, doorkit::callerInfo, doorkit::IsSocketFd)));
    game::RunGame();
}

}  // namespace

// `vexlo --league-import [--log FILE]`: the league's import alone, for the BBS's timed events.
// The flag is taken out before the kit reads the rest of the line.
bool TakeLeagueImportFlag(int& argc, char** argv) {
    bool found = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--league-import") {
            found = true;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return found;
}

int main(int argc, char** argv) {
    const bool leagueImport = TakeLeagueImportFlag(argc, argv);
    doorkit::DoorOptions options;
    switch (doorkit::ParseDoorOptions(argc, argv, options, std::cout, std::cerr)) {
    case doorkit::ParseOutcome::kExitSuccess: return 0;
    case doorkit::ParseOutcome::kExitFailure: return 2;
    case doorkit::ParseOutcome::kRun: break;
    }
    doorkit::InstallSignalHandlers();
    if (!options.logFile.empty()) {
        std::string error;
        // The call goes on without a log; the sysop reads why on stderr, which BBSes keep.
        if (!doorkit::OpenDoorLog(options.logFile, options.verbose, &error)) std::cerr << "vexlo: " << error << "\n";
    }
    if (leagueImport) {
        int status = 1;
        try {
            status = game::RunLeagueImport();
        } catch (const std::exception& failure) {
            std::cerr << "vexlo: league import failed: " << failure.what() << "\n";
        }
        doorkit::CloseDoorLog();
        return status;
    }
    int status = 0;
    try {
        status = RunCall(options);
    } catch (const doorkit::DoorExitSignal& exit) {
        status = exit.status;
    } catch (const std::exception& failure) {
        ReleasePlatform();
        std::cerr << "vexlo: " << failure.what() << "\n";
        doorkit::DoorLog(std::string("call failed: ") + failure.what());
        status = 1;
    }
    ReleasePlatform();
    doorkit::CloseDoorLog();
    return status;
}
