// doorkit/kitinternal.h — what the kit's link, input and status modules share among themselves
// (not for doors): the waits, the leading-integer rule of the drop-file texts, the reason a call
// ended, and the local keys as the input side sees them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/textnumber.h"

namespace doorkit {

// Blanks skipped, an optional "-", then decimal digits up to the first non-digit ("&H" brings
// hexadecimal digits); no digits give 0.

// Ticks from `from` to `to` on the tick counter, across its midnight wrap.
int32_t TicksBetween(int32_t from, int32_t to);

// Waits until the tick counter has changed `ticks` times; nothing else is watched (the kit's
// fixed pauses: DTR low, a status message held on screen).
void WaitTickChanges(int ticks);

// Waits at most `ticks` ticks in poll() on the caller's line, the console and the end-of-call
// signals, whichever stirs first. The local screen is presented first. Does not wait at all when
// a console key or an end-of-call signal is already pending, nor, with `callerBytesEnd`, when
// the caller's bytes are (a wait that ignores them, like a pause, sleeps on).
void WaitForActivity(int ticks, bool callerBytesEnd);

// The task SetFirstWaitTask left, run and dropped; nothing once it has run or the call is ending.
// Called by every wait once the caller's line has been flushed.
void RunFirstWaitTask();

// The longest an idle wait for input sleeps when nothing falls due sooner: the clock field and a
// carrier detect that poll() cannot see are looked at this often.
inline constexpr int kIdleWaitTicks = 18;

// Hands the local screen to the console when it changed since the last time.
void PresentLocalScreen();

// Why the call is ending ("dropped line", "time limit", ...); the first reason given wins and
// DoorExit logs it, "normal" when none was given.
void SetEndReason(std::string_view reason);
std::string TakeEndReason();

// The next local key that is not an Alt key, left waiting; Alt keys are sysop keys and only
// DoorPoll takes them.
std::optional<std::string> PeekOrdinaryLocalKey();
// Takes the key PeekOrdinaryLocalKey showed.
std::optional<std::string> TakeOrdinaryLocalKey();

// The caller's next key (one byte, or the ignored key of an escape sequence), or empty when
// none is ready: the line's bytes go through the caller's key decoder first.
std::string TakeCallerKey();

// Where a drop file of `kind` carries the caller's password, so the log never shows it: the
// line of a text kind (from 1; 0 when it has none), and for the binary PCBOARD.SYS the bytes.
int DropFilePasswordLine(int kind);
struct ByteRange {
    size_t start = 0;
    size_t length = 0;
};
std::optional<ByteRange> DropFilePasswordBytes(int kind);
inline constexpr size_t kPcBoardRecordSize = 127;  // PCBOARD.SYS: one binary record

}  // namespace doorkit
