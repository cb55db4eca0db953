// game/topscores.cpp — the top-twelve score screen: the bulletin's box drawn on the caller's
// screen, rows 1..20.
#include "common/plaintext.h"
#include "game/topscores.h"

#include "doorkit/doorkit.h"
#include "game/leaguescreen.h"
#include "game/prompt.h"
#include "publish/boxdraw.h"
#include "publish/bulletins.h"

namespace game {

using namespace publish::box;

// The frame goes first because the title, champion line, headings and rows are then written over
// it. PrintAt takes colour, row, column, text, while DoorPrintAt takes text, row, column, colours,
// so the numbers cannot be copied from one call to the other.
void ShowTopScores(const std::string& championName, long championPoints) {
    publish::box::DrawScoreFrame();
    doorkit::DoorPrintAt("@X4F" + publish::box::Blanks(20) + "V E X L O - Last Month Champ" + publish::box::Blanks(20),
                         2, 6, 14, 6);
    publish::box::PrintAt(14, 4, 6,
                          publish::box::Blanks(10) + common::FitField(championName, common::kNameWidth) + " With " +
                              doorkit::SignedNumText(championPoints) + "  Points !");

    publish::box::PrintAt(7, 6, 6, "  Name ");
    publish::box::PrintAt(13, 6, 35, "Last On!");
    publish::box::PrintAt(11, 6, 47, " Scores ");
    publish::box::PrintAt(12, 6, 57, "No.Plays");
    publish::box::PrintAt(10, 6, 66, "Average");

    // Rows follow the order of playerTable and nothing is sorted here, so the ranking must be in
    // place before the call.
    for (int t = publish::kFirstListedRow; t <= publish::kLastListedRow; ++t) {
        const publish::ListedRow r = publish::Listed(state::TheWorld().playerTable[t]);
        // The headings stand on row 6, so t = 1 lands on row 7 and t = 12 on row 18.
        const int row = t + 6;
        publish::box::PrintAt(7, row, 6, r.name);
        publish::box::PrintAt(13, row, 35, r.date);
        publish::box::PrintAt(11, row, 47, publish::box::NumberField(r.points, 8));
        publish::box::PrintAt(12, row, 57, publish::box::NumberField(r.days, 7));
        publish::box::PrintAt(10, row, 66, publish::box::NumberField(r.average, 7));
    }
}

state::Step OfferTopScores() {
    ClearPromptLine();
    doorkit::DoorPrintAt("View The Top 12 Scores? ", kPromptRow, kPromptColumn, 12, 0);
    // Only an N declines; whatever else GetChoiceKey returns shows the scores.
    const bool shown = GetChoiceKey("YN") != 'N';
    if (shown) {
        const state::CallerState& caller = state::TheWorld().caller;
        ShowTopScores(caller.championName, caller.championPoints);
        doorkit::DoorPrintAt("Press Any Key ", 21, 34, 13, 0);
        // The key's value is dropped: the wait just keeps the table up until the caller has read
        // it.
        doorkit::DoorGetKey();
    }
    // Runs after a no as well, and is told whether the table was shown.
    OfferLeagueScores(shown);
    return state::Step::Farewell;
}

}  // namespace game
