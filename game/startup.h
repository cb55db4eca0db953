// game/startup.h — the game's main line from the drop file to the daily-turn gate: the kit's
// tables, DoorOpen, configuration, time gate, ANSI warning, date, monthly maintenance, player
// table, month letters, player lookup and the daily-turn gate.
#pragma once
#include <optional>
#include <string>

#include "formats/doorini.h"

#include "doorkit/kitstate.h"
#include "state/gamestate.h"
#include "store/maintenance.h"

namespace game {

// Everything after ReadDropFile: tables, DoorOpen, configuration, time gate, ANSI warning, date,
// maintenance, player table, letters, player lookup and daily-turn gate; then the call runs to
// its end. Ends through DoorExit (DoorExitSignal). `ini` is VEXLO.INI when the start has read it
// from this directory already; otherwise it is read here.
[[noreturn]] void RunGame(std::optional<DoorIni> ini = std::nullopt);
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

// True when row 1 of the loaded table was written by this month's maintenance.
bool MaintenanceDone();
// The caller's row (found or new) and the daily-turn gate: Step::MainMenu when a turn is open
// (today's, or an accepted makeup day), Step::OfferTopScores when the caller leaves.
Step PlayerLookupAndGate();
// The refusal of a caller with too little time; ends the call.
[[noreturn]] void NotEnoughTime();

}  // namespace game
