// game/startup.h — the game's main line from the drop file to the daily-turn gate: the kit's
// tables, DoorOpen, configuration, time gate, ANSI warning, date, monthly maintenance, player
// table, month letters, player lookup and the daily-turn gate.
#pragma once
#include <string>

#include "doorkit/kitstate.h"
#include "state/gamestate.h"
#include "store/maintenance.h"

namespace game {

// Everything after ReadDropFile: tables, DoorOpen, configuration, time gate, ANSI warning, date,
// maintenance, player table, letters, player lookup and daily-turn gate; then the call runs to
// its end. Ends through DoorExit (DoorExitSignal).
[[noreturn]] void RunGame();
// Starts the new month when it is due: under the door directory's lock (so two nodes do it
// once), creates the player file when there is none, deletes VEXLMAKE.DAT, runs vexldat and
// writes the new month's player file with last month's leader as champion. Leaves the new
// month's table loaded.
void RunMonthlyMaintenance();
// Fills monthLetters from VEXLO.DAT, running vexldat once when the file is missing or short.
void LoadMonthLetters();

// The kit's tables as this game fills them.
doorkit::DoorTexts MakeDoorTexts(const doorkit::CallerInfo& caller, int multitasker);
doorkit::DoorSettings MakeDoorSettings();
// Text 24: the 80-column status banner with the emulation and multitasker labels.
std::string MakeBanner(const std::string& emulation, int multitasker);

// The caller's row (found or new) and the daily-turn gate: Step::MainMenu when a turn is open
// (today's, or an accepted makeup day), Step::OfferTopScores when the caller leaves.
state::Step PlayerLookupAndGate();
// The refusal of a caller with too little time; ends the call.
[[noreturn]] void NotEnoughTime();

}  // namespace game
