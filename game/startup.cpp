// game/startup.cpp — the game's main line from the drop file to the daily-turn gate.
//
// Order of a call's start: the kit's tables and DoorOpen, VEXLO.CFG, the time gate, the ANSI
// warning, today's date, the monthly maintenance when due, the player table, the month's letters,
// the caller's row and the daily-turn gate; then RunCall plays the call to its farewell.
#include "game/startup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "doorkit/doorkit.h"
#include "doorkit/log.h"
#include "doorkit/platform/platform.h"
#include "common/textnumber.h"
#include "common/atomicfile.h"
#include "publish/bulletins.h"
#include "formats/config.h"
#include "formats/dictionaryfile.h"
#include "formats/doorini.h"
#include "common/doorlock.h"
#include "game/flow.h"
#include "store/leaguelink.h"
#include "game/menu.h"
#include "formats/playerfile.h"
#include "game/prompt.h"
#include "game/scores.h"
#include "game/title.h"
#include "formats/letterfile.h"
#include "store/callmarks.h"
#include "store/maintenance.h"
#include "store/playerstore.h"
#include "rules/days.h"
#include "rules/timegate.h"
#include "game/topscores.h"
#include "common/version.h"

namespace game {
namespace {

constexpr int kNameField = 25;

// A file the door cannot do without is missing or broken: the sysop is told what and where, the
// caller only that the door cannot run (a path or a file name means nothing to a caller, and
// says more about the board than a caller needs to know). The call ends in order; nothing saved
// is touched.
[[noreturn]] void FailStartup(const std::string& text) {
    doorkit::DoorSysopNote(text);
    doorkit::DoorPrintLine("");
    doorkit::DoorPrintLine("Sorry, VEXLO cannot run right now.");
    doorkit::DoorPrintLine("Please let the sysop know.");
    doorkit::DoorPause(3);
    doorkit::DoorExit();
}

// Only the sysop's screen, in the attribute in effect, so both screens keep one colour state.
void ClearLocalScreen() { doorkit::LocalWrite("\x1b[2J"); }

std::string Fit(const std::string& text, size_t width) {
    std::string fitted = text.substr(0, width);
    fitted.resize(width, ' ');
    return fitted;
}

int32_t WholeNumber(const std::string& text) { return static_cast<int32_t>(doorkit::NearestWhole(LeadingNumber(text))); }

void LoadTableOrFail() {
    std::string error;
    if (!LoadPlayerTable(&error)) {
        FailStartup(error.empty() ? std::string("the player file ") + kPlayerFileName + " cannot be read" : error);
    }
}

// yyyy-mm-dd of today, so the kept copies of a damaged file sort by their day.
std::string SortableToday() {
    const std::string& today = TheWorld().date.today;  // mm-dd-yyyy
    if (today.size() < 10) return today;
    return today.substr(6, 4) + "-" + today.substr(0, 2) + "-" + today.substr(3, 2);
}

// Moves a damaged letter file aside as NAME.bad-yyyy-mm-dd (with -2, -3, ... when that name is
// taken), so the sysop can still see what was wrong with it. Empty when it could not be moved.
std::string KeepDamagedFile(const std::string& path) {
    const std::string stem = path + ".bad-" + SortableToday();
    for (int n = 1; n < 100; ++n) {
        const std::string kept = n == 1 ? stem : stem + "-" + std::to_string(n);
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::symlink_status(kept, ec))) continue;
        std::filesystem::rename(path, kept, ec);
        return ec ? std::string() : kept;
    }
    return {};
}

// Reads VEXLO.DAT (under any case). Lines must carry the segments of every configured game, and
// those segments only capitals and "*".
lettergen::ReadStatus ReadLetters(lettergen::DayLines& lines, std::string* error) {
    const std::string path = doorkit::ResolveFileName(lettergen::kLetterFileName);
    if (path.empty()) {
        *error = std::string("the letter file ") + lettergen::kLetterFileName + " is missing";
        return lettergen::ReadStatus::Missing;
    }
    const int games = TheWorld().config.gamesPerDay;
    const int needed = lettergen::kSegmentLength * games;
    const auto status = lettergen::ReadLetterFile(path, lines, needed, error);
    if (status != lettergen::ReadStatus::Ok) {
        if (error->empty()) *error = std::string("the letter file ") + path + " is too short";
        return status;
    }
    if (const int day = lettergen::FirstDayWithStrayCharacter(lines, needed); day != 0) {
        *error = std::string("the letter file ") + path + " holds a stray character on line " + std::to_string(day);
        return lettergen::ReadStatus::Short;
    }
    return lettergen::ReadStatus::Ok;
}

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
            if (!MarkCall(node, name, &failure))
                doorkit::DoorLog("the call could not mark its node in the door directory: " + failure);
        });
        return;
    }
    pid_t holder = 0;
    {
        DoorDirLock lock(".");
        for (const CallMark& call : CallsInProgress()) {
            if (call.node == kNodeOfNone) holder = call.pid;
        }
        if (holder == 0) {
            caller.nodeNumber = kNodeOfNone;
            if (!MarkCall(caller.nodeNumber, caller.userName, &why))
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

std::string MakeBanner(const std::string& emulation, int multitasker) {
    std::string banner(80, ' ');
    auto put = [&banner](int col, const std::string& text) {
        banner.replace(static_cast<size_t>(col - 1), text.size(), text);
    };
    put(2, "Kestrix Software Door Kit");
    put(44, "VEXLO");
    put(53, std::string("v ") + common::kVersion);
    if (emulation == "0") {
        put(66, "(ASCII)");
    } else if (emulation == "1") {
        put(66, " (ANSI)");
    } else if (emulation >= "2") {
        put(66, "  (AVT)");
    }
    switch (multitasker) {
        case 1: put(74, " (WIN)"); break;
        case 2: put(74, "  (DV)"); break;
        case 3: put(74, "(DDOS)"); break;
        case 4: put(74, " (PCM)"); break;
        case 5: put(74, "(OS/2)"); break;
        default: put(74, " (DOS)"); break;
    }
    return banner;
}

doorkit::DoorTexts MakeDoorTexts(const doorkit::CallerInfo& caller, int multitasker) {
    using namespace doorkit;
    const std::string crlf = "\r\n";
    const std::string ff = "\f";
    doorkit::DoorTexts t{};
    t[kTextChatEntered] = ff + crlf + crlf + "Sysop Chat Mode Entered...";
    t[kTextChatEscHint] = std::string(1, '\xFE') + " ESC to End Chat Mode" + crlf;
    t[kTextChatGreeting] = crlf + "Hello " + caller.userName + ", this is the Sysop." + crlf;
    t[kTextSysopTypes] = "";
    t[kTextCallerTypes] = "";
    t[kTextChatEnded] = crlf + crlf + "Sysop Chat Mode Ended." + crlf;
    t[kTextInactivityWarning] = crlf + crlf + "**** Warning - User inactivity timeout in 30 seconds.";
    t[kTextInactivityHangUp] = crlf + "**** User inactivity timeout, Hanging Up...";
    t[kTextError] = "ERROR: ";
    t[kTextStopOrPause] = ff + "Press S to Stop or P to Pause" + crlf;
    t[kTextPause] = ff + "Press P to Pause" + crlf;
    t[kTextPauseKey] = "P";
    t[kTextStopKey] = "S";
    t[kTextHangingUp] = " Hanging Up...";
    t[kTextCarrierLost] = "No Carrier, Communication Lost.";
    t[kTextDataFileNotFound] = crlf + crlf + "Data file not found." + crlf;
    t[kTextReturningToBbs] = "  Returning to BBS...";
    t[kTextExceeded] = "Exceeded  ";
    t[kTextTimeLimitExceeded] = crlf + crlf + "**** Time Limit Exceeded. Call Back Tomorrow ****" + crlf + crlf;
    t[kTextMorePrompt] = std::string("More ") + "Y" + "/" + "N" + " ? ";
    t[kTextYesKey] = "Y";
    t[kTextNoKey] = "N";
    t[kTextBackspaces] = std::string(12, '\b');
    t[kTextBanner] = MakeBanner(caller.emulation, multitasker);
    t[kTextPaused] = " Paused   ";
    t[kTextShellNotice] = crlf + "The Sysop has shelled to DOS...";
    t[kTextShellBanner] = "Sysop DOS Shell Function:" + crlf + crlf + "Type EXIT to return to door";
    t[kTextShellReturned] = crlf + "The Sysop has Returned from DOS, Thanks for Waiting!";
    t[kTextTimeWarning] = crlf + "**** Warning: Less than 2 minutes remaining this call." + crlf;
    t[kTextUserName] = caller.userName;
    t[kTextNowhere] = "Nowhere";
    t[kTextConnectSpeed] = caller.connectSpeed;
    t[kTextCommPort] = caller.commPort;
    t[kTextEmulation] = caller.emulation;
    t[kTextMinutesLeft] = caller.minutesLeft;
    t[kTextLocalMode] = "Local Mode";
    t[kTextMinutes] = " min. ";
    return t;
}

doorkit::DoorSettings MakeDoorSettings() {
    using namespace doorkit;
    DoorSettings s{};
    s[kSetHangUpTicks] = 55;
    s[kSetUnused2] = 15;
    s[kSetInactivitySeconds] = 600;
    s[kSetCarrierLostTicks] = 18;
    s[kSetUnused5] = 72;
    s[kSetLastWindowRow] = 23;
    s[kSetWatchCarrier] = 1;
    s[kSetStatusAttr] = 31;  // white on blue
    s[kSetClockCounts] = 1;
    s[kSetUnused10] = 0;
    s[kSetShellCursorRow] = 5;
    s[kSetSysopMayEnd] = 1;
    s[kSetTimeWarningSeconds] = 0;
    s[kSetSysopMayChangeTime] = 1;
    s[kSetAfterChatOrShell] = 0;
    s[kSetChatRunning] = 0;
    s[kSetStatusShown] = 1;
    s[kSetSpeedColumn] = 42;
    s[kSetLocalAvatar] = 1;
    s[kSetGiveIdleTime] = 1;
    return s;
}

// Why no word of a game could be found in the dictionary VEXLO.CFG's line 13 names, or "" when
// at least one letter's file is there. Without any, a game would score every word 0 and use up
// the caller's day for nothing; one letter's missing file only makes that letter's words "not
// found", as a partial word list always did.
std::string DictionaryUnusable(const std::string& configured) {
    const std::string dir = DictionaryLookupDir(configured);
    // The files are found under any case of their names, as a DOS configuration's C:\WORDS
    // finds words/.
    for (char initial = 'A'; initial <= 'Z'; ++initial) {
        if (!DictionaryFilePath(dir, initial).empty()) return "";
    }
    const std::string shown =
        "the dictionary directory " + (dir.empty() ? std::string("./") : dir) + " (VEXLO.CFG line 13)";
    struct stat status {};
    if (!dir.empty() && stat(dir.c_str(), &status) != 0)
        return shown + " cannot be used: " + std::strerror(errno) + "; no game was dealt and the day stays open";
    return shown + " holds no dictionary file (A1.dic to Z1.dic); no game was dealt and the day stays open";
}

void RunMonthlyMaintenance() {
    World& w = TheWorld();
    // Two nodes starting at a new month take turns here; the second finds the work done.
    DoorDirLock lock(".");
    if (!lock.held()) FailStartup(lock.error() + "; the monthly maintenance did not run");
    if (doorkit::FileExists(kPlayerFileName)) {
        LoadTableOrFail();
        if (MaintenanceDone()) return;
    } else {
        // A first run: the fresh file's empty slot 1 makes the first champion "No One Yet".
        CreatePlayerFile(w.date.today);
        LoadTableOrFail();
    }
    doorkit::DoorPrintAt(
        std::string("Running Monthly Maintenance for ") + MonthName(w.date.curMonth) + ".. Please Wait", 7, 5, 14, 0);
    const int generator = BeginNewMonth();
    LoadTableOrFail();
    const PlayerRow& champion = w.playerTable[1];
    doorkit::DoorLog("monthly maintenance for " + WithoutPadding(MonthName(w.date.curMonth)) + " " +
                     std::to_string(w.date.curYear) + " ran: " + GeneratorStatusText(generator) + "; new champion " +
                     WithoutPadding(champion.playerName) + " with " + std::to_string(WholeNumber(champion.bestGame)) +
                     " points");
}

void LoadMonthLetters() {
    World& w = TheWorld();
    lettergen::DayLines lines{};
    std::string error;
    if (ReadLetters(lines, &error) != lettergen::ReadStatus::Ok) {
        DoorDirLock lock(".");
        if (!lock.held()) FailStartup(error + "; " + lock.error() + ", so no new letters were drawn");
        error.clear();
        // Another node may have made a new file while this one waited for the lock.
        const lettergen::ReadStatus status = ReadLetters(lines, &error);
        if (status != lettergen::ReadStatus::Ok) {
            // A file that is there but damaged is the month's letters that callers before this
            // one were dealt: it is kept for the sysop before new letters replace it.
            std::string kept;
            const std::string damage = error;
            // A file that cannot be read holds the letters of the callers before this one all
            // the same; drawing over it would deal later callers other letters.
            if (status == lettergen::ReadStatus::Unreadable) {
                FailStartup(damage +
                            "; it is left as it is and no new letters were drawn (check its owner and "
                            "permissions)");
            }
            if (status == lettergen::ReadStatus::Short) {
                const std::string damaged = doorkit::ResolveFileName(lettergen::kLetterFileName);
                kept = damaged.empty() ? std::string() : KeepDamagedFile(damaged);
                if (kept.empty()) FailStartup(damage + "; it could not be moved aside, so no new letters were drawn");
            }
            const int generator = RunLetterGenerator();
            lines = lettergen::DayLines{};
            error.clear();
            if (ReadLetters(lines, &error) != lettergen::ReadStatus::Ok) {
                if (!kept.empty()) doorkit::DoorSysopNote(damage + "; it was kept as " + kept + ".");
                FailStartup(error);
            }
            if (!kept.empty()) {
                const std::string note = damage + "; it was kept as " + kept +
                                         " and the month's letters were drawn afresh (" +
                                         GeneratorStatusText(generator) + "): callers from now on get other letters.";
                doorkit::DoorSysopNote(note);
                doorkit::DoorLog("letter file redrawn: " + note);
            } else {
                // The month's maintenance drew this month's letters already: a file gone since
                // then held what callers before this one were dealt.
                doorkit::DoorSysopNote("letter file redrawn: " + damage +
                                       " after this month's maintenance; the month's letters were drawn afresh (" +
                                       GeneratorStatusText(generator) +
                                       "): callers from now on may get other letters.");
            }
        }
    }
    for (int day = 1; day <= kMaxDays; ++day) {
        for (int segment = 1; segment <= kSegmentsPerDay; ++segment) {
            w.monthLetters[day][segment] = lettergen::Segment(lines[day], segment);
        }
    }
}

Step PlayerLookupAndGate() {
    World& w = TheWorld();
    CallerState& c = w.caller;
    DateState& date = w.date;
    c.callerName = doorkit::callerInfo.userName;
    int row = FindPlayerRow(w.playerTable, c.callerName);
    if (row >= 2 && row <= kPlayerSlots && w.playerTable[row].playerName == Fit(c.callerName, kNameField)) {
        const PlayerRow& found = w.playerTable[row];
        c.playerRow = row;
        c.callerBest = WholeNumber(found.bestGame);
        c.callerTotal = WholeNumber(found.monthScore);
        c.callerMarks = found.dayMarks;
        c.lastOnDate = found.lastOnDate;
    } else {
        // A new player takes the first empty row; with 49 players already, the last one's row.
        if (row < 2 || row > kPlayerSlots) row = kPlayerSlots;
        c.playerRow = row;
        c.callerMarks = FreshDayMarks(date.curMonth, date.curYear);
        if (c.callerName.size() < kNameField) c.callerName.resize(kNameField, ' ');
        c.callerBest = 0;
        c.callerTotal = 0;
        c.lastOnDate = date.today;
        PlayerRow& fresh = w.playerTable[row];
        fresh.playerName = Fit(c.callerName, kNameField);
        fresh.dayMarks = c.callerMarks;
        fresh.lastOnDate = date.today;
        fresh.playedDate = date.today;
        fresh.bestGame.assign(1, '0');
        fresh.monthScore.assign(1, '0');
    }
    if (c.callerMarks.size() < kMaxDays) c.callerMarks.resize(kMaxDays, '0');

    if (date.playDay < 1 || date.playDay > kMaxDays) return Step::OfferTopScores;
    auto mark = [&c](int day) { return c.callerMarks[static_cast<size_t>(day - 1)]; };
    if (mark(date.playDay) == '0') return Step::MainMenu;

    int firstMissed = 0;
    for (int day = date.playDay; day >= 1; --day) {
        if (mark(day) == '0') firstMissed = day;
    }
    DrawTitleScreen();
    doorkit::DoorPrintAt(" SORRY, BUT YOU ALREADY PLAYED TODAY'S TURN !", 17, 17, 12, 0);
    doorkit::DoorPause(3);
    if (firstMissed == 0) return Step::OfferTopScores;
    doorkit::DoorPrintAt(" YOU MISSED SOME DAYS . . . . . . . .        ", 17, 17, 12, 0);
    c.makeupDay = firstMissed;
    doorkit::DoorPrintAt(" MAKEUP A MISSED DAY?                        ", 18, 17, 14, 0);
    if (GetChoiceKey("YN") == 'N') return Step::OfferTopScores;
    date.realDay = date.playDay;
    date.playDay = c.makeupDay;
    return Step::MainMenu;
}

void NotEnoughTime() {
    DrawTitleScreen();
    doorkit::DoorPrintAt("SORRY, BUT YOU DON'T HAVE ENOUGH SYSTEM TIME TO PLAY TODAY'S TURN", 17, 9, 14, 0);
    doorkit::DoorPause(3);
    ClearLocalScreen();
    ShortFarewell();
}

void RunGame(std::optional<DoorIni> ini) {
    doorkit::CallerInfo& caller = doorkit::callerInfo;
    caller.userName = doorkit::ProperName(caller.userName);
    const int multitasker = doorkit::DetectMultitasker();
    doorkit::DoorOpen(MakeDoorTexts(caller, multitasker), MakeDoorSettings(), 0);
    ClearLocalScreen();

    World& w = TheWorld();
    std::string error;
    if (!ReadConfigFile(".", w.config, &error)) {
        FailStartup(error.empty() ? "VEXLO.CFG is missing or has fewer than 13 lines" : error);
    }
    if (const std::string why = DictionaryUnusable(w.config.dictionaryDir); !why.empty()) FailStartup(why);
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
        ~CallMarkGuard() { ClearCallMark(); }
    } callMark;
    MarkThisCall(caller);
    w.ini = ini ? std::move(*ini) : ReadDoorIni(".");
    for (const std::string& note : w.ini.notes) doorkit::DoorSysopNote(note);
    SetUpLeague();
    if (!EnoughTimeForTurn(doorkit::DoorMinutesLeft())) NotEnoughTime();
    doorkit::DoorClearScreen();
    AnsiGate(caller.emulation);
    TakeToday();

    // A player file that cannot be saved loses every score of the call: without one to start
    // from there is no month to play; with one the call goes on and the sysop hears why now.
    if (const std::string obstacle = PlayerFileSaveObstacle(); !obstacle.empty()) {
        const std::string why = "the player file cannot be saved here: " + obstacle;
        if (!doorkit::FileExists(kPlayerFileName)) FailStartup(why);
        doorkit::DoorSysopNote(why + "; this call's scores will not be kept");
    }
    if (!doorkit::FileExists(kPlayerFileName)) RunMonthlyMaintenance();
    // Points an earlier call could not save, because the lock was held past its limit, come back
    // before this call reads the table.
    RestoreKeptSaves();
    LoadTableOrFail();
    if (!MaintenanceDone()) {
        RunMonthlyMaintenance();
        if (!MaintenanceDone())
            FailStartup(std::string("the new month's ") + kPlayerFileName + " could not be written");
    }
    TakeChampion();
    LoadMonthLetters();
    ImportLeaguePackets();

    const Step first = PlayerLookupAndGate();
    // From here on the call has a row; whatever ends it keeps what it earned.
    doorkit::SetBeforeExit(SaveEarnedScores);
    RunCall(first);
}

}  // namespace game
