// game/scores.cpp — the score update after a day's games: the caller's figures go into the
// caller's row, the table is ranked and saved, and the call goes on to a further day or to the
// bulletins and the score screen. Also the save that the door kit runs on the way out, however
// the call ends.
#include "common/plaintext.h"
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
// What a caller hears when the player file could not be written: the total just shown is not in
// the month's table, and the caller should not have to find that out from the ranking.
constexpr const char* kNotKeptLine = "Your score could not be kept today; the sysop has been told.";
// The score table was busy past the wait's limit: the points wait beside it, and the next call
// on the board writes them in.
constexpr const char* kDeferredLine = "The score table is busy; your score joins it with the next call.";

// The system date at this moment; the start-up date when no date source is installed.
std::string TodayNow() {
    auto& date = doorkit::ThePlatform().date;
    return date ? date->Today() : state::TheWorld().date.today;
}

// The caller's figures into the caller's row, dated today.
void StoreCallerRow(state::World& world) {
    const state::CallerState& caller = world.caller;
    if (caller.playerRow < 2 || caller.playerRow > formats::kPlayerSlots) return;
    formats::PlayerRow& row = world.playerTable[caller.playerRow];
    const std::string today = TodayNow();
    // The row may be one the table on disk does not have yet (a save that failed showed the
    // table as it stands there): the caller's name goes with the figures.
    row.playerName = common::FitField(caller.callerName, common::kNameWidth);
    row.playedDate = today;
    row.lastOnDate = today;
    row.monthScore = doorkit::SignedNumText(caller.callerTotal);
    row.bestGame = doorkit::SignedNumText(caller.callerBest);
    row.dayMarks = caller.callerMarks;
}

// Every save leaves a line in the log, so a sysop who was not watching can tell which scores
// were kept and which were lost, and why.
store::SaveOutcome SaveCallerRow(state::World& world) {
    StoreCallerRow(world);
    std::string why;
    store::SaveOutcome outcome = store::SaveOutcome::NotWritten;
    const std::string who = "save: " + common::WithoutPadding(world.caller.callerName) + ", " +
                            std::to_string(world.caller.callerTotal) + " points this month: ";
    if (store::SavePlayerTable(world, &why, &outcome)) {
        doorkit::DoorLog(who + "ok");
        return outcome;
    }
    // Figures that a write failure kept out stay marked unsaved, so the save on the way out tries
    // once more; last month's figures can never enter the new month, so no second try.
    if (outcome == store::SaveOutcome::MonthClosed) world.caller.scoresUnsaved = false;
    // One note, which the log records too: the sysop reads the cause once.
    doorkit::DoorSysopNote(who + "not saved: " + why);
    return outcome;
}

// After a save that could not be written, the table the caller is shown is the one on disk, so
// the ranking never lists figures that were not kept. A table that cannot be read again, or
// that another node has since begun a new month in, leaves the caller's row as it was before the
// game (`before`) instead.
void ShowTableOnDisk(state::World& world, const formats::PlayerRow& before) {
    const formats::PlayerTable kept = world.playerTable;
    std::string ignored;
    if (store::LoadPlayerTable(world, &ignored) && world.playerTable[1].playedDate == kept[1].playedDate) {
        const int row = store::FindPlayerRow(world.playerTable, world.caller.callerName);
        world.caller.playerRow = row == 0 ? formats::kPlayerSlots : row;
        return;
    }
    world.playerTable = kept;
    world.playerTable[world.caller.playerRow] = before;
}

}  // namespace

state::Step UpdateScores() {
    state::World& world = state::TheWorld();
    ClearPromptLine();
    doorkit::DoorPrintAt("Updating Score Files...  ", kPromptRow, kPromptColumn, 2, 0);
    doorkit::DoorPause(3);
    // The bulletins are written by the save itself, from the table it wrote.
    const int rowBefore = world.caller.playerRow;
    const formats::PlayerRow before =
        rowBefore >= 2 && rowBefore <= formats::kPlayerSlots ? world.playerTable[rowBefore] : formats::PlayerRow{};
    const store::SaveOutcome outcome = SaveCallerRow(world);
    const bool notInTable = outcome == store::SaveOutcome::NotWritten || outcome == store::SaveOutcome::Deferred;
    if (notInTable && rowBefore >= 2 && rowBefore <= formats::kPlayerSlots) {
        ShowTableOnDisk(world, before);
        ClearPromptLine();
        doorkit::DoorPrintAt(outcome == store::SaveOutcome::Deferred ? kDeferredLine : kNotKeptLine, kPromptRow,
                             kPromptColumn, 12, 0);
        doorkit::DoorPause(3);
        if (world.game.endOfGame == state::EndOfGame::FurtherDay) return state::Step::ChooseDay;
        return state::Step::OfferTopScores;
    }
    // SavePlayerTable has followed the caller's row through the ranking; a caller who is not in
    // the table any more gets the first empty row, or the last.
    if (world.caller.playerRow < 2) {
        const int row = store::FindPlayerRow(world.playerTable, world.caller.callerName);
        world.caller.playerRow = row == 0 ? formats::kPlayerSlots : row;
    }
    if (outcome == store::SaveOutcome::MonthClosed) {
        // Another node has begun a new month: nothing this call plays can count any more.
        ClearPromptLine();
        doorkit::DoorPrintAt(kMonthClosedLine, kPromptRow, kPromptColumn, 12, 0);
        doorkit::DoorPause(3);
        return state::Step::OfferTopScores;
    }
    if (world.game.endOfGame == state::EndOfGame::FurtherDay) return state::Step::ChooseDay;
    ClearPromptLine();
    doorkit::DoorPrintAt(" Writing Bulletins ...   ", kPromptRow, kPromptColumn, 10, 0);
    return state::Step::OfferTopScores;
}

void SaveEarnedScores() {
    try {
        state::World& world = state::TheWorld();
        AbandonGameQuietly();
        if (!world.caller.scoresUnsaved) return;
        if (world.caller.playerRow < 2 || world.caller.playerRow > formats::kPlayerSlots) return;
        // On the way out there is nothing left to branch on: a save not written is a sysop note.
        (void)SaveCallerRow(world);
    } catch (...) {
        // On the way out nothing may stop the door from ending; the sysop hears of it.
        try {
            doorkit::DoorSysopNote("The scores of this call could not be saved on the way out.");
        } catch (...) {
        }
    }
}

}  // namespace game
