// game/scores.cpp — the score update after a day's games: the caller's figures go into the
// caller's row, the table is ranked and saved, and the call goes on to a further day or to the
// bulletins and the score screen. Also the save that the door kit runs on the way out, however
// the call ends.
#include "game/scores.h"

#include "doorkit/doorkit.h"
#include "doorkit/log.h"
#include "doorkit/platform/platform.h"
#include "formats/playerfile.h"
#include "game/prompt.h"
#include "game/wordlist.h"
#include "store/playerstore.h"
#include "game/topscores.h"

namespace game {
namespace {

// What a caller of last month's table hears when the new month has begun during the call.
constexpr const char* kMonthClosedLine = "This month's scores were already closed; yours were not saved.";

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

// Every save leaves a line in the log, so a sysop who was not watching can tell which scores
// were kept and which were lost, and why.
SaveOutcome SaveCallerRow(World& world) {
    StoreCallerRow(world);
    std::string why;
    SaveOutcome outcome = SaveOutcome::NotWritten;
    const std::string who = "save: " + WithoutPadding(world.caller.callerName) + ", " +
                            std::to_string(world.caller.callerTotal) + " points this month: ";
    if (SavePlayerTable(&why, &outcome)) {
        doorkit::DoorLog(who + "ok");
        return outcome;
    }
    doorkit::DoorLog(who + "not saved: " + why);
    // Figures that a write failure kept out stay marked unsaved, so the save on the way out tries
    // once more; last month's figures can never enter the new month, so no second try.
    if (outcome == SaveOutcome::MonthClosed) world.caller.scoresUnsaved = false;
    doorkit::DoorSysopNote("The scores of " + WithoutPadding(world.caller.callerName) + " were not saved: " + why);
    return outcome;
}

}  // namespace

Step UpdateScores() {
    World& world = TheWorld();
    ClearPromptLine();
    doorkit::DoorPrintAt("Updating Score Files...  ", kPromptRow, kPromptColumn, 2, 0);
    doorkit::DoorPause(3);
    // The bulletins are written by the save itself, from the table it wrote.
    const SaveOutcome outcome = SaveCallerRow(world);
    // SavePlayerTable has followed the caller's row through the ranking; a caller who is not in
    // the table any more gets the first empty row, or the last.
    if (world.caller.playerRow < 2) {
        const int row = FindPlayerRow(world.playerTable, world.caller.callerName);
        world.caller.playerRow = row == 0 ? kPlayerSlots : row;
    }
    if (outcome == SaveOutcome::MonthClosed) {
        // Another node has begun a new month: nothing this call plays can count any more.
        ClearPromptLine();
        doorkit::DoorPrintAt(kMonthClosedLine, kPromptRow, kPromptColumn, 12, 0);
        doorkit::DoorPause(3);
        return Step::OfferTopScores;
    }
    if (world.game.endOfGameMode == 3) return Step::ChooseDay;
    ClearPromptLine();
    doorkit::DoorPrintAt(" Writing Bulletins ...   ", kPromptRow, kPromptColumn, 10, 0);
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
            doorkit::DoorSysopNote("The scores of this call could not be saved on the way out.");
        } catch (...) {
        }
    }
}

}  // namespace game
