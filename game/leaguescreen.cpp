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

using namespace publish::box;

void ShowPage(const publish::Page& page) {
    publish::box::DrawScoreFrame();
    doorkit::DoorPrintAt("@X4F" + publish::box::Centered(page.title, publish::box::kInside), 2, 6, 14, 6);
    publish::box::PrintAt(14, 4, 6, page.banner.substr(0, publish::box::kInside));
    const int columns[5] = {6, 35, 47, 57, 66};
    const int colours[5] = {7, 13, 11, 12, 10};
    for (int c = 0; c < 5; ++c) publish::box::PrintAt(colours[c], 6, columns[c], page.headings[c]);
    for (size_t i = 0; i < page.lines.size(); ++i) {
        const publish::Line& line = page.lines[i];
        const int row = 8 + static_cast<int>(i);
        publish::box::PrintAt(7, row, 6, line.name);
        publish::box::PrintAt(13, row, 35, line.second);
        publish::box::PrintAt(11, row, 47, publish::box::NumberField(line.points, 8));
        publish::box::PrintAt(12, row, 57, publish::box::NumberField(line.count, 7));
        publish::box::PrintAt(10, row, 66, publish::box::NumberField(line.average, 7));
    }
}

}  // namespace

void ShowLeagueScores(const league::LeagueTable& table, const league::Month& month, const league::Settings& settings) {
    ShowPage(publish::PlayersPage(table, month, settings));
}

void ShowLeagueBoards(const league::LeagueTable& table, const league::Month& month, const league::Settings& settings) {
    ShowPage(publish::BoardsPage(table, month, settings));
}

void OfferLeagueScores(bool scoresShown) {
    state::World& w = state::TheWorld();
    if (!w.league) return;
    // Below the top-twelve box when it is up, else where the top-twelve question stood.
    const int row = scoresShown ? 21 : kPromptRow;
    doorkit::DoorPrintAt(publish::box::Blanks(74), row, 3, 0, 0);
    doorkit::DoorPrintAt("View The League Scores? ", row, 3, 12, 0);
    if (GetChoiceKey("YN") == 'N') return;
    store::NeedLeagueMembers(w.league);
    const auto table = publish::LeagueTableOrNote();
    const league::LeagueTable shown = table.value_or(league::LeagueTable{});
    const league::Month month = store::CurrentMonth();
    ShowLeagueScores(shown, month, *w.league);
    doorkit::DoorPrintAt("Press Any Key ", 21, 34, 13, 0);
    doorkit::DoorGetKey();
    ShowLeagueBoards(shown, month, *w.league);
    doorkit::DoorPrintAt("Press Any Key ", 21, 34, 13, 0);
    doorkit::DoorGetKey();
}

}  // namespace game
