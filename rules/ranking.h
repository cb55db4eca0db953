// rules/ranking.h — the order of the month's table and the figures shown beside each player.
// No I/O.
#pragma once
#include "formats/playerfile.h"

namespace rules {

// Stable ranking of rows 2..50 by month total, best first; row 1 never moves.
void SortPlayerTable(formats::PlayerTable& table);
// Points per day played, the fraction dropped; the points themselves when no day is marked.
long AverageScore(long points, int days);

}  // namespace rules
