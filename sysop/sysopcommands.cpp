// sysop/sysopcommands.cpp — parsing the subcommands and printing what they found.
#include "sysop/sysopcommands.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <array>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <ostream>

#include "common/plaintext.h"
#include "common/doorlock.h"
#include "doorkit/cli.h"
#include "doorkit/doorkit.h"
#include "doorkit/platform/platform.h"
#include "common/doorlock.h"
#include "common/atomicfile.h"
#include "common/dirowner.h"
#include "publish/bulletins.h"
#include "formats/config.h"
#include "sysop/doorcheck.h"
#include "formats/doorini.h"
#include "sysop/playeredit.h"
#include "store/leaguelink.h"
#include "league/league.h"
#include "formats/playerfile.h"
#include "store/maintenance.h"
#include "publish/standings.h"
#include "publish/web.h"
#include "formats/letterfile.h"
#include "store/callmarks.h"
#include "store/playerstore.h"
#include "sysop/terminaltext.h"
#include "rules/days.h"

namespace sysop {
namespace {

// The test in IsSysopCommand goes by this list, while the parser in RunSysopCommand declares its
// subcommands by itself. A new command needs its name in both places, and a branch at the end of
// RunSysopCommand as well.
constexpr std::array kCommands = {"check",         "players",     "who",     "remove-player",
                                  "rename-player", "reset-month", "letters", "league-keygen"};

// Whom `check` run as root judges the directory as: `--user NAME` when given; else, in a
// directory of root's, the first owner other than root of the door's own files (a sysop who made
// the directory as root and gave the files to the BBS's user: every call runs as that user, and
// root's view of the directory would hide what stops it). 0 when there is none.
uid_t DoorUserOfFiles() {
    // The order decides: the first of these files that exists and is not root's gives the user.
    // With a root-owned player file and a VEXLO.CFG of uid 1001, the answer is 1001, whoever owns
    // the letter file.
    for (const char* name : {formats::kPlayerFileName, "VEXLO.CFG", formats::kLetterFileName, formats::kDoorIniName}) {
        const std::string path = common::ResolveFileName(name);
        struct stat file {};
        // lstat takes the owner of a symbolic link itself, not of the file it points to. A file
        // that is missing is passed over like one of root's.
        if (!path.empty() && ::lstat(path.c_str(), &file) == 0 && file.st_uid != 0) return file.st_uid;
    }
    // Root's own uid can stand for "none" because the loop never returns it.
    return 0;
}

// The one switch of every program of the door's (common/dirowner.h), saying so on the first line.
bool BecomeUser(uid_t uid, gid_t gid, const std::string& why, std::ostream& err) {
    // A failed switch has to end the command: RunSysopCommand passes the false on as exit status
    // 1, before any file of the door has been read for the command.
    const common::OwnerSwitch taken = common::BecomeUser(uid, gid);
    if (!taken.ok) {
        err << "vexlo: " << common::OwnerSwitchFailure(taken, why) << "\n";
        return false;
    }
    // This goes to the error stream, so what `players --json` prints on the output stream stays
    // pure JSON.
    err << "vexlo: run as root; working as " << taken.owner << ", " << why << "\n";
    return true;
}

// Run as root, a sysop command works as the user and group that own the door directory, so what
// it writes stays the BBS's (a root-owned 0600 VEXLO.ply locks every later call out) and `check`
// sees the directory as a call will. `check` in a directory of root's works as the door's user
// (`checkUser`, else the owner of the door's files), judging it as that user's calls meet it.
// The first line says so.
bool TakeDoorDirectoryOwner(std::ostream& err, bool forCheck = false, const std::string& checkUser = "") {
    // Only root has anything to give up. For everyone else the command goes on as the user who
    // typed it, and --user changes nothing.
    if (::geteuid() != 0) return true;
    if (forCheck && !checkUser.empty()) {
        // The entry lies in storage of the C library that a later lookup may overwrite, so only
        // its uid and gid are taken, by value, before anything else is looked up.
        const passwd* user = ::getpwnam(checkUser.c_str());
        if (!user) {
            err << "vexlo: check --user " << checkUser << ": no such user\n";
            return false;
        }
        return BecomeUser(user->pw_uid, user->pw_gid,
                          "the user named by --user, to judge the directory as its calls meet it", err);
    }
    // "." is the door directory only because EnterDirectory has run before; called earlier, this
    // would judge the directory the sysop started in.
    struct stat dir {};
    if (::stat(".", &dir) != 0) return true;
    if (dir.st_uid == 0) {
        // The edits and the listings go on as root in a directory of root's; only `check` looks
        // further for the user whose calls it should judge by.
        if (!forCheck) return true;
        const uid_t doorUser = DoorUserOfFiles();
        if (doorUser == 0) return true;
        const passwd* user = ::getpwuid(doorUser);
        // The files give only a uid. The group is that user's login group from the password
        // database, or the directory's group when the uid has no entry there.
        return BecomeUser(doorUser, user ? user->pw_gid : dir.st_gid,
                          "the owner of the door's files (the directory is root's), to judge the directory as "
                          "that user's calls meet it (--user NAME for another)",
                          err);
    }
    return BecomeUser(dir.st_uid, dir.st_gid, "the owner of the door directory, so its files stay theirs", err);
}

// The door directory of a subcommand, as a call takes it.
bool EnterDirectory(const std::string& dir, std::ostream& err) {
    // An empty `dir` means --dir was not given and the current directory is the door's. The change
    // holds for the whole process, so each later "." and bare file name means the door directory.
    if (dir.empty() || ::chdir(dir.c_str()) == 0) return true;
    err << "vexlo: cannot change into the door directory " << dir << ": " << std::strerror(errno) << "\n";
    return false;
}

// Reads the configuration and the player table as a call would; false with the reason told.
bool LoadForSysop(state::World& world, std::ostream& err) {
    std::string error;
    // The table is not tried when VEXLO.CFG fails, so `error` tells of the first thing that went
    // wrong.
    if (!formats::ReadConfigFile(".", world.config, &error) || !store::LoadPlayerTable(world, &error)) {
        // A reader may fail without leaving a reason; the general text keeps the line from ending
        // after "vexlo: ".
        err << "vexlo: " << (error.empty() ? "the door directory cannot be read" : error) << "\n";
        return false;
    }
    return true;
}

// --- league-keygen ------------------------------------------------------------------------------

// This board's own key pair for signing its league packets, and the member line that gives the
// other boards its public key.
int LeagueKeygen(std::ostream& out, std::ostream& err) {
    const formats::DoorIni ini = formats::ReadDoorIni(".");
    std::vector<std::string> notes;
    const auto league = store::LeagueFrom(ini, notes);
    std::error_code ec;
    // Without a league in VEXLO.INI the key goes under its standard name into the current
    // directory, which is already the one --dir named. The full path is built so that the message
    // below names the file wherever the sysop stands.
    const std::string path =
        league ? league->keyFile : (std::filesystem::current_path(ec) / league::kKeyFileName).string();
    std::string error;
    std::string publicKey;
    // Nothing is printed before the key file has been made, so a failure leaves the output stream
    // empty and no public key is told that has no file behind it.
    if (!league::MakeKeyFile(path, &publicKey, &error)) {
        err << "vexlo: " << error << "\n";
        return 1;
    }
    out << "The key pair of this board is in " << path
        << " (readable by its owner only; keep it, and a copy "
           "of it, safe).\n";
    // The prefix belongs to the key as a member line carries it, so both messages below show it in
    // the form to be copied.
    const std::string key = std::string(league::kPublicKeyPrefix) + publicKey;
    if (league) {
        // The order is the member line's: the board's address, the key, then the board's name.
        // Address and name come from the league settings, which is why the other branch can give
        // the key alone.
        out << "Every member's VEXLO.INI gives this board as\n\n    member = " << league->board.Text() << " " << key
            << " " << league->boardName << "\n\n";
    } else {
        out << "Its public key, for this board's member line: " << key << "\n";
    }
    out << "Until a member's line carries the key, that member takes this board's packets as before; once it "
           "does, only packets signed with this key.\n";
    return 0;
}

// --- check --------------------------------------------------------------------------------------

// The drop file is checked with the command line a call would have: check's own flags, then
// VEXLO.INI [door] for what they leave out, as a call takes it.
int RunCheck(doorkit::DoorOptions options, const std::string& startDir, std::ostream& out) {
    // The counts feed both the summary line and the exit status. `options` is this function's own
    // copy, as ApplyDoorSettings fills in what the flags left open.
    int errors = 0;
    int warnings = 0;
    int oks = 0;
    std::vector<CheckItem> items;
    std::vector<std::string> iniErrors;
    std::vector<std::string> iniNotes;
    std::error_code ec;
    doorkit::ApplyDoorSettings(formats::DoorSectionSettings(formats::ReadDoorIni(".")),
                               std::filesystem::current_path(ec).string(), options, iniErrors, iniNotes);
    // An error in the [door] settings makes the whole check fail, since a call with the same
    // settings would not start. The settings' items come first in the list, ahead of those of the
    // directory.
    for (const std::string& error : iniErrors)
        items.push_back({CheckLevel::Error, formats::kDoorIniName, error + "; a call refuses to start"});
    for (const std::string& note : iniNotes) items.push_back({CheckLevel::Warning, formats::kDoorIniName, note});
    // CheckDoorDirectory gets the options only after the settings have been applied; earlier it
    // would describe the line and console of the flags alone. The items can be moved out because
    // the returned vector is a temporary that lives until the loop ends.
    for (CheckItem& item : CheckDoorDirectory(options, startDir)) items.push_back(std::move(item));
    for (const CheckItem& item : items) {
        // The width holds for the level name only: "ok" is followed by six blanks and "warning" by
        // one, so the subjects line up.
        out << std::left << std::setw(8) << LevelName(item.level) << item.subject << ": " << item.detail << "\n";
        (item.level == CheckLevel::Error ? errors : item.level == CheckLevel::Warning ? warnings : oks)++;
    }
    out << "check: " << oks << " ok, " << warnings << (warnings == 1 ? " warning, " : " warnings, ") << errors
        << (errors == 1 ? " error" : " errors") << "\n";
    // Warnings alone still give 0, so a script stops only for what is counted as an error.
    return errors == 0 ? 0 : 1;
}

// --- players ------------------------------------------------------------------------------------

int PrintPlayers(state::World& world, bool json, std::ostream& out, std::ostream& err) {
    // The INI and the league are read for the JSON form only; the plain table needs just VEXLO.CFG
    // and the player file.
    if (!LoadForSysop(world, err)) return 1;
    const formats::PlayerTable& table = world.playerTable;
    if (json) {
        // The names and shape of VEXLO.JSON, so one reader serves both.
        world.ini = formats::ReadDoorIni(".");
        std::vector<std::string> notes;
        world.league = store::LeagueFrom(world.ini, notes);
        out << publish::StandingsJson(world, table);
        return 0;
    }
    // Row 1 holds last month's champion and is no player of this month, which is why the loop
    // below, like FindListedPlayer, starts at row 2.
    const formats::PlayerRow& champion = table[1];
    out << "Last month's champion: " << ShownName(common::WithoutPadding(champion.playerName)) << " with "
        << formats::TableNumber(champion.bestGame) << " points\n";
    out << "Rank  Name                         Total  Plays   Best  Last on     Day marks\n";
    // The rank is the place in the table, not worked out from the totals: row 2 is rank 1, row 3
    // is rank 2. It is right as long as the rows are stored in order of standing.
    int rank = 0;
    for (int row = 2; row <= formats::kPlayerSlots; ++row) {
        const formats::PlayerRow& r = table[row];
        // The first empty row ends the list. RemoveRow closes the gap it makes, so no player
        // stands behind an empty slot and goes unseen here.
        if (formats::IsEmptyRow(r)) break;
        ++rank;
        // Padded by the stored name's characters: one byte each in CP437, not in UTF-8.
        const std::string name = common::WithoutPadding(r.playerName);
        // With names 25 wide, one of 7 characters gets 18 blanks. The comparison comes first
        // because the sizes are unsigned: for a longer name the subtraction would wrap round to a
        // huge count.
        out << std::right << std::setw(4) << rank << "  " << ShownName(name)
            << std::string(name.size() < common::kNameWidth ? common::kNameWidth - name.size() : 0, ' ') << std::right
            << std::setw(9) << formats::TableNumber(r.monthScore) << std::setw(7) << rules::CountPlayedDays(r.dayMarks)
            << std::setw(7) << formats::TableNumber(r.bestGame) << "  " << r.lastOnDate << "  " << r.dayMarks << "\n";
    }
    // An empty month is no failure: the champion and the heading are still printed, and the status
    // is 0.
    if (rank == 0) out << "No one has played this month.\n";
    return 0;
}

// --- who ----------------------------------------------------------------------------------------

int PrintWho(std::ostream& out, std::ostream& err) {
    std::vector<std::string> notes;
    // The marks of the calls are all this needs, so `who` works even where VEXLO.CFG or the player
    // file cannot be read. Notes met on the way go to the error stream and do not change the
    // status.
    const std::vector<store::CallMark> calls = store::CallsInProgress(&notes);
    for (const std::string& note : notes) err << "vexlo: " << note << "\n";
    if (calls.empty()) {
        out << "No one is playing now.\n";
        return 0;
    }
    out << "Node  Player                     Process\n";
    for (const store::CallMark& call : calls) {
        const std::string name = call.name;
        out << std::right << std::setw(4) << call.node << "  " << ShownName(name)
            << std::string(name.size() < common::kNameWidth ? common::kNameWidth - name.size() : 0, ' ') << "  "
            << call.pid << "\n";
    }
    return 0;
}

// --- letters ------------------------------------------------------------------------------------

int PrintLetters(int day, std::ostream& out, std::ostream& err) {
    std::string error;
    formats::Config config;
    // VEXLO.CFG is needed for its games per day, which sets how much of the letter file must be
    // there.
    if (!formats::ReadConfigFile(".", config, &error)) {
        err << "vexlo: " << error << "\n";
        return 1;
    }
    // The date text is cut by position: month at 0 and 1, day at 3 and 4, year from 6 to 9. The
    // platform's date must be set before this, as RunSysopCommand does.
    const std::string today = doorkit::ThePlatform().date->Today();
    // 0 means that no DAY was typed; the parser takes only 1 to 31, so a typed 0 never gets here.
    // A day text of "07" becomes 7.
    if (day == 0) day = std::atoi(today.substr(3, 2).c_str());
    const std::string path = common::ResolveFileName(formats::kLetterFileName);
    if (path.empty()) {
        err << "vexlo: there is no letter file " << formats::kLetterFileName << " here\n";
        return 1;
    }
    formats::DayLines lines;
    // The length asked for is that of the games played in a day: with 3 games per day, three
    // segments. A file that holds enough for the calls but not all segments is therefore not
    // refused for that.
    if (formats::ReadLetterFile(path, lines, formats::kSegmentLength * config.gamesPerDay, &error) !=
        formats::ReadStatus::Ok) {
        err << "vexlo: the letter file " << path << " is short" << (error.empty() ? "" : ": " + error) << "\n";
        return 1;
    }
    out << "Letters of day " << day << " of " << today.substr(0, 2) << "-" << today.substr(6, 4) << " (" << path
        << "); games 1-" << config.gamesPerDay << " are a day's games (VEXLO.CFG line 6)\n";
    // All segments are listed, also those beyond the games per day; the heading says which of them
    // are in play.
    for (int segment = 1; segment <= formats::kSegments; ++segment) {
        // The day is the index itself, with no shift: day 17 is lines[17].
        out << "game " << segment << "  " << formats::Segment(lines[static_cast<size_t>(day)], segment) << "\n";
    }
    return 0;
}

// --- the edits ----------------------------------------------------------------------------------

int Report(const EditResult& result, std::ostream& out, std::ostream& err) {
    (result.ok ? out : err) << (result.ok ? "" : "vexlo: ") << result.message << "\n";
    return result.ok ? 0 : 1;
}

int ResetMonth(state::World& world, std::ostream& out, std::ostream& err) {
    std::string error;
    // The whole setup is loaded, not just VEXLO.CFG, because starting the month over also
    // publishes, and that goes by the INI and the league's settings.
    if (!LoadDoorSetup(world, &error)) {
        err << "vexlo: " << error << "\n";
        return 1;
    }
    if (!store::StartMonthOver(world, &error)) {
        err << "vexlo: the month was not started over: " << error << "\n";
        return 1;
    }
    // The champion is read from `world.caller` only after StartMonthOver has succeeded; before
    // that, these fields do not speak of the month just ended.
    out << "A new month has begun; last month's champion: "
        << ShownName(common::WithoutPadding(world.caller.championName)) << " with " << world.caller.championPoints
        << " points.\n";
    return 0;
}

}  // namespace

// The match is exact and by the text, not by pointer, since a string_view is compared with each
// entry. "Check", "--help" and an empty argument all give false.
bool IsSysopCommand(std::string_view firstArgument) {
    return std::find(kCommands.begin(), kCommands.end(), firstArgument) != kCommands.end();
}

// RunSysopCommand hands the same text to the parser. It is a string literal, so the pointer stays
// valid for the whole run.
const char* SysopCommandsHelp() {
    return "Sysop commands (run from a shell, never by the BBS):\n"
           "  vexlo check [--dir DIR] [--user NAME] [DROPFILE]\n"
           "                                       check the door directory (and a drop file)\n"
           "  vexlo players [--dir DIR] [--json]   the month's players\n"
           "  vexlo who [--dir DIR]                who is playing now, on which node\n"
           "  vexlo remove-player NAME [--force]   take a player out of the month's table\n"
           "  vexlo rename-player OLD NEW [--force] change a player's name\n"
           "  vexlo reset-month --yes              run the monthly maintenance now\n"
           "  vexlo letters [DAY] [--dir DIR]      the letters of a day of this month\n"
           "  vexlo league-keygen [--dir DIR]      this board's key pair for signing its league packets\n"
           "  vexlo COMMAND --help                 more about one of them\n";
}

// The steps depend on their order: parse, note the starting directory, enter the door directory,
// take its owner's identity, set clock and date, then run the one command. The lock policy keeps a
// reference to `err`, so that stream must outlive every wait for the lock.
int RunSysopCommand(state::World& world, int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    // A sysop at a shell may wait longer for the lock than a caller, and hears who holds it.
    common::SetLockWaitPolicy(
        {common::kSysopLockWait, nullptr, [&err](const std::string& waiting) { err << "vexlo: " << waiting << "\n"; }});
    CLI::App app{"VEXLO sysop commands", "vexlo"};
    // Exactly one subcommand must be given. That lets several of them share `dir`, `name` and
    // `force` below, and makes the order of the parsed() tests at the end unimportant.
    app.require_subcommand(1);
    std::string dir;
    auto withDir = [&dir](CLI::App* command) {
        command->add_option("--dir", dir, "the door directory (default: the current one)")->type_name("DIR");
        return command;
    };
    // Only `check` fills these. They are the options a call would have, so that CheckDoorDirectory
    // can describe the same line and console.
    doorkit::DoorOptions dropOptions;
    auto* check = withDir(app.add_subcommand("check", "check the door directory without a caller; writes nothing"));
    check->add_option("dropfile", dropOptions.dropFile, "a drop file to read as a call would")->type_name("DROPFILE");
    check->add_option("--io", dropOptions.io, "the line the call would be given")->type_name("LINE");
    check->add_option("--console", dropOptions.console, "the console the call would be given")->type_name("TTY");
    check->add_flag("--local", dropOptions.local, "the call would be the sysop's at this machine's keyboard");
    check->add_option("--node", dropOptions.node, "the node the call would be given")->type_name("N");
    std::string checkUser;
    check->add_option("--user", checkUser, "run as root: judge the directory as this user's calls meet it")
        ->type_name("NAME");

    bool json = false;
    auto* players = withDir(
        app.add_subcommand("players", "the month's table: rank, name, total, plays, best game, last on, day marks"));
    players->add_flag("--json", json, "as JSON, for scripts");

    auto* who = withDir(app.add_subcommand("who", "the calls in progress: node and player"));

    std::string name;
    std::string newName;
    bool force = false;
    const char* forceHelp = "edit a player even while he is in a call (his call's save may undo it)";
    auto* remove = withDir(app.add_subcommand("remove-player", "take a player out of the month's table"));
    remove->add_option("NAME", name, "the player's name as the table shows it")->required();
    remove->add_flag("--force", force, forceHelp);
    auto* rename = withDir(app.add_subcommand("rename-player", "change a player's name in the month's table"));
    rename->add_option("OLD", name, "the name as the table shows it")->required();
    rename->add_option("NEW", newName, "the new name (25 characters at most)")->required();
    rename->add_flag("--force", force, forceHelp);

    // The flag is not marked as required for the parser, so that a bare `reset-month` gets the
    // message below, which tells what the command would end.
    bool yes = false;
    auto* reset = withDir(app.add_subcommand(
        "reset-month", "run the monthly maintenance now: a new champion, new letters, an empty table"));
    reset->add_flag("--yes", yes, "yes, start the month over");

    int day = 0;
    auto* letters = withDir(app.add_subcommand("letters", "the letter streams of a day of this month"));
    // The range keeps the index into the day lines within bounds and leaves 0 free to mean today.
    letters->add_option("DAY", day, "the day of the month (default: today)")->check(CLI::Range(1, 31));

    auto* keygen =
        withDir(app.add_subcommand("league-keygen", "make this board's key pair for signing its league packets"));

    // Asking for help ends with 0 and a bad command line with 2. In both cases nothing has been
    // entered, read or written yet.
    switch (doorkit::ParseCommandLine(app, argc, argv, out, err, SysopCommandsHelp())) {
        case doorkit::ParseOutcome::kExitSuccess: return 0;
        case doorkit::ParseOutcome::kExitFailure: return 2;
        case doorkit::ParseOutcome::kRun: break;
    }
    // A relative drop file is where the sysop named it from, as for a call; it is shown as typed.
    std::string startDir;
    // This has to be taken before EnterDirectory changes the directory. With `check --dir
    // /bbs/door DOOR.SYS` typed in /tmp, `startDir` is /tmp and the drop file is looked for there.
    // Without --dir both directories are the same and it stays empty.
    if (!dir.empty() && !dropOptions.dropFile.empty()) {
        std::error_code ec;
        startDir = std::filesystem::current_path(ec).string();
    }
    // A value alone does not show whether it was typed or is the default, so the flags that were
    // really given are listed by name; VEXLO.INI [door] then settles only the others.
    for (const char* key : {"io", "console", "node"}) {
        if (check->count("--" + std::string(key)) > 0) dropOptions.given.emplace_back(key);
    }
    if (dropOptions.local) dropOptions.given.emplace_back("local");
    if (!EnterDirectory(dir, err)) return 1;
    // This comes after the change of directory, because the owner is read from ".", and before any
    // command runs, so that files are read and written under the right user from the start.
    if (!TakeDoorDirectoryOwner(err, check->parsed(), checkUser)) return 1;
    doorkit::Platform& platform = doorkit::ThePlatform();
    platform.clock = doorkit::MakeSteadyTickClock();
    // The date source must be in place before TakeToday fills `world.date`; PrintLetters asks it
    // again for the current day.
    platform.date = doorkit::MakeSystemDate();
    store::TakeToday(world.date);

    if (check->parsed()) return RunCheck(dropOptions, startDir, out);
    if (keygen->parsed()) return LeagueKeygen(out, err);
    if (players->parsed()) return PrintPlayers(world, json, out, err);
    if (letters->parsed()) return PrintLetters(day, out, err);
    if (who->parsed()) return PrintWho(out, err);
    // Both edits come back as a result with a message, and Report turns that into the stream to
    // print on and a status of 0 or 1.
    if (remove->parsed()) return Report(RemovePlayer(world, name, force), out, err);
    if (rename->parsed()) return Report(RenamePlayer(world, name, newName, force), out, err);
    if (reset->parsed()) {
        // Without --yes the command stops before the setup is loaded, so the table stays as it
        // was. The status is 2, as for any other incomplete command line.
        if (!yes) {
            err << "vexlo: reset-month ends this month's standings for everyone; run it with --yes to go ahead\n";
            return 2;
        }
        return ResetMonth(world, out, err);
    }
    // Each subcommand above has its branch, so this is reached only by one that was declared to
    // the parser without getting one.
    return 2;
}

}  // namespace sysop
