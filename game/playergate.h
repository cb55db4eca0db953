// game/playergate.h — the caller's row in the month's table and the daily-turn gate: whether
// this call plays today's turn, a missed day, or nothing.
#pragma once
#include "state/gamestate.h"

namespace game {

// The caller's row (found or new) and the daily-turn gate: Step::MainMenu when a turn is open
// (today's, or an accepted makeup day), Step::OfferTopScores when the caller leaves.
state::Step PlayerLookupAndGate();

}  // namespace game
