// doorkit/link.cpp — opening the kit and the line to the caller, hanging up, and leaving the
// door. On Linux there is never a FOSSIL driver, so a remote call always takes the UART path
// (CommMode 0) over whatever channel the platform put in place: a socket, stdio or a device.
#include <algorithm>
#include <cctype>

#include "doorkit/doorkit.h"
#include "doorkit/emulator.h"
#include "doorkit/kitinternal.h"
#include "doorkit/log.h"
#include "doorkit/platform/platform.h"
#include "doorkit/screen.h"

namespace doorkit {
namespace {

// The FOSSIL driver's answer to its detection call when it is present; nothing on Linux answers.
constexpr int kFossilSignature = 0x1954;
int DetectFossil() { return 0; }

}  // namespace

void SetEndReason(std::string_view reason) {
    if (kit.endReason.empty()) kit.endReason = reason;
}

std::string TakeEndReason() {
    std::string reason = kit.endReason.empty() ? "normal" : kit.endReason;
    kit.endReason.clear();
    return reason;
}

void DoorOpen(const DoorTexts& texts, const DoorSettings& settings, LinkSelector selector) {
    LocalScreen().Clear(7);
    kit.texts = texts;
    kit.settings = settings;
    kit.lastWindowRow = kit.settings[kSetLastWindowRow];
    if (kit.lastWindowRow > 24) {
        kit.lastWindowRow = 25;
        kit.settings[kSetStatusShown] = 0;
    }
    DetectMultitasker();
    EmulatorReset(1, 1, kScreenCols, kit.lastWindowRow);
    kit.inactivityLimit = kit.settings[kSetInactivitySeconds];
    kit.portNumber = common::LeadingInteger(kit.texts[kTextCommPort]);
    kit.Emulation = static_cast<int16_t>(common::LeadingInteger(kit.texts[kTextEmulation]));
    kit.localAvatar = kit.settings[kSetLocalAvatar] != 0;
    EmulatorSetAvatar(kit.localAvatar);
    kit.LocalMode = kit.portNumber == 0;
    if (kit.LocalMode) selector = LinkSelector::NoPort;
    if (selector == LinkSelector::Detect) {
        LocalScreen().Clear(7);
        if (DetectFossil() != kFossilSignature) selector = LinkSelector::Uart;
    }
    CallerChannel& channel = *ThePlatform().channel;
    channel.SetCarrierMode(CarrierMode::Watched);
    if (selector == LinkSelector::Uart) {
        kit.CommMode = CommLink::Uart;
    } else {
        // No port: whatever line the platform holds stays shut for this call.
        kit.CommMode = CommLink::Local;
        if (!kit.LocalMode) channel.Close();
    }
    kit.endReason.clear();
    kit.exiting = false;
    kit.timeWarningGiven = false;
    kit.midnightCorrection = 0;
    kit.open = true;
    DoorStartClock();
    DoorRedrawStatus();
    DoorPoll();
    DoorClearScreen();
}

void DoorFlushInput() {
    ThePlatform().channel->FlushInput();
    kit.callerKeys.Reset();
    if (Console* console = ThePlatform().console.get()) {
        while (console->PeekKey()) console->DropKey();
    }
}

void DoorHangUp() {
    DoorStatusMessage(kit.texts[kTextHangingUp]);
    DoorLog("hanging up");
    if (kit.LocalMode) return;
    CallerChannel& channel = *ThePlatform().channel;
    channel.SetDtr(false);
    WaitTickChanges(kit.settings[kSetHangUpTicks]);
    channel.SetDtr(true);
}

void SetBeforeExit(std::function<void()> callback) { kit.beforeExit = std::move(callback); }

void SetFirstWaitTask(std::function<void()> task) { kit.firstWaitTask = std::move(task); }

void RunFirstWaitTask() {
    if (!kit.firstWaitTask || kit.exiting) return;
    const std::function<void()> task = std::move(kit.firstWaitTask);
    kit.firstWaitTask = nullptr;
    task();
}

void DoorExit() {
    // A DoorExit from inside the before-exit callback (the save met a dropped line, say) only
    // unwinds the callback; the outer DoorExit finishes the work.
    if (kit.exiting) throw DoorExitSignal{0};
    kit.exiting = true;
    if (kit.beforeExit) {
        try {
            kit.beforeExit();
        } catch (const DoorExitSignal&) {
        } catch (const std::exception& error) {
            DoorLog(std::string("before-exit save failed: ") + error.what());
        }
    }
    if (kit.open) {
        if (kit.Emulation != 0) DoorPrintNoCheck("\x1b[0m");
        if (kit.LocalMode) {
            EmulatorMoveTo(1, 1);
            LocalScreen().Clear(7);
        } else {
            DoorStatusMessage(kit.texts[kTextReturningToBbs]);
        }
        if (kit.CommMode != CommLink::Local) ThePlatform().channel->Close();
        PresentLocalScreen();
        kit.open = false;
    }
    DoorLog("call ended: " + TakeEndReason());
    throw DoorExitSignal{0};
}

}  // namespace doorkit
