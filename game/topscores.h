// game/topscores.h — the top-twelve score screen and its question at the end of a call.
#pragma once
#include <string>

#include "state/gamestate.h"

namespace game {

void ShowTopScores(const std::string& championName, long championPoints);
// "View The Top 12 Scores? ", then the league's question; the farewell follows.
state::Step OfferTopScores();

}  // namespace game
