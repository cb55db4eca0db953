// game/startup.cpp — STUB: opens the door and says hello. Replaced by the game's main line.
#include "game/startup.h"

#include "doorkit/doorkit.h"

namespace game {

void RunGame() {
    doorkit::DoorTexts texts{};
    doorkit::DoorSettings settings{};
    texts[30] = doorkit::callerInfo.userName;
    texts[32] = doorkit::callerInfo.connectSpeed;
    texts[33] = doorkit::callerInfo.commPort;
    texts[34] = doorkit::callerInfo.emulation;
    texts[35] = doorkit::callerInfo.minutesLeft;
    settings[3] = 600;
    settings[6] = 23;
    settings[7] = 1;
    settings[20] = 1;
    doorkit::DoorOpen(texts, settings, 0);
    doorkit::DoorPrintLine("VEXLO: press any key.");
    doorkit::DoorGetKey();
    doorkit::DoorExit();
}
void RunMonthlyMaintenance() {}
void LoadMonthLetters() {}
const char* MonthName(int) { return ""; }

}  // namespace game
