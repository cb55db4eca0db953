// doorkit/link.cpp — STUB: open and exit only. Replaced by the real serial link.
#include "doorkit/doorkit.h"
#include "doorkit/emulator.h"
#include "doorkit/platform/platform.h"

namespace doorkit {

void DoorOpen(const DoorTexts& texts, const DoorSettings& settings, int) {
    kit.texts = texts;
    kit.settings = settings;
    kit.lastWindowRow = settings[6] > 24 ? 25 : settings[6];
    kit.Emulation = static_cast<int16_t>(std::atoi(texts[34].c_str()));
    kit.portNumber = std::atoi(texts[33].c_str());
    kit.LocalMode = kit.portNumber == 0;
    kit.CommMode = kit.LocalMode ? -1 : 0;
    kit.open = true;
    EmulatorReset(1, 1, 80, kit.lastWindowRow);
    DoorStartClock();
}
void DoorFlushInput() { if (ThePlatform().channel) ThePlatform().channel->FlushInput(); }
void DoorHangUp() {}
void SetBeforeExit(std::function<void()> callback) { kit.beforeExit = std::move(callback); }
void DoorExit() {
    if (!kit.exiting) {
        kit.exiting = true;
        if (kit.beforeExit) kit.beforeExit();
    }
    throw DoorExitSignal{0};
}

}  // namespace doorkit
