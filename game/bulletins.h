// game/bulletins.h — the two bulletin files and the top-twelve score screen.
#pragma once
#include <string>

#include "game/gamestate.h"

namespace game {

// Lines 10 and 11 say NONE (or none) for a bulletin that is not written.
bool IsNoBulletin(const std::string& path);
int CountPlayedDays(const std::string& marks);
// Points per day played, the fraction dropped; the points themselves when no day is marked.
long AverageScore(long points, int days);
std::string PlainBulletin(const PlayerTable& table, const std::string& championName,
                          long championPoints);
std::string ColourBulletin(const PlayerTable& table, const std::string& championName,
                           long championPoints);
// Writes the bulletins of the configured paths from `table`; its row 1 is last month's champion.
// Called by PublishStandings, under the door's lock, right after the table was saved.
void WriteBulletins(const PlayerTable& table);
void ShowTopScores(const std::string& championName, long championPoints);
Step OfferTopScores();

}  // namespace game
