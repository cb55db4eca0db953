// game/startup.h — the game's main line from the drop file to the daily-turn gate: the kit's
// tables, DoorOpen, configuration, time gate, ANSI warning, date, monthly maintenance, player
// table, month letters, player lookup and the daily-turn gate.
#pragma once
#include <optional>

#include "formats/doorini.h"

namespace game {

// Everything after ReadDropFile: tables, DoorOpen, configuration, time gate, ANSI warning, date,
// maintenance, player table, letters, player lookup and daily-turn gate; then the call runs to
// its end. Ends through DoorExit (DoorExitSignal). `ini` is VEXLO.INI when the start has read it
// from this directory already; otherwise it is read here.
[[noreturn]] void RunGame(std::optional<formats::DoorIni> ini = std::nullopt);
// The refusal of a caller with too little time; ends the call.
[[noreturn]] void NotEnoughTime();

}  // namespace game
