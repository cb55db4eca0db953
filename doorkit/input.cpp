// doorkit/input.cpp — the caller's and the sysop's keys, the call clock and the inactivity timer.
// Local keys win over the caller's bytes. Alt keys from the console are sysop keys and are left
// for DoorPoll; bytes from the caller are always ordinary keys, whatever they look like, and
// reach the prompts through the caller's key decoder, so a cursor key is one ignored key.
// Time is in ticks of 1/18.2 s (1092 a minute); "\" in the comments is truncating division.
#include <algorithm>
#include <cmath>

#include "doorkit/doorkit.h"
#include "common/falsewarnings.h"
#include "common/textnumber.h"
#include "doorkit/emulator.h"
#include "doorkit/kitinternal.h"
#include "doorkit/log.h"
#include "doorkit/platform/platform.h"
#include "doorkit/screen.h"

namespace doorkit {
namespace {

constexpr int32_t kTicksPerMinute = 1092;
// The BIOS day is 1573040 ticks, but the correction has always added 1573032; kept so a call
// across midnight counts exactly as it always has.
constexpr int32_t kMidnightCorrection = 1573032;
constexpr int kInactivityHangUpTicks = 54;
constexpr int kClockFieldColumn = 72;
constexpr int kExceededColumn = 70;
// An idle wait looks at the clock at least once a minute, whatever falls due later.
constexpr int32_t kLongestIdleWaitTicks = kTicksPerMinute;

TickClock& Clock() { return *ThePlatform().clock; }

// The minutes the BBS allowed (text 35), as the 16-bit number they always were, so the tick
// arithmetic cannot overflow whatever a drop file says.
int MinutesAllowed() { return MinutesFromText(kit.texts[kTextMinutesLeft]); }

uint8_t StatusAttr() { return static_cast<uint8_t>(kit.settings[kSetStatusAttr]); }

// now + midnight correction − clock start, noticing midnight on the way. Midnight is the tick
// counter reading lower than before; a negative elapsed time alone is not midnight, since the
// sysop's Alt-= can legitimately move the clock start past now.
int32_t ElapsedTicks() {
    const int32_t now = Clock().Now();
    if (now < kit.lastTickSeen) kit.midnightCorrection += kMidnightCorrection;
    kit.lastTickSeen = now;
    return now + kit.midnightCorrection - kit.clockStart;
}

// Writes only cells that differ, so an idle wait does not redraw the console every tick.
void WriteStatusCells(int row, int col, const std::string& text) {
    const ScreenBuffer& screen = LocalScreen();
    bool same = true;
    for (size_t i = 0; i < text.size() && same; ++i) {
        const int c = col + static_cast<int>(i);
        if (c > kScreenCols) break;
        same = screen.at(row, c) == Cell{static_cast<uint8_t>(text[i]), StatusAttr()};
    }
    if (!same) ScreenWriteRaw(row, col, text, StatusAttr());
}

void WriteClockField(long secondsLeft) {
    VEXLO_FALSE_RESTRICT_BEGIN
    const std::string field = kit.settings[kSetClockCounts] == 1
                                  ? " " + NumText(secondsLeft / 60 + 1) + kit.texts[kTextMinutes]
                                  : kit.texts[kTextPaused];
    VEXLO_FALSE_RESTRICT_END
    WriteStatusCells(kScreenRows, kClockFieldColumn, field);
}

[[noreturn]] void TimeLimitExceeded() {
    kit.inTimeLimit = true;
    SetEndReason("time limit");
    ScreenWriteRaw(kit.lastWindowRow + 1, kExceededColumn, kit.texts[kTextExceeded], StatusAttr());
    DoorBeep();
    DoorPrintNoCheck(kit.texts[kTextTimeLimitExceeded]);
    DoorHangUp();
    DoorExit();
}

// Ticks until the minutes shown in the clock field next change, found from the same rounding
// DoorCheckTime uses: the field shows (seconds left) \ 60 + 1, seconds left = round((limit −
// elapsed) × 10 / 182). 0 when the field does not count (paused, or the time already gone).
int32_t TicksUntilClockFieldChanges(int32_t elapsed) {
    if (kit.settings[kSetClockCounts] != 1) return 0;
    const int64_t left = kit.timeLimit - elapsed;
    const long seconds = common::NearestWhole(static_cast<double>(left) * 10.0 / 182.0);
    if (seconds < 0) return 0;
    // The first tick at which the seconds round to the last one of the next lower minute.
    const int64_t target = seconds / 60 * 60 - 1;
    const int64_t excess = left * 10 - (2 * target + 1) * 91;  // in tenths of a tick
    return static_cast<int32_t>(std::max<int64_t>(1, excess / 10 + 1));
}

// How long an idle wait for input may sleep: until the next inactivity threshold or the time
// limit falls due, and, when a sysop watches the console, until the minutes in its clock field
// change; at most kLongestIdleWaitTicks. Keys, a hang-up and signals wake it at once; everything
// else it watches changes only at these times, so an idle call costs next to nothing.
int IdleWaitTicks(bool warned) {
    const int32_t now = Clock().Now();
    int32_t wait = kLongestIdleWaitTicks;
    // "More than n seconds idle" begins at the tick (idle start + n + 1) × 18.
    const auto untilIdle = [&](int32_t seconds) { return (kit.idleStart + seconds + 1) * 18 - now; };
    if (!warned) wait = std::min(wait, std::max<int32_t>(1, untilIdle(kit.inactivityLimit - 30)));
    wait = std::min(wait, std::max<int32_t>(1, untilIdle(kit.inactivityLimit)));
    // The limit is exceeded once the seconds left round to −2: 28 ticks past it.
    const int32_t elapsed = now + kit.midnightCorrection - kit.clockStart;
    wait = std::min(wait, std::max<int32_t>(1, kit.timeLimit + 28 - elapsed));
    if (ThePlatform().console && kit.settings[kSetStatusShown] != 0) {
        if (const int32_t field = TicksUntilClockFieldChanges(elapsed); field > 0) wait = std::min(wait, field);
    }
    // A lone ESC becomes the ESC key when its time-out passes, not at the next wake-up.
    if (const auto due = kit.callerKeys.TicksUntilDue(now)) wait = std::min(wait, std::max<int32_t>(1, *due));
    return static_cast<int>(wait);
}

std::string FoldToUpper(std::string key) {
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return key;
}

// Feeds the caller's waiting bytes to the key decoder until it has a key, then settles a
// sequence that has waited out its time-out.
void PumpCallerKeys() {
    CallerChannel& channel = *ThePlatform().channel;
    CallerKeyDecoder& decoder = kit.callerKeys;
    const int32_t now = Clock().Now();
    while (!decoder.KeyReady() && channel.CharsWaiting()) decoder.Feed(static_cast<uint8_t>(channel.ReadChar()), now);
    decoder.Expire(now);
}

}  // namespace

int MinutesFromText(std::string_view minutesLeft) {
    return std::clamp(common::LeadingInteger(minutesLeft), -32768, 32767);
}

std::string TakeCallerKey() {
    PumpCallerKeys();
    return kit.callerKeys.TakeKey();
}

std::optional<std::string> PeekOrdinaryLocalKey() {
    Console* console = ThePlatform().console.get();
    if (!console) return std::nullopt;
    auto key = console->PeekKey();
    if (!key || key->alt) return std::nullopt;
    return key->bytes;
}

std::optional<std::string> TakeOrdinaryLocalKey() {
    auto key = PeekOrdinaryLocalKey();
    if (key) ThePlatform().console->DropKey();
    return key;
}

void DoorStartClock() {
    // Measured the way ElapsedTicks measures, so a restart after midnight (the end of a chat)
    // starts from zero too.
    kit.lastTickSeen = Clock().Now();
    kit.clockStart = kit.lastTickSeen + kit.midnightCorrection;
    kit.timeLimit = MinutesAllowed() * kTicksPerMinute - 18;
    kit.inTimeLimit = false;
}

int DoorMinutesLeft() {
    DoorCheckTime();
    return MinutesAllowed() - ElapsedTicks() / kTicksPerMinute;
}

void DoorCheckTime(TimeCheck check) {
    if (check == TimeCheck::RedrawStatus) {
        DoorRedrawStatus();  // which ends with the plain check
        return;
    }
    if (!kit.open) return;
    const int32_t elapsed = ElapsedTicks();
    const long secondsLeft = common::NearestWhole((kit.timeLimit - elapsed) * 10.0 / 182.0);
    if (kit.settings[kSetStatusShown] != 0) WriteClockField(secondsLeft);
    // Once the call is ending (or ending because of the clock), the save and the farewell run
    // without being cut short again.
    if (kit.exiting || kit.inTimeLimit) return;
    if (secondsLeft < -1) TimeLimitExceeded();
    const int warnAt = kit.settings[kSetTimeWarningSeconds];
    if (warnAt > 0 && warnAt > secondsLeft && !kit.timeWarningGiven) {
        kit.timeWarningGiven = true;
        DoorBeep();
        DoorPrintNoCheck("\r\n" + kit.texts[kTextTimeWarning] + "\r\n");
    }
}

void DoorResetIdle() { kit.idleStart = kit.idleNow = Clock().Now() / 18; }

std::string DoorPollKey() {
    DoorCheckTime();
    if (auto key = TakeOrdinaryLocalKey(); key && !key->empty()) return *key;
    return TakeCallerKey();
}

int DoorInputReady() {
    DoorPoll();
    if (PeekOrdinaryLocalKey()) return 1;
    // The caller's bytes stay on the line until a key is taken. A byte that only continues an
    // escape sequence makes this report a key that is not there yet; the read then finds none
    // and the wait goes on, with the line empty.
    kit.callerKeys.Expire(Clock().Now());
    return kit.callerKeys.KeyReady() || ThePlatform().channel->CharsWaiting() ? 2 : 0;
}

void DoorWaitInput() {
    // What answers the last key (its echo, the next prompt) leaves before anything else is done.
    ThePlatform().channel->Flush();
    RunFirstWaitTask();
    kit.idleStart = Clock().Now() / 18;
    bool warned = false;
    for (;;) {
        if (DoorInputReady()) return;
        // Always a blocking wait, whatever setting 20 says: on Linux skipping it would spin.
        WaitForActivity(IdleWaitTicks(warned), true);
        DoorPoll();
        kit.idleNow = Clock().Now() / 18;
        DoorCheckTime();
        if (kit.idleNow - kit.idleStart < 0) kit.idleNow += kMidnightCorrection / 18;
        const int32_t idle = kit.idleNow - kit.idleStart;
        if (idle > kit.inactivityLimit - 30 && !warned) {
            DoorBeep();
            DoorPrintLine(kit.texts[kTextInactivityWarning]);
            warned = true;
        }
        if (idle <= kit.inactivityLimit) continue;
        SetEndReason("inactivity");
        DoorPrintLine(kit.texts[kTextInactivityHangUp]);
        WaitTickChanges(kInactivityHangUpTicks);
        DoorHangUp();
        DoorExit();
    }
}

std::string DoorGetKey() {
    DoorCheckTime();
    for (;;) {
        DoorWaitInput();
        std::string key = DoorPollKey();
        if (!key.empty()) return key;
    }
}

std::string DoorReadLine(std::string_view prompt, int fg, int bg, int maxLen) {
    const int savedFg = CurrentAttr() % 16;
    const int savedBg = CurrentAttr() / 16;
    DoorPrint(prompt);
    std::string result;
    const bool upper = maxLen < 0;
    const int length = upper ? -maxLen : maxLen;
    DoorSetColor(fg, bg);
    // The field is drawn, then the cursor goes back to its start; the sequence is ANSI
    // whatever the emulation, as it always was.
    DoorPrint(std::string(static_cast<size_t>(length), ' ') + "\x1b[" + NumText(length) + "D");
    for (;;) {
        DoorWaitInput();
        std::string key = DoorGetKey();
        if (upper) key = FoldToUpper(key);
        const char first = key[0];
        if (first == '\0') continue;  // an extended key
        if (first == '\r') break;
        if (first == 27) {
            DoorBackspaces(static_cast<int>(result.size()));
            result.clear();
        } else if (first == 8 || first == 127) {  // most terminals send DEL for Backspace
            if (!result.empty()) {
                result.pop_back();
                DoorBackspaces(1);
            }
        } else if (static_cast<int>(result.size()) < length) {
            DoorPrint(std::string(1, first));
            result.push_back(first);
        }
    }
    DoorSetColor(savedFg, savedBg);
    DoorNewLines(1);
    return result;
}

void DoorCarrierLost() {
    SetEndReason("dropped line");
    DoorStatusMessage(kit.texts[kTextCarrierLost]);
    WaitTickChanges(kit.settings[kSetCarrierLostTicks]);
    DoorExit();
}

void DoorPause(int seconds) {
    if (seconds <= 0) return;
    const int ticks = static_cast<int>(common::NearestWhole(seconds * 18.2));
    const int32_t start = Clock().Now();
    for (;;) {
        // A local key ends the pause and stays for the next read; the caller's do not.
        if (PeekOrdinaryLocalKey()) return;
        DoorPoll();
        DoorCheckTime();
        if (PeekOrdinaryLocalKey()) return;
        const int32_t passed = TicksBetween(start, Clock().Now());
        if (passed >= ticks) return;
        WaitForActivity(std::min(ticks - passed, kIdleWaitTicks), false);
    }
}

void DoorLocalBell() {
    if (Console* console = ThePlatform().console.get()) console->Bell();
}

}  // namespace doorkit
