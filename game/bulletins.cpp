// game/bulletins.cpp — STUB. Replaced by the bulletins and the score screen.
#include "game/bulletins.h"

namespace game {
int CountPlayedDays(const std::string&) { return 0; }
std::string PlainBulletin(const PlayerTable&, const std::string&, long) { return {}; }
std::string ColourBulletin(const PlayerTable&, const std::string&, long) { return {}; }
void WriteBulletins() {}
void ShowTopScores(const std::string&, long) {}
Step OfferTopScores() { return Step::Farewell; }
}  // namespace game
