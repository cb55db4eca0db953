// game/wordlist.cpp — STUB. Replaced by the word list and scoring.
#include "game/wordlist.h"

namespace game {
void BuildWordList(GameState&) {}
void SettleOverlaps(GameState&) {}
int SumWordPoints(const GameState&) { return 0; }
Step EndGame() { return Step::UpdateScores; }
}  // namespace game
