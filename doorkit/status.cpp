// doorkit/status.cpp — the sysop's side of the local screen: the status rows below the caller's
// window, and the sysop's Alt keys while the kit waits: end the call, hang up, shell, give or
// take time, chat (the chat itself is doorkit/chat.cpp). Row 24: the banner. Row 25: the
// caller's name from column 2, the line speed or "Local Mode" from column 42 (setting 18), "Node
// N" from column 61 (or one blank after a longer speed text; left out when it would pass column
// 70), the clock field from column 72. Status writes go straight into the cells and never move
// the emulator's cursor. The console is shown the screen after a redraw or a message; the clock
// field, rewritten after every output, shows at the next write or wait (every wait presents the
// local screen first).
#include <cstdlib>

#include "doorkit/doorkit.h"
#include "doorkit/emulator.h"
#include "doorkit/kitinternal.h"
#include "doorkit/log.h"
#include "doorkit/platform/host.h"
#include "doorkit/platform/platform.h"
#include "doorkit/screen.h"

namespace doorkit {
namespace {

// BIOS scan codes of the sysop keys, as DoorPoll sees them (minus the scan code).
enum SysopKey : int {
    kAltR = -19,
    kAltH = -35,
    kAltJ = -36,
    kAltX = -45,
    kAltC = -46,
    kAltMinus = -130,
    kAltEquals = -131,
};
constexpr int32_t kTimeStepTicks = 60;
// The node label sits between the line speed and the clock field, from this column when the
// speed text leaves room, and never reaches the clock field or the "Exceeded" column.
constexpr int kNodeColumn = 61;
constexpr int kNodeLastColumn = 70;

uint8_t StatusAttr() { return static_cast<uint8_t>(kit.settings[kSetStatusAttr]); }

int KeyCode(const std::string& bytes) {
    if (bytes.size() == 2 && bytes[0] == '\0') return -static_cast<unsigned char>(bytes[1]);
    if (bytes.size() == 1) return static_cast<unsigned char>(bytes[0]);
    return 0;
}

void WriteNodeLabel(int speedColumn, size_t speedLength) {
    const std::string& node = callerInfo.nodeNumber;
    if (node.empty()) return;
    const std::string label = "Node " + node;
    const int column = std::max(kNodeColumn, speedColumn + static_cast<int>(speedLength) + 1);
    if (column + static_cast<int>(label.size()) - 1 > kNodeLastColumn) return;
    ScreenWriteRaw(kScreenRows, column, label, StatusAttr());
}

void MoveLocalCursor(int row, int col) {
    EmulatorMoveTo(row, col);
    LocalScreen().cursorRow = EmulatorRow();
    LocalScreen().cursorCol = EmulatorCol();
    ++LocalScreen().generation;
}

void RunDosShell() {
    kit.inShell = true;
    DoorLog("sysop shell started");
    DoorPrintLine("\r\n" + kit.texts[kTextShellNotice]);
    LocalScreen().Clear(7);
    EmulatorMoveTo(1, 1);
    LocalWrite("\r\n" + kit.texts[kTextShellBanner]);
    MoveLocalCursor(kit.settings[kSetShellCursorRow], 1);
    PresentLocalScreen();
    if (Console* console = ThePlatform().console.get()) {
        // The shell runs on the console's own terminal, so the hint goes there too, once the
        // console has given the terminal back.
        console->Suspend();
        console->Message("");
        std::string_view hint = kit.texts[kTextShellBanner];
        for (size_t end; (end = hint.find("\r\n")) != std::string_view::npos; hint.remove_prefix(end + 2))
            console->Message(hint.substr(0, end));
        console->Message(hint);
        const char* shell = std::getenv("SHELL");
        const std::string program = shell && *shell ? shell : "/bin/sh";
        // The call clock keeps running and the line stays open meanwhile.
        RunChildProgram({program}, true);
    }
    kit.settings[kSetAfterChatOrShell] = 1;
    DoorRedrawStatus();
    DoorCheckTime();
    MoveLocalCursor(1, 1);
    DoorPrintLine("\r\n" + kit.texts[kTextShellReturned] + "\r\n");
    DoorLog("sysop shell ended");
    kit.inShell = false;
}

void ChangeCallerTime(int32_t ticks) {
    if (kit.settings[kSetSysopMayChangeTime] != 1 || kit.settings[kSetClockCounts] == 0) return;
    DoorResetIdle();
    // Later start, more time left.
    kit.clockStart += ticks;
    DoorLog(ticks > 0 ? "sysop gave the caller 60 ticks" : "sysop took 60 ticks from the caller");
}

void HandleSysopKey(int code) {
    switch (code) {
        case kAltR:
        case kAltX:
            if (kit.settings[kSetSysopMayEnd] == 1) {
                SetEndReason("sysop");
                DoorExit();
            }
            break;
        case kAltH:
            SetEndReason("sysop hung up");
            DoorHangUp();
            DoorExit();
        case kAltJ: RunDosShell(); break;
        case kAltMinus: ChangeCallerTime(-kTimeStepTicks); break;
        case kAltEquals: ChangeCallerTime(kTimeStepTicks); break;
        case kAltC:
            DoorResetIdle();
            if (kit.settings[kSetChatRunning] == 0) DoorChat();
            break;
        default: break;  // any other Alt key just disappears
    }
}

}  // namespace

void PresentLocalScreen() {
    Console* console = ThePlatform().console.get();
    if (!console) return;
    const ScreenBuffer& screen = LocalScreen();
    if (kit.presentedOnce && screen.generation == kit.presentedGeneration) return;
    console->Present(screen);
    kit.presentedGeneration = screen.generation;
    kit.presentedOnce = true;
}

void DoorRedrawStatus() {
    if (kit.settings[kSetStatusShown] == 0) return;
    const uint8_t attr = StatusAttr();
    const std::string blanks(kScreenCols, ' ');
    for (int row = kit.lastWindowRow + 1; row <= kScreenRows; ++row) ScreenWriteRaw(row, 1, blanks, attr);
    ScreenWriteRaw(kScreenRows, 2, kit.texts[kTextUserName], attr);
    const std::string& speed = kit.LocalMode ? kit.texts[kTextLocalMode] : kit.texts[kTextConnectSpeed];
    ScreenWriteRaw(kScreenRows, kit.settings[kSetSpeedColumn], speed, attr);
    WriteNodeLabel(kit.settings[kSetSpeedColumn], speed.size());
    if (kit.lastWindowRow < 24) ScreenWriteRaw(24, 1, kit.texts[kTextBanner], attr);
    DoorCheckTime();
    PresentLocalScreen();
}

void DoorStatusMessage(std::string_view text) {
    const uint8_t attr = StatusAttr();
    ScreenWriteRaw(kScreenRows, 1, std::string(kScreenCols, ' '), attr);
    const int column = std::max(1, (kScreenCols - static_cast<int>(text.size())) / 2);
    ScreenWriteRaw(kScreenRows, column, text, attr);
    PresentLocalScreen();
}

void DoorPoll() {
    Platform& platform = ThePlatform();
    bool lost = kit.settings[kSetWatchCarrier] == 1 && platform.channel->CarrierLost();
    // SIGTERM, SIGHUP, SIGINT or SIGQUIT: the BBS or the system wants the call over; it ends
    // as a dropped line does, with the before-exit save.
    if (const int signalNumber = EndSignalReceived()) {
        SetEndReason("signal " + std::to_string(signalNumber));
        lost = true;
    }
    if (platform.console && !kit.inShell) {
        if (auto key = platform.console->PeekKey(); key && key->alt) {
            platform.console->DropKey();
            HandleSysopKey(KeyCode(key->bytes));
        }
    }
    if (lost) DoorCarrierLost();
}

}  // namespace doorkit
