// rules/gamerecord.cpp — a finished game's points into the caller's figures and day marks.
#include "rules/gamerecord.h"

#include "formats/playerfile.h"

namespace rules {

void RecordGame(state::World& world) {
    state::GameState& game = world.game;
    state::CallerState& caller = world.caller;
    if (caller.callerBest < game.gamePoints) caller.callerBest = game.gamePoints;
    caller.callerTotal += game.gamePoints;
    // Cleared once added, so a second call cannot count the same game's points into the total
    // again.
    game.gamePoints = 0;
    const int day = world.date.playDay;
    // Only an open '0' becomes '2'; a '1' (no such day) stays, and the size test covers marks that
    // are empty or short.
    if (day >= 1 && day <= static_cast<int>(caller.callerMarks.size()) && caller.callerMarks[day - 1] == '0')
        caller.callerMarks[day - 1] = '2';
    if (caller.playerRow >= 2 && caller.playerRow <= formats::kPlayerSlots)
        world.playerTable[caller.playerRow].dayMarks = caller.callerMarks;
    game.gameInProgress = false;
    caller.scoresUnsaved = true;
}

}  // namespace rules
