// game/deal.h — dealing the 38 letters of a game and placing them.
#pragma once
#include "state/gamestate.h"

namespace game {

// Begins the next game of the day and plays it to the moment EndGame takes over.
state::Step StartGame();

}  // namespace game
