// game/startup.h — the game's main line from the drop file to the daily-turn gate.
#pragma once
#include <string>

#include "game/gamestate.h"

namespace game {

// Everything after ReadDropFile: tables, DoorOpen, configuration, time gate, ANSI warning, date,
// maintenance, player table, letters, player lookup and daily-turn gate; then the call runs to
// its end. Ends through DoorExit (DoorExitSignal).
[[noreturn]] void RunGame();
void RunMonthlyMaintenance();
// Fills monthLetters from VEXLO.DAT, running vexldat once when the file is missing or short.
void LoadMonthLetters();
const char* MonthName(int month);

}  // namespace game
