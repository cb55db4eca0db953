// game/leaguescreen.h — the league's ranking for callers: "View The League Scores? " and its two
// screens (the top players across boards, then the boards' standings), drawn in the frame and
// colours of the top-twelve screen; shown only on a board that plays in a league.
#pragma once
#include "league/table.h"

namespace game {

void ShowLeagueScores(const league::LeagueTable& table, const league::Month& month, const league::Settings& settings);
void ShowLeagueBoards(const league::LeagueTable& table, const league::Month& month, const league::Settings& settings);
// Asks "View The League Scores? " and shows both screens on "Y"; nothing without a league.
// `scoresShown`: the top-twelve screen is up, so the question goes below its box.
void OfferLeagueScores(bool scoresShown);

}  // namespace game
