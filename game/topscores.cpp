// game/topscores.cpp — the top-twelve score screen: the bulletin's box drawn on the caller's
// screen, rows 1..20.
#include "game/topscores.h"

#include "doorkit/doorkit.h"
#include "game/leaguescreen.h"
#include "game/prompt.h"
#include "publish/boxdraw.h"
#include "publish/bulletins.h"

namespace game {

using namespace box;

void ShowTopScores(const std::string& championName, long championPoints) {
    DrawScoreFrame();
    // Twenty blanks on each side of the 28-character title make a band over columns 6 to 73; the
    // leading @X4F sets colour and takes no column.
    doorkit::DoorPrintAt("@X4F" + Blanks(20) + "V E X L O - Last Month Champ" + Blanks(20), 2, 6, 14, 6);
    PrintAt(14, 4, 6,
            Blanks(10) + FitField(championName, kNameWidth) + " With " + doorkit::SignedNumText(championPoints) +
                "  Points !");

    // These headings start at the columns the loop below uses, 6, 35, 47, 57 and 66, so move both
    // together.
    PrintAt(7, 6, 6, "  Name ");
    PrintAt(13, 6, 35, "Last On!");
    PrintAt(11, 6, 47, " Scores ");
    PrintAt(12, 6, 57, "No.Plays");
    PrintAt(10, 6, 66, "Average");

    for (int t = kFirstListedRow; t <= kLastListedRow; ++t) {
        const ListedRow r = Listed(TheWorld().playerTable[t]);
        // The table index fixes the screen row: index 2 lands on row 8.
        const int row = t + 6;
        PrintAt(7, row, 6, r.name);
        PrintAt(13, row, 35, r.date);
        PrintAt(11, row, 47, NumberField(r.points, 8));
        PrintAt(12, row, 57, NumberField(r.days, 7));
        PrintAt(10, row, 66, NumberField(r.average, 7));
    }
}

Step OfferTopScores() {
    ClearPromptLine();
    doorkit::DoorPrintAt("View The Top 12 Scores? ", kPromptRow, kPromptColumn, 12, 0);
    // Only N skips the table; the answer is also passed on to the league's offer, which runs
    // either way.
    const bool shown = GetChoiceKey("YN") != 'N';
    if (shown) {
        const CallerState& caller = TheWorld().caller;
        ShowTopScores(caller.championName, caller.championPoints);
        // Row 21 lies just below the box, and the key wait keeps the table up until the caller has
        // read it.
        doorkit::DoorPrintAt("Press Any Key ", 21, 34, 13, 0);
        doorkit::DoorGetKey();
    }
    OfferLeagueScores(shown);
    return Step::Farewell;
}

}  // namespace game
