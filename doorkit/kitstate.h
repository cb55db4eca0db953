// doorkit/kitstate.h — the door kit's program-wide state: the caller facts from the drop file and
// the kit's own tables. Plain structs, each with a reset for tests.
#pragma once
#include <array>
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

// Thrown by DoorExit once the kit has finished; main catches it and returns the status.
struct DoorExitSignal {
    int status = 0;
};

struct KitState {
    DoorTexts texts{};
    DoorSettings settings{};
    int16_t Emulation = 0;   // 0 ASCII, 1 ANSI, 2+ AVATAR
    bool LocalMode = true;
    int16_t CommMode = -1;   // -1 local, 0 UART, 1 FOSSIL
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

    // Sysop functions.
    bool inShell = false;
    bool exiting = false;
    std::function<void()> beforeExit;
};

extern CallerInfo callerInfo;
extern KitState kit;

// Back to the state before ReadDropFile and DoorOpen (tests).
void ResetDoorKit();

}  // namespace doorkit
