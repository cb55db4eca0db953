// publish/leaguestandings.h — the league's ranking for callers and the BBS: "View The League
// Scores? ", its two screens (the top players across boards, then the boards' standings), the
// two league bulletins, plain and @X, and the league's block of the web files. The screens are
// drawn in the frame and colours of the top-twelve screen; all of it is shown only on a board
// that plays in a league.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "publish/web.h"
#include "league/settings.h"
#include "league/table.h"

namespace publish {

// The rows a league page lists.
inline constexpr int kListed = 12;

// One table line: name, second column, points, count, average.
struct Line {
    std::string name;    // 25
    std::string second;  // 10
    long points = 0;
    long count = 0;
    long average = 0;
};

struct Page {
    std::string title;   // the band of row 2
    std::string banner;  // row 4
    std::string headings[5];
    std::string plainHeadings[5];
    std::vector<Line> lines;  // kListed
};

// The two pages of the league's standings: its top players across boards, then its boards.
Page PlayersPage(const league::LeagueTable& table, const league::Month& month, const league::Settings& s);
Page BoardsPage(const league::LeagueTable& table, const league::Month& month, const league::Settings& s);

// Whether last month's standings are final: every board's closing packet has come, or the
// month's deadline (its end where it ends last and the grace period) has passed. No text while this board has not closed the month, or when the league
// table holds nothing of it.
struct LastMonthFinal {
    league::Month month;
    std::uint64_t finalAt = 0;                // 0: not closed here yet
    bool final = false;                       // every closing packet came, or the deadline passed
    std::vector<league::FtnAddress> missing;  // the boards whose closing packet has not come
    std::string text;  // "Standings of May 2026: final at 06-03-2026 12:00; closing scores still missing: ..."
};
LastMonthFinal LastMonthOf(const league::LeagueTable& table, const league::Month& month,
                           const league::Settings& settings, std::uint64_t now);

// The plain and the @X bulletin of the league table for `month`.
std::string PlainLeagueBulletin(const league::LeagueTable& table, const league::Month& month,
                                const league::Settings& settings);
std::string ColourLeagueBulletin(const league::LeagueTable& table, const league::Month& month,
                                 const league::Settings& settings);
// VEXLEAGUE.DAT; nullopt after a sysop note when it is damaged.
std::optional<league::LeagueTable> LeagueTableOrNote();
// Whether `league`'s [league] names a bulletin to write; false without a league.
bool LeagueBulletinsWanted(const std::optional<league::Settings>& league);
// Writes the bulletins `league`'s [league] names, from `table` or from VEXLEAGUE.DAT (its member
// list read first if it was not yet); nothing without a league.
void WriteLeagueBulletins(std::optional<league::Settings>& league, const league::LeagueTable& table);
void WriteLeagueBulletins(std::optional<league::Settings>& league);
// The league's block of the web files for `month`: every player of this board and the current
// members in the league screen's order, and the boards as their screen ranks them (points, players,
// average), each with the day it was last heard of.
WebLeague WebLeagueOf(const league::LeagueTable& table, const league::Month& month, const league::Settings& settings);

}  // namespace publish
