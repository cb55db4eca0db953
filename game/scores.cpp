// game/scores.cpp — STUB. Replaced by the score update.
#include "game/scores.h"

namespace game {
Step UpdateScores() { return Step::OfferTopScores; }
}  // namespace game
namespace game {
void SaveEarnedScores() {}
}  // namespace game
