// game/scores.h — storing the caller's figures, ranking and saving the table.
#pragma once
#include "state/gamestate.h"

namespace game {

state::Step UpdateScores();
// The kit's before-exit callback: when the call ends early (dropped line, time limit, idle
// caller, sysop), a game in progress is abandoned as the quit key would abandon it, and the
// finished games and day marks not yet saved are saved.
void SaveEarnedScores();

}  // namespace game
