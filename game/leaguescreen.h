// game/leaguescreen.h — the league's ranking for callers and the BBS: "View The League
// Scores? ", its two screens (the top players across boards, then the boards' standings), the
// two league bulletins, plain and @X, and the league's block of the web files. The screens are
// drawn in the frame and colours of the top-twelve screen; all of it is shown only on a board
// that plays in a league.
#pragma once
#include <optional>
#include <string>

#include "game/web.h"
#include "league/table.h"

namespace game {

// The plain and the @X bulletin of the league table for `month`.
std::string PlainLeagueBulletin(const league::LeagueTable& table, const league::Month& month,
                                const league::Settings& settings);
std::string ColourLeagueBulletin(const league::LeagueTable& table, const league::Month& month,
                                 const league::Settings& settings);
// VEXLEAGUE.DAT; nullopt after a sysop note when it is damaged.
std::optional<league::LeagueTable> LeagueTableOrNote();
// Whether [league] names a bulletin to write; false without a league.
bool LeagueBulletinsWanted();
// Writes the bulletins [league] names, from `table` or from VEXLEAGUE.DAT; nothing without a league.
void WriteLeagueBulletins(const league::LeagueTable& table);
void WriteLeagueBulletins();
// The league's block of the web files for `month`: every player of this board and the current
// members in the league screen's order, and the boards as their screen ranks them, each with the
// day it was last heard of.
WebLeague WebLeagueOf(const league::LeagueTable& table, const league::Month& month,
                      const league::Settings& settings);
void ShowLeagueScores(const league::LeagueTable& table, const league::Month& month,
                      const league::Settings& settings);
void ShowLeagueBoards(const league::LeagueTable& table, const league::Month& month,
                      const league::Settings& settings);
// Asks "View The League Scores? " and shows both screens on "Y"; nothing without a league.
// `scoresShown`: the top-twelve screen is up, so the question goes below its box.
void OfferLeagueScores(bool scoresShown);

}  // namespace game
