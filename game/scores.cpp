// game/scores.cpp — the score update after a day's games: the caller's figures go into the
// caller's row, the table is ranked and saved, and the call goes on to a further day or to the
// bulletins and the score screen. Also the save that the door kit runs on the way out, however
// the call ends.
#include "game/scores.h"

#include "doorkit/doorkit.h"
#include "doorkit/platform/platform.h"
#include "game/bulletins.h"
#include "game/leaguescreen.h"
#include "game/players.h"
#include "game/prompt.h"
#include "game/sysopnote.h"
#include "game/wordlist.h"

namespace game {
namespace {

// The system date at this moment; the start-up date when no date source is installed.
std::string TodayNow() {
    auto& date = doorkit::ThePlatform().date;
    return date ? date->Today() : TheWorld().date.today;
}

// The caller's figures into the caller's row, dated today.
void StoreCallerRow(World& world) {
    const CallerState& caller = world.caller;
    if (caller.playerRow < 2 || caller.playerRow > kPlayerSlots) return;
    PlayerRow& row = world.playerTable[caller.playerRow];
    const std::string today = TodayNow();
    row.playedDate = today;
    row.lastOnDate = today;
    row.monthScore = doorkit::SignedNumText(caller.callerTotal);
    row.bestGame = doorkit::SignedNumText(caller.callerBest);
    row.dayMarks = caller.callerMarks;
}

bool SaveCallerRow(World& world) {
    StoreCallerRow(world);
    std::string why;
    if (SavePlayerTable(&why)) return true;
    // The figures stay marked unsaved, so the save on the way out tries once more.
    SysopNote("The scores of " + world.caller.callerName + " were not saved: " + why);
    return false;
}

}  // namespace

Step UpdateScores() {
    World& world = TheWorld();
    ClearPromptLine();
    doorkit::DoorPrintAt("Updating Score Files...  ", 18, 3, 2, 0);
    doorkit::DoorPause(3);
    SaveCallerRow(world);
    // SavePlayerTable has followed the caller's row through the ranking; a caller who is not in
    // the table any more gets the first empty row, or the last.
    if (world.caller.playerRow < 2) {
        const int row = FindPlayerRow(world.playerTable, world.caller.callerName);
        world.caller.playerRow = row == 0 ? kPlayerSlots : row;
    }
    if (world.game.endOfGameMode == 3) return Step::ChooseDay;
    ClearPromptLine();
    doorkit::DoorPrintAt(" Writing Bulletins ...   ", 18, 3, 10, 0);
    WriteBulletins();
    WriteLeagueBulletins();
    return Step::OfferTopScores;
}

void SaveEarnedScores() {
    try {
        World& world = TheWorld();
        AbandonGameQuietly();
        if (!world.caller.scoresUnsaved) return;
        if (world.caller.playerRow < 2 || world.caller.playerRow > kPlayerSlots) return;
        SaveCallerRow(world);
    } catch (...) {
        // On the way out nothing may stop the door from ending; the sysop hears of it.
        try {
            SysopNote("The scores of this call could not be saved on the way out.");
        } catch (...) {
        }
    }
}

}  // namespace game
