// game/wordlist.h — the 74 candidate words of a full grid and the game's score.
#pragma once
#include "game/gamestate.h"

namespace game {

void BuildWordList(GameState& game);
void SettleOverlaps(GameState& game);
int SumWordPoints(const GameState& game);
// Completeness test, word list, dictionary check, totals, "Play another Game?".
Step EndGame();

}  // namespace game
