// doorkit/kitstate.h — the door kit's program-wide state: the caller facts from the drop file and
// the kit's own tables. Plain structs, each with a reset for tests.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "doorkit/callerkeys.h"

namespace doorkit {

struct CallerInfo {
    int dropFileKind = -1;  // 0 local, 1..8 the classic kinds, 9 DOOR32.SYS; -1 none yet
    std::string userName;
    std::string connectSpeed;
    std::string commPort;
    std::string emulation;
    std::string minutesLeft;
    std::string nodeNumber;  // from DOOR32.SYS, DOOR.SYS or the DORINFOn.DEF name, or empty
    // DOOR32.SYS comm type and handle; -1 when the drop file gives none.
    int commType = -1;
    int commHandle = -1;
    bool dropFileRead = false;
};

// Texts 1..37 and settings 1..20; index 0 is unused so the numbers read as they are documented.
using DoorTexts = std::array<std::string, 38>;
using DoorSettings = std::array<int16_t, 21>;

// The entries of DoorTexts by their numbers: kit.texts[kTextHangingUp] is text 14.
enum DoorText : std::size_t {
    kTextChatEntered = 1,         // form feed, two line ends, "Sysop Chat Mode Entered..."
    kTextChatEscHint = 2,         // the ESC hint, on the local screen only
    kTextChatGreeting = 3,        // "Hello <caller>, this is the Sysop."
    kTextSysopTypes = 4,          // sent when the sysop starts typing in a chat
    kTextCallerTypes = 5,         // sent when the caller starts typing in a chat
    kTextChatEnded = 6,           // "Sysop Chat Mode Ended."
    kTextInactivityWarning = 7,   // the warning 30 seconds before the inactivity hang-up
    kTextInactivityHangUp = 8,    // the inactivity hang-up
    kTextError = 9,               // "ERROR: "
    kTextStopOrPause = 10,        // "Press S to Stop or P to Pause"
    kTextPause = 11,              // "Press P to Pause"
    kTextPauseKey = 12,           // "P"
    kTextStopKey = 13,            // "S"
    kTextHangingUp = 14,          // " Hanging Up..." on the status line
    kTextCarrierLost = 15,        // "No Carrier, Communication Lost." on the status line
    kTextDataFileNotFound = 16,   // "Data file not found."
    kTextReturningToBbs = 17,     // "  Returning to BBS..." on the status line
    kTextExceeded = 18,           // "Exceeded  " on the status line
    kTextTimeLimitExceeded = 19,  // the time-limit farewell
    kTextMorePrompt = 20,         // "More Y/N ? "
    kTextYesKey = 21,             // "Y"
    kTextNoKey = 22,              // "N"
    kTextBackspaces = 23,         // twelve backspaces
    kTextBanner = 24,             // the 80-column banner above the status line
    kTextPaused = 25,             // " Paused   " in the clock field
    kTextShellNotice = 26,        // "The Sysop has shelled to DOS...", to the caller
    kTextShellBanner = 27,        // the shell's heading on the local screen
    kTextShellReturned = 28,      // "The Sysop has Returned from DOS, Thanks for Waiting!"
    kTextTimeWarning = 29,        // "**** Warning: Less than 2 minutes remaining this call."
    kTextUserName = 30,           // the caller's name, on the status line
    kTextNowhere = 31,            // "Nowhere"
    kTextConnectSpeed = 32,       // the line speed, on the status line of a remote call
    kTextCommPort = 33,           // the serial port number ("0": a local call)
    kTextEmulation = 34,          // the emulation ("0" or empty, "1", "2")
    kTextMinutesLeft = 35,        // the minutes the caller may stay
    kTextLocalMode = 36,          // "Local Mode", on the status line of a local call
    kTextMinutes = 37,            // " min. " after the minutes in the clock field
};

// The entries of DoorSettings by their numbers: kit.settings[kSetStatusAttr] is setting 8.
enum DoorSetting : std::size_t {
    kSetHangUpTicks = 1,          // ticks DTR is held low to hang up
    kSetUnused2 = 2,              // no effect
    kSetInactivitySeconds = 3,    // the inactivity limit
    kSetCarrierLostTicks = 4,     // ticks to wait after the carrier-loss message
    kSetUnused5 = 5,              // no effect
    kSetLastWindowRow = 6,        // last row of the caller's window; above 24: no status line
    kSetWatchCarrier = 7,         // 1: watch the carrier
    kSetStatusAttr = 8,           // attribute of the status line
    kSetClockCounts = 9,          // 1: the clock field shows the minutes left, else "Paused"
    kSetUnused10 = 10,            // no effect
    kSetShellCursorRow = 11,      // local cursor row during a shell
    kSetSysopMayEnd = 12,         // 1: Alt-R and Alt-X end the door
    kSetTimeWarningSeconds = 13,  // time-warning threshold; 0: none
    kSetSysopMayChangeTime = 14,  // 1: Alt-minus and Alt-= change the caller's time
    kSetAfterChatOrShell = 15,    // set to 1 after a chat or a shell; nothing reads it
    kSetChatRunning = 16,         // 1 while a chat runs
    kSetStatusShown = 17,         // 1: the status line is shown
    kSetSpeedColumn = 18,         // column of the line speed or "Local Mode"
    kSetLocalAvatar = 19,         // 1: the local screen reads AVATAR codes
    kSetGiveIdleTime = 20,        // 1: give idle time away while waiting
};

// Thrown by DoorExit once the kit has finished; main catches it and returns the status.
struct DoorExitSignal {
    int status = 0;
};

// The link a call's bytes take.
enum class CommLink { Local, Uart };

struct KitState {
    DoorTexts texts{};
    DoorSettings settings{};
    int16_t Emulation = 0;  // 0 ASCII, 1 ANSI, 2+ AVATAR
    bool LocalMode = true;
    CommLink CommMode = CommLink::Local;
    int portNumber = 0;
    int lastWindowRow = 23;
    bool localAvatar = true;
    int inactivityLimit = 600;  // seconds
    bool open = false;
    // The caller's terminal speaks UTF-8: CP437 texts are converted on their way to the line
    // (the local screen still gets the CP437 bytes).
    bool utf8Caller = false;
    // The caller's bytes as keys: escape sequences of cursor and function keys held together.
    CallerKeyDecoder callerKeys;

    // Call clock.
    int32_t clockStart = 0;
    int32_t timeLimit = 0;
    int32_t midnightCorrection = 0;
    bool timeWarningGiven = false;
    int32_t idleStart = 0;
    int32_t idleNow = 0;
    int32_t lastTickSeen = 0;  // the tick counter at the previous look, to see it pass midnight
    bool inTimeLimit = false;  // the call is ending on the clock: no second ending

    // Sysop functions.
    bool inShell = false;
    bool exiting = false;
    std::function<void()> beforeExit;
    std::function<void()> firstWaitTask;
    std::string endReason;  // why the call ended, for the log; empty: a normal end

    // The local screen's generation last handed to the console, so an unchanged one is not.
    uint64_t presentedGeneration = 0;
    bool presentedOnce = false;
};

extern CallerInfo callerInfo;
extern KitState kit;

// Back to the state before ReadDropFile and DoorOpen (tests).
void ResetDoorKit();

}  // namespace doorkit
