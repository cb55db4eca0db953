// rules/gamerecord.h — a finished game into the caller's month: the best game, the month's
// total and the day marked played. No I/O.
#pragma once
#include "state/gamestate.h"

namespace rules {

// The game's points go into the caller's figures and the day is marked played. Nothing here
// writes to the screen, so a line dropped on the way cannot leave this half done.
void RecordGame(state::World& world);

}  // namespace rules
