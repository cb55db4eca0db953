// game/leaguescreen.h — the league's ranking for callers and the BBS: "View The League
// Scores? ", its two screens (the top players across boards, then the boards' standings) and
// the two league bulletins, plain and @X. Drawn in the frame and colours of the top-twelve
// screen; shown only on a board that plays in a league.
#pragma once
#include <string>

#include "league/table.h"

namespace game {

// The plain and the @X bulletin of the league table for `month`.
std::string PlainLeagueBulletin(const league::LeagueTable& table, const league::Month& month,
                                const league::Settings& settings);
std::string ColourLeagueBulletin(const league::LeagueTable& table, const league::Month& month,
                                 const league::Settings& settings);
// Writes the bulletins [league] names; nothing without a league.
void WriteLeagueBulletins();
void ShowLeagueScores(const league::LeagueTable& table, const league::Month& month,
                      const league::Settings& settings);
void ShowLeagueBoards(const league::LeagueTable& table, const league::Month& month,
                      const league::Settings& settings);
// Asks "View The League Scores? " and shows both screens on "Y"; nothing without a league.
// `scoresShown`: the top-twelve screen is up, so the question goes below its box.
void OfferLeagueScores(bool scoresShown);

}  // namespace game
