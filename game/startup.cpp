// game/startup.cpp — the game's main line from the drop file to the daily-turn gate.
//
// Order of a call's start: the kit's tables and DoorOpen, VEXLO.CFG, the time gate, the ANSI
// warning, today's date, the monthly maintenance when due, the player table, the month's letters,
// the caller's row and the daily-turn gate; then RunCall plays the call to its farewell. Each
// step that is a concern of its own lives in its own file: the kit's tables (doortexts), the
// monthly maintenance (monthstart), the month's letters (monthletters), the caller's row and the
// daily-turn gate (playergate), and the end of a start that cannot go on (startfailure).
#include "game/startup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <string>

#include "common/doorlock.h"
#include "doorkit/doorkit.h"
#include "doorkit/kitstate.h"
#include "doorkit/log.h"
#include "formats/config.h"
#include "formats/dictionaryfile.h"
#include "formats/doorini.h"
#include "formats/playerfile.h"
#include "game/doortexts.h"
#include "game/flow.h"
#include "game/menu.h"
#include "game/monthletters.h"
#include "game/monthstart.h"
#include "game/playergate.h"
#include "game/scores.h"
#include "game/startfailure.h"
#include "game/title.h"
#include "rules/timegate.h"
#include "state/gamestate.h"
#include "store/callmarks.h"
#include "store/leaguelink.h"
#include "store/maintenance.h"
#include "store/playerstore.h"

namespace game {
namespace {

// Only the sysop's screen, in the attribute in effect, so both screens keep one colour state.
void ClearLocalScreen() { doorkit::LocalWrite("\x1b[2J"); }

void AnsiGate(const std::string& emulation) {
    if (emulation == "1" || emulation == "2") return;
    doorkit::DoorPrintLine("This game uses extensive Ansi graphics .");
    doorkit::DoorPause(1);
    doorkit::DoorPrintLine("Ansi not detected ! ");
    doorkit::DoorPrintLine("You may end up with garbage characters .");
    doorkit::DoorPrintLine("on your screen if you continue .....");
    doorkit::DoorPrintLine("Do you want to continue ..(C)..");
    doorkit::DoorPrintLine("or do you want to leave ..(L)..");
    for (;;) {
        const std::string key = doorkit::DoorGetKey();
        if (key.size() != 1) continue;
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
        if (c == 'C') return;
        if (c == 'L') Farewell();
    }
}

bool HasCallerName(const std::string& name) {
    for (char c : name) {
        const auto b = static_cast<unsigned char>(c);
        if (b > ' ' && b != 127) return true;
    }
    return false;
}

// The node a call plays as when neither its drop file (CHAIN.TXT names none), --node nor the
// BBS's environment gave one.
constexpr const char* kNodeOfNone = "0";

// Marks the call's node for `vexlo who` and the sysop's edits. A node the BBS gave is marked
// once the first screen has gone out: writing a file into the directory is the dearest thing a
// call start does, and the caller need not wait for it. A call without a node plays as node 0;
// a second such call while one plays would share that node's mark, and the sysop's edits would
// see one of the two players only, so it is refused, before anything is shown. The look and the
// mark are made under the door directory's lock, so two such calls starting together cannot both
// find node 0 free.
void MarkThisCall(doorkit::CallerInfo& caller) {
    std::string why;
    if (!caller.nodeNumber.empty()) {
        doorkit::SetFirstWaitTask([node = caller.nodeNumber, name = caller.userName] {
            std::string failure;
            if (!store::MarkCall(node, name, &failure))
                doorkit::DoorLog("the call could not mark its node in the door directory: " + failure);
        });
        return;
    }
    pid_t holder = 0;
    {
        common::DoorDirLock lock(".");
        for (const store::CallMark& call : store::CallsInProgress()) {
            if (call.node == kNodeOfNone) holder = call.pid;
        }
        if (holder == 0) {
            caller.nodeNumber = kNodeOfNone;
            if (!store::MarkCall(caller.nodeNumber, caller.userName, &why))
                doorkit::DoorLog("the call could not mark its node in the door directory: " + why);
        }
    }
    if (holder == 0) {
        doorkit::DoorLog("the drop file names no node: this call plays as node 0, alone");
        return;
    }
    doorkit::DoorSysopNote(
        "call refused: the drop file names no node and neither --node nor the BBS's "
        "environment gave one, and another call (process " +
        std::to_string(holder) +
        ") plays as node 0 already; give the door's command line the node (--node %N on "
        "WWIV, --node %# on Synchronet) or use a drop file that names it");
    doorkit::DoorPrintLine("");
    doorkit::DoorPrintLine("Sorry, VEXLO is busy on another line right now.");
    doorkit::DoorPrintLine("Please try again in a few minutes.");
    doorkit::DoorPause(3);
    doorkit::DoorExit();
}

}  // namespace

// Whether a word of a game could be found in the dictionary VEXLO.CFG's line 13 names: true when
// at least one letter's file is there, else false with `why`. Without any, a game would score
// every word 0 and use up the caller's day for nothing; one letter's missing file only makes that
// letter's words "not found", as a partial word list always did.
bool DictionaryUsable(const std::string& configured, std::string* why) {
    const std::string dir = formats::DictionaryLookupDir(configured);
    // The files are found under any case of their names, as a DOS configuration's C:\WORDS
    // finds words/.
    for (char initial = 'A'; initial <= 'Z'; ++initial) {
        if (!formats::DictionaryFilePath(dir, initial).empty()) return true;
    }
    const std::string shown =
        "the dictionary directory " + (dir.empty() ? std::string("./") : dir) + " (VEXLO.CFG line 13)";
    struct stat status {};
    if (!dir.empty() && stat(dir.c_str(), &status) != 0)
        *why = shown + " cannot be used: " + std::strerror(errno) + "; no game was dealt and the day stays open";
    else
        *why = shown + " holds no dictionary file (A1.dic to Z1.dic); no game was dealt and the day stays open";
    return false;
}

void NotEnoughTime() {
    DrawTitleScreen();
    doorkit::DoorPrintAt("SORRY, BUT YOU DON'T HAVE ENOUGH SYSTEM TIME TO PLAY TODAY'S TURN", 17, 9, 14, 0);
    doorkit::DoorPause(3);
    ClearLocalScreen();
    ShortFarewell();
}

void RunGame(std::optional<formats::DoorIni> ini) {
    doorkit::CallerInfo& caller = doorkit::callerInfo;
    caller.userName = doorkit::ProperName(caller.userName);
    const int multitasker = doorkit::DetectMultitasker();
    doorkit::DoorOpen(MakeDoorTexts(caller, multitasker), MakeDoorSettings(), doorkit::LinkSelector::Detect);
    ClearLocalScreen();

    state::World& w = state::TheWorld();
    std::string error;
    if (!formats::ReadConfigFile(".", w.config, &error)) {
        FailStartup(error.empty() ? "VEXLO.CFG is missing or has fewer than 13 lines" : error);
    }
    if (std::string why; !DictionaryUsable(w.config.dictionaryDir, &why)) FailStartup(why);
    // A row without a name reads as an empty one on the next load: the caller would get the day
    // again with nothing kept. So such a call plays nothing and saves nothing.
    if (!HasCallerName(caller.userName)) {
        FailStartup(
            "the drop file gives no caller name, so this call cannot keep scores; check the BBS's "
            "drop file");
    }
    // "No One..." is the door's name for an empty slot: such a caller's row would read as empty
    // on the next load, be hidden from the standings and taken by the next new caller.
    if (doorkit::ProperName(caller.userName).starts_with("No One")) {
        FailStartup("the caller's name \"" + caller.userName +
                    "\" begins \"No One\", the door's name for an empty "
                    "slot, so this call cannot keep scores; the caller needs another name on the BBS");
    }
    // Who is playing, for the sysop's edits; the mark goes when the call ends.
    struct CallMarkGuard {
        ~CallMarkGuard() { store::ClearCallMark(); }
    } callMark;
    MarkThisCall(caller);
    w.ini = ini ? std::move(*ini) : formats::ReadDoorIni(".");
    for (const std::string& note : w.ini.notes) doorkit::DoorSysopNote(note);
    state::PlayByConfig(w);
    store::SetUpLeague(w);
    if (!rules::EnoughTimeForTurn(doorkit::DoorMinutesLeft())) NotEnoughTime();
    doorkit::DoorClearScreen();
    AnsiGate(caller.emulation);
    store::TakeToday(w.date);

    // A player file that cannot be saved loses every score of the call: without one to start
    // from there is no month to play; with one the call goes on and the sysop hears why now.
    if (std::string obstacle; !store::CanSavePlayerFile(&obstacle)) {
        const std::string why = "the player file cannot be saved here: " + obstacle;
        if (!doorkit::FileExists(formats::kPlayerFileName)) FailStartup(why);
        doorkit::DoorSysopNote(why + "; this call's scores will not be kept");
    }
    if (!doorkit::FileExists(formats::kPlayerFileName)) RunMonthlyMaintenance();
    // Points an earlier call could not save, because the lock was held past its limit, come back
    // before this call reads the table.
    store::RestoreKeptSaves(w);
    LoadTableOrFail();
    if (!store::MaintenanceDone(w)) {
        RunMonthlyMaintenance();
        if (!store::MaintenanceDone(w))
            FailStartup(std::string("the new month's ") + formats::kPlayerFileName + " could not be written");
    }
    store::TakeChampion(w);
    LoadMonthLetters();
    store::ImportLeaguePackets(w);

    const state::Step first = PlayerLookupAndGate();
    // From here on the call has a row; whatever ends it keeps what it earned.
    doorkit::SetBeforeExit(SaveEarnedScores);
    RunCall(first);
}

}  // namespace game
