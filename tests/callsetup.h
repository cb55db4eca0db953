// tests/callsetup.h — helpers for the game's in-process tests: a door opened on the fakes, the
// door directory's files (configuration, letter file, drop file) and screen reading.
#pragma once
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/falsewarnings.h"
#include "doorkit/doorkit.h"
#include "doorkit/screen.h"
#include "game/dictionary.h"
#include "state/gamestate.h"
#include "game/doortexts.h"
#include "tests/fakes/fakes.h"

namespace callsetup {

// Ten hours of ticks: a test that waits longer than this has lost its way.
inline constexpr int64_t kRunawayTicks = 655200;

// Fakes in place, the game's state reset, the caller's facts set, and (unless `open` is false)
// the kit opened with the game's own tables. A watchdog ends a test whose script ran dry.
inline fakes::FakePlatform InstallCall(bool remote = true, bool console = true, const std::string& today = "06-15-2026",
                                       const std::string& emulation = "1", const std::string& minutes = "60",
                                       bool open = true) {
    fakes::FakePlatform fake = fakes::InstallFakePlatform(remote, console, today);
    state::ResetWorld();
    game::ForgetDictionaryNotes();
    auto& caller = doorkit::callerInfo;
    caller.dropFileKind = 1;
    caller.userName = "Pat Player";
    caller.connectSpeed = "38400 BAUD,N,8,1";
    VEXLO_FALSE_RESTRICT_BEGIN
    caller.commPort = remote ? "1" : "0";
    VEXLO_FALSE_RESTRICT_END
    caller.emulation = emulation;
    caller.minutesLeft = minutes;
    caller.dropFileRead = true;
    fakes::FakeClock* clock = fake.clock;
    clock->onAdvance = [clock] {
        if (clock->totalWaited > kRunawayTicks) throw std::runtime_error("the call waited for ever");
    };
    if (open)
        doorkit::DoorOpen(game::MakeDoorTexts(caller, 0), game::MakeDoorSettings(), doorkit::LinkSelector::Detect);
    return fake;
}

// A 13-line VEXLO.CFG.
inline std::string ConfigText(int gamesPerDay, int daysPerCall, const std::string& dictionaryDir = "HOME",
                              const std::string& bulletin1 = "NONE", const std::string& bulletin2 = "NONE",
                              const std::string& sysopFirst = "Pat", const std::string& sysopLast = "Sysop") {
    const std::vector<std::string> lines = {"VEXLO test configuration",
                                            "Test BBS",
                                            sysopFirst,
                                            sysopLast,
                                            "",
                                            std::to_string(gamesPerDay),
                                            std::to_string(daysPerCall),
                                            "",
                                            "1",
                                            bulletin1,
                                            bulletin2,
                                            "NO",
                                            dictionaryDir};
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

// Letters of day d, game g: a fixed pattern of capitals, so tests know what is dealt.
inline std::string PatternLetters(int day, int game) {
    std::string letters;
    for (int i = 0; i < state::kLettersPerGame; ++i) {
        letters.push_back(static_cast<char>('A' + (day * 7 + game * 3 + i) % 26));
    }
    return letters;
}

// VEXLO.DAT with PatternLetters everywhere, except `special` for (day, game) when given.
inline std::string LetterFileText(int specialDay = 0, int specialGame = 0, const std::string& special = "") {
    std::string text;
    for (int day = 1; day <= state::kMaxDays; ++day) {
        for (int game = 1; game <= state::kSegmentsPerDay; ++game) {
            text += (day == specialDay && game == specialGame) ? special : PatternLetters(day, game);
        }
        text += "\r\n";
    }
    return text;
}

inline std::string Row(int row) { return std::string(doorkit::LocalScreen().RowText(row)); }
inline std::string At(int row, int col, int length) {
    return Row(row).substr(static_cast<size_t>(col - 1), static_cast<size_t>(length));
}
inline char Ch(int row, int col) { return static_cast<char>(doorkit::LocalScreen().at(row, col).ch); }
inline int Attr(int row, int col) { return doorkit::LocalScreen().at(row, col).attr; }

inline size_t Count(const std::string& haystack, const std::string& needle) {
    size_t count = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++count;
    return count;
}

// Runs `body`, which must end the call through DoorExit; false when it returned instead.
template <typename Body>
bool EndsTheCall(Body body) {
    try {
        body();
    } catch (const doorkit::DoorExitSignal&) {
        return true;
    }
    return false;
}

}  // namespace callsetup

namespace callsetup {

// One slot of VEXLO.ply as the tests write and read it (84 bytes, floats little-endian).
struct Slot {
    std::string name = "No One Yet";
    std::string playedDate;  // offset 25
    float best = 0;          // offset 35 (slot 1: last month's total)
    float total = 0;         // offset 39 (slot 1: last month's best game)
    std::string lastOnDate;  // offset 43
    std::string marks = std::string(31, '0');
};

inline std::string Field(const std::string& text, size_t width) {
    std::string out = text.substr(0, width);
    out.resize(width, ' ');
    return out;
}

inline std::string FloatBytes(float value) {
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

inline std::string SlotBytes(const Slot& s) {
    return Field(s.name, 25) + Field(s.playedDate, 10) + FloatBytes(s.best) + FloatBytes(s.total) +
           Field(s.lastOnDate, 10) + Field(s.marks, 31);
}

// Slot 1 (the champion) and the players, then empty slots up to 50.
inline std::string PlayerFileBytes(const std::vector<Slot>& slots, const std::string& today) {
    std::string bytes;
    for (const Slot& s : slots) bytes += SlotBytes(s);
    Slot empty;
    empty.playedDate = today;
    while (bytes.size() < 50 * 84) bytes += SlotBytes(empty);
    return bytes;
}

inline Slot ReadSlot(const std::string& bytes, int n) {
    Slot s;
    const std::string slot = bytes.substr(static_cast<size_t>(n - 1) * 84, 84);
    s.name = slot.substr(0, 25);
    s.playedDate = slot.substr(25, 10);
    std::memcpy(&s.best, slot.data() + 35, 4);
    std::memcpy(&s.total, slot.data() + 39, 4);
    s.lastOnDate = slot.substr(43, 10);
    s.marks = slot.substr(53, 31);
    return s;
}

// A DORINFO1.DEF for a remote ANSI caller on COM1.
inline std::string DorinfoText(const std::string& first, const std::string& last, const std::string& emulation,
                               const std::string& minutes) {
    const std::vector<std::string> lines = {"Test BBS",         "Pat",     "Sysop", "COM1",
                                            "38400 BAUD,N,8,1", "0",       first,   last,
                                            "Springfield",      emulation, "100",   minutes};
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

}  // namespace callsetup
