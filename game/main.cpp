// game/main.cpp — vexlo's entry: the command line, the door directory, the drop file, the
// platform (line, console, clock), then the game. Every end of a call comes back here as
// DoorExitSignal.
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

#include "common/atomicfile.h"
#include "common/dirowner.h"
#include "common/doorlock.h"
#include "doorkit/bbsenv.h"
#include "doorkit/cli.h"
#include "doorkit/installplatform.h"
#include "doorkit/linkplan.h"
#include "doorkit/doorkit.h"
#include "doorkit/log.h"
#include "doorkit/platform/host.h"
#include "doorkit/platform/platform.h"
#include "formats/doorini.h"
#include "publish/standings.h"
#include "store/leaguelink.h"
#include "game/startup.h"
#include "sysop/sysopcommands.h"

namespace {

// Gives the terminals back (the console's curses screen, a raw stdio line) before leaving.
void ReleasePlatform() {
    doorkit::Platform& platform = doorkit::ThePlatform();
    platform.console.reset();
    if (platform.channel) platform.channel->Close();
    platform.channel.reset();
}

// Where vexlo was started: the sysop's relative paths on the command line are from here.
std::string CurrentDirectory() {
    std::vector<char> buffer(4096);
    return getcwd(buffer.data(), buffer.size()) ? std::string(buffer.data()) : std::string();
}

// `startDir` is where vexlo was started when --dir moved it elsewhere, else empty. `ini` is
// VEXLO.INI as the start read it here, when it did.
int RunCall(const doorkit::DoorOptions& options, const std::string& startDir, std::optional<formats::DoorIni> ini) {
    const std::string dropFilePath = doorkit::FromStartDirectory(options.dropFile, startDir);
    if (!doorkit::ReadDropFile(options.dropFile, startDir)) {
        doorkit::DoorLogDropFile(dropFilePath);
        // The same hint as stderr's second line: a BBS may drop what it has not read of stderr
        // once the door has ended, and the log is what the sysop reads later.
        const std::string hint = doorkit::DropFileHint(options.dropFile);
        doorkit::DoorLog("call not started: drop file \"" + options.dropFile +
                         "\" not found, unreadable or of no known kind" + (hint.empty() ? "" : "; " + hint));
        return 0;  // the sysop was told; the BBS takes the door as ended as usual
    }
    doorkit::DoorLogDropFile(dropFilePath);
    const doorkit::BbsEnvironment environment = doorkit::ReadBbsEnvironment(doorkit::ProcessEnvironment());
    if (const std::string from = doorkit::ChooseNode(options, doorkit::callerInfo, environment); !from.empty())
        doorkit::DoorLog(from);
    if (const std::string change = doorkit::ApplyCallKind(options, doorkit::callerInfo); !change.empty())
        doorkit::DoorLog(change);
    std::string error;
    if (!doorkit::InstallPlatform(options, doorkit::callerInfo, &error)) {
        doorkit::DoorSysopNote("call not started: " + error);
        return 1;
    }
    doorkit::LinkPlan plan =
        doorkit::PlanLink(options, doorkit::callerInfo, doorkit::IsSocketFd, doorkit::StdioIsOneTerminal());
    if (!doorkit::ThePlatform().console) plan.console = doorkit::LinkPlan::ConsoleAt::kNone;
    doorkit::DoorLog(doorkit::DescribeCall(doorkit::callerInfo, plan));
    game::RunGame(std::move(ini));
}

// VEXLO.INI's [door] section fills in what the command line left out, so a BBS's line can stay
// short. It is read from the door directory (--dir, else where vexlo started) before anything
// else, because the log it may name is opened first. Read where the call will play (no --dir),
// it is given back for the game, which then need not look for it again.
std::optional<formats::DoorIni> TakeDoorSection(doorkit::DoorOptions& options, std::vector<std::string>& errors,
                                                std::vector<std::string>& notes) {
    const std::string here = CurrentDirectory();
    const bool playsHere = options.dir.empty();
    const std::string doorDir = playsHere ? here : doorkit::FromStartDirectory(options.dir, here);
    formats::DoorIni ini = formats::ReadDoorIni(playsHere ? "." : doorDir);
    if (ini.present) doorkit::ApplyDoorSettings(formats::DoorSectionSettings(ini), doorDir, options, errors, notes);
    if (!playsHere) return std::nullopt;
    return ini;
}

// A word where the drop file goes that cannot be one: no file of that name, no directory in it,
// no extension as every drop file's name has, and no drop file's name either.
bool NamesNoDropFile(const std::string& word) {
    if (word.empty() || word.find_first_of("/.") != std::string::npos) return false;
    if (doorkit::DropFileKindOf(word) >= 0) return false;
    struct stat status {};
    return lstat(word.c_str(), &status) != 0;
}

// The door directory as the call will enter it (--dir from where vexlo started, else here).
common::OwnerSwitch TakeDoorDirectoryOwner(const doorkit::DoorOptions& options) {
    const std::string here = CurrentDirectory();
    return common::TakeDirectoryOwner(options.dir.empty() ? here : doorkit::FromStartDirectory(options.dir, here));
}

bool AskedForHelp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") return true;
    }
    return false;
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
    // Every save, by a call or a sysop command, publishes the bulletins, web files and packets.
    publish::InstallPublisher();
    // What a write could not keep (a file's owner or group, a directory's sync) reaches the sysop.
    common::SetFileNoteSink([](const std::string& note) { doorkit::DoorSysopNote(note); });
    if (argc > 1 && sysop::IsSysopCommand(argv[1]))
        return sysop::RunSysopCommand(state::TheWorld(), argc, argv, std::cout, std::cerr);
    const bool leagueImport = TakeLeagueImportFlag(argc, argv);
    doorkit::DoorOptions options;
    std::ostringstream badCommandLine;
    switch (doorkit::ParseDoorOptions(argc, argv, options, std::cout, badCommandLine)) {
        case doorkit::ParseOutcome::kExitSuccess:
            if (AskedForHelp(argc, argv)) {
                // Taken off the line before the kit's parser sees it, so its help is told here.
                std::cout << "\nThe league's import alone, for the BBS's timed events (no call):\n"
                             "  vexlo --league-import [--log FILE] [--dir DIR]\n"
                             "                                       merge the packets of the other boards now\n"
                          << "\n"
                          << sysop::SysopCommandsHelp();
            }
            return 0;
        case doorkit::ParseOutcome::kExitFailure: {
            // A BBS that runs the door on a pty gives it that pty as stderr too: the usage text is
            // for the sysop, not the caller.
            const std::string logPath = doorkit::GuessLineFromArguments(argc, argv);
            doorkit::DoorCommandLineError(badCommandLine.str(), logPath);
            doorkit::CloseDoorLog();
            return 2;
        }
        case doorkit::ParseOutcome::kRun: break;
    }
    if (NamesNoDropFile(options.dropFile)) {
        // A mistyped sysop command is not a drop file that went missing: the sysop gets the list.
        std::ostringstream unknown;
        unknown << "vexlo: unknown command \"" << options.dropFile << "\"\n\n" << sysop::SysopCommandsHelp();
        doorkit::DoorCommandLineError(unknown.str(), doorkit::GuessLineFromArguments(argc, argv));
        doorkit::CloseDoorLog();
        return 2;
    }
    // Started as root (a BBS that runs its doors so, a sysop's test), the call works as the door
    // directory's owner before it reads or writes anything there, the log included.
    const common::OwnerSwitch owner = TakeDoorDirectoryOwner(options);
    if (!owner.ok) {
        doorkit::DoorSysopNote("call not started: " +
                               common::OwnerSwitchFailure(owner, "the owner of the door directory"));
        return 1;
    }
    std::vector<std::string> iniErrors;
    std::vector<std::string> iniNotes;
    std::optional<formats::DoorIni> doorIni = TakeDoorSection(options, iniErrors, iniNotes);
    doorkit::InstallSignalHandlers();
    // A save waits a few seconds for a lock someone else holds, and not at all once the BBS or
    // the system has asked the call to end: its points are kept for the next call either way.
    common::SetLockWaitPolicy({common::kCallLockWait, [] { return doorkit::EndSignalReceived() != 0; }, nullptr});
    doorkit::NoteNamedLine(options);
    // A file-size limit or quota reached while saving then fails the write, which the game
    // reports and survives like a full disk, instead of killing the door with the points unsaved.
    std::signal(SIGXFSZ, SIG_IGN);
    if (!options.logFile.empty()) {
        std::string error;
        // The call goes on without a log; the sysop reads why on stderr (which BBSes keep) unless
        // stderr is the caller's line, else in syslog.
        if (!doorkit::OpenDoorLog(options.logFile, options.verbose, &error)) doorkit::DoorSysopNote(error);
    }
    if (owner.switched)
        doorkit::DoorLog("run as root; working as " + owner.owner +
                         ", the owner of the door directory, so its files "
                         "stay theirs");
    for (const std::string& note : iniNotes) doorkit::DoorSysopNote(note);
    // A wrong setting is refused like a wrong flag: nothing is opened for the caller.
    if (!iniErrors.empty()) {
        for (const std::string& error : iniErrors) doorkit::DoorSysopNote("call not started: " + error);
        doorkit::CloseDoorLog();
        return 2;
    }
    // Neither a BBS's call nor the sysop's own: a BBS's field that cut the command line off
    // before the drop file meets a refusal here, not a local call with the sysop's keys and
    // shell on the caller's terminal.
    if (!leagueImport && doorkit::StartsWithoutCall(options)) {
        doorkit::RefuseStartWithoutDropFile(doorkit::ReadBbsEnvironment(doorkit::ProcessEnvironment()));
        doorkit::CloseDoorLog();
        return 2;
    }
    // The log is opened first, so it is where the sysop's relative path says and it can tell why
    // the door directory could not be entered.
    const std::string startDir = options.dir.empty() ? std::string() : CurrentDirectory();
    if (std::string error; !doorkit::EnterDoorDirectory(options, &error)) {
        doorkit::DoorSysopNote("call not started: " + error);
        doorkit::CloseDoorLog();
        return 1;
    }
    if (leagueImport) {
        int status = 1;
        try {
            status = store::RunLeagueImport(state::TheWorld());
        } catch (const std::exception& failure) {
            std::cerr << "vexlo: league import failed: " << failure.what() << "\n";
        }
        doorkit::CloseDoorLog();
        return status;
    }
    int status = 0;
    try {
        status = RunCall(options, startDir, std::move(doorIni));
    } catch (const doorkit::DoorExitSignal& exit) {
        status = exit.status;
    } catch (const std::exception& failure) {
        ReleasePlatform();
        doorkit::DoorSysopNote(std::string("call failed: ") + failure.what());
        status = 1;
    }
    ReleasePlatform();
    doorkit::CloseDoorLog();
    return status;
}
