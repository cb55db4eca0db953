// game/scores.h — storing the caller's figures, ranking and saving the table.
#pragma once
#include "game/gamestate.h"

namespace game {

Step UpdateScores();

}  // namespace game
