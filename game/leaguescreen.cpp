// game/leaguescreen.cpp — the league's screens.
//
// The top-players screen keeps the top-twelve screen's columns, with the player's board where
// that one has the date: name (columns 6-30), board (35-44), points (47-54), days (57-63),
// average (66-72). The boards' screen lists each board with its players' points, their number
// and the points per player.
#include "game/leaguescreen.h"

#include "doorkit/doorkit.h"
#include "game/prompt.h"
#include "publish/boxdraw.h"
#include "publish/leaguestandings.h"
#include "state/gamestate.h"
#include "store/leaguelink.h"

namespace game {
namespace {

using namespace box;

void ShowPage(const Page& page) {
    DrawScoreFrame();
    doorkit::DoorPrintAt("@X4F" + Centered(page.title, kInside), 2, 6, 14, 6);
    PrintAt(14, 4, 6, page.banner.substr(0, kInside));
    const int columns[5] = {6, 35, 47, 57, 66};
    const int colours[5] = {7, 13, 11, 12, 10};
    for (int c = 0; c < 5; ++c) PrintAt(colours[c], 6, columns[c], page.headings[c]);
    for (size_t i = 0; i < page.lines.size(); ++i) {
        const Line& line = page.lines[i];
        const int row = 8 + static_cast<int>(i);
        PrintAt(7, row, 6, line.name);
        PrintAt(13, row, 35, line.second);
        PrintAt(11, row, 47, NumberField(line.points, 8));
        PrintAt(12, row, 57, NumberField(line.count, 7));
        PrintAt(10, row, 66, NumberField(line.average, 7));
    }
}

}  // namespace

void ShowLeagueScores(const league::LeagueTable& table, const league::Month& month, const league::Settings& settings) {
    ShowPage(PlayersPage(table, month, settings));
}

void ShowLeagueBoards(const league::LeagueTable& table, const league::Month& month, const league::Settings& settings) {
    ShowPage(BoardsPage(table, month, settings));
}

void OfferLeagueScores(bool scoresShown) {
    const World& w = TheWorld();
    if (!w.league) return;
    // Below the top-twelve box when it is up, else where the top-twelve question stood.
    const int row = scoresShown ? 21 : kPromptRow;
    doorkit::DoorPrintAt(Blanks(74), row, 3, 0, 0);
    doorkit::DoorPrintAt("View The League Scores? ", row, 3, 12, 0);
    if (GetChoiceKey("YN") == 'N') return;
    NeedLeagueMembers();
    const auto table = LeagueTableOrNote();
    const league::LeagueTable shown = table.value_or(league::LeagueTable{});
    const league::Month month = CurrentMonth();
    ShowLeagueScores(shown, month, *w.league);
    doorkit::DoorPrintAt("Press Any Key ", 21, 34, 13, 0);
    doorkit::DoorGetKey();
    ShowLeagueBoards(shown, month, *w.league);
    doorkit::DoorPrintAt("Press Any Key ", 21, 34, 13, 0);
    doorkit::DoorGetKey();
}

}  // namespace game
