// game/playergate.cpp — the caller's row in the month's table, found or made new, and the
// daily-turn gate: today's turn when it is open, else the offer of a missed day to make up.
#include "game/playergate.h"

#include <string>

#include "common/plaintext.h"
#include "doorkit/doorkit.h"
#include "doorkit/kitstate.h"
#include "formats/playerfile.h"
#include "game/prompt.h"
#include "game/title.h"
#include "rules/days.h"
#include "state/gamestate.h"
#include "store/playerstore.h"

namespace game {
// Ties the caller to a row of the loaded table, then decides from that row's day marks what the
// call may play. Name, scores and marks are copied into the caller state, which the later steps
// work from, so the table must be loaded first. An open mark for the play day leads straight to
// the main menu; otherwise the earliest missed day is offered, and a refusal or no missed day
// leads to the top scores.
state::Step PlayerLookupAndGate() {
    state::World& w = state::TheWorld();
    state::CallerState& c = w.caller;
    state::DateState& date = w.date;
    c.callerName = doorkit::callerInfo.userName;
    int row = store::FindPlayerRow(w.playerTable, c.callerName);
    // A row in range is no proof of a match, so the name is compared as well, cut or blank-filled
    // to the stored width.
    if (row >= 2 && row <= formats::kPlayerSlots &&
        w.playerTable[row].playerName == common::FitField(c.callerName, common::kNameWidth)) {
        const formats::PlayerRow& found = w.playerTable[row];
        c.playerRow = row;
        c.callerBest = formats::TableNumber(found.bestGame);
        c.callerTotal = formats::TableNumber(found.monthScore);
        c.callerMarks = found.dayMarks;
        c.lastOnDate = found.lastOnDate;
    } else {
        // A new player takes the first empty row; with 49 players already, the last one's row.
        if (row < 2 || row > formats::kPlayerSlots) row = formats::kPlayerSlots;
        c.playerRow = row;
        c.callerMarks = rules::FreshDayMarks(date.curMonth, date.curYear);
        if (c.callerName.size() < common::kNameWidth) c.callerName.resize(common::kNameWidth, ' ');
        c.callerBest = 0;
        c.callerTotal = 0;
        c.lastOnDate = date.today;
        // A reference, so the new player takes over the row in the table in memory; nothing is
        // written to disk here.
        formats::PlayerRow& fresh = w.playerTable[row];
        fresh.playerName = common::FitField(c.callerName, common::kNameWidth);
        fresh.dayMarks = c.callerMarks;
        fresh.lastOnDate = date.today;
        fresh.playedDate = date.today;
        fresh.bestGame.assign(1, '0');
        fresh.monthScore.assign(1, '0');
    }
    // Missing marks count as open, and the string becomes long enough for the lookup by day - 1
    // below.
    if (c.callerMarks.size() < state::kMaxDays) c.callerMarks.resize(state::kMaxDays, '0');

    if (date.playDay < 1 || date.playDay > state::kMaxDays) return state::Step::OfferTopScores;
    auto mark = [&c](int day) { return c.callerMarks[static_cast<size_t>(day - 1)]; };
    if (mark(date.playDay) == '0') return state::Step::MainMenu;

    int firstMissed = 0;
    // Walking back and overwriting leaves the earliest open day: with today the 5th and days 2 and
    // 4 open, 4 is replaced by 2. Zero means none was missed.
    for (int day = date.playDay; day >= 1; --day) {
        if (mark(day) == '0') firstMissed = day;
    }
    DrawTitleScreen();
    doorkit::DoorPrintAt(" SORRY, BUT YOU ALREADY PLAYED TODAY'S TURN !", 17, 17, 12, 0);
    doorkit::DoorPause(3);
    if (firstMissed == 0) return state::Step::OfferTopScores;
    doorkit::DoorPrintAt(" YOU MISSED SOME DAYS . . . . . . . .        ", 17, 17, 12, 0);
    c.makeupDay = firstMissed;
    doorkit::DoorPrintAt(" MAKEUP A MISSED DAY?                        ", 18, 17, 14, 0);
    if (GetChoiceKey("YN") == 'N') return state::Step::OfferTopScores;
    // Today must be kept before playDay is overwritten: on the 9th, making up the 3rd gives
    // realDay 9 and playDay 3, and RestoreRealDay later puts the 9 back.
    date.realDay = date.playDay;
    date.playDay = c.makeupDay;
    return state::Step::MainMenu;
}

}  // namespace game
