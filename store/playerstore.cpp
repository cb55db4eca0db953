// store/playerstore.cpp — loading and saving the month's player table.
//
// Several BBS nodes may share the door directory. A save therefore takes the directory's lock,
// reads the file afresh, puts only this caller's row into it, ranks and writes the whole file
// through a temporary file and a rename: callers on other nodes keep what they saved meanwhile,
// and a crash mid-write leaves the old file. Whatever is published from the table (the
// bulletins) is written in the same locked step, from the table just written, so the last save's
// standings are the ones that stay and a refused save publishes nothing.
#include "store/playerstore.h"

#include <chrono>
#include <utility>

#include "common/atomicfile.h"
#include "common/doorlock.h"
#include "doorkit/doorkit.h"
#include "doorkit/log.h"
#include "rules/days.h"
#include "rules/ranking.h"
#include "store/publisher.h"

namespace game {
namespace {

// A new player's marks for the month being played, for the marks a damaged slot lost.
std::string ThisMonthsFreshMarks() {
    const DateState& date = TheWorld().date;
    return FreshDayMarks(date.curMonth, date.curYear);
}

}  // namespace

// The player file under whatever case it has in the directory; VEXLO.ply when there is none.
std::string PlayerFilePath() {
    std::string path = doorkit::ResolveFileName(kPlayerFileName);
    return path.empty() ? std::string(kPlayerFileName) : path;
}

std::string PlayerFileSaveObstacle() { return WriteObstacle(PlayerFilePath(), kPlayerFileSize); }

// The one write of the player file. Under the door's lock: whatever temporary file a killed
// writer left beside the player file is nobody's any more, and goes before it can pile up; then
// the table is written whole and, once it is on the disk, published from.
bool CommitTable(const PlayerTable& table, std::string* error) {
    DoorDirLock lock;
    if (!lock.held()) {
        // Unlocked, this write could undo a save of another node's made at the same moment.
        if (error) *error = lock.error() + "; nothing was written, so no other node's save is undone";
        return false;
    }
    const std::string path = PlayerFilePath();
    RemoveLeftoverTemporaries(path, std::chrono::seconds(0));
    if (!WriteFileAtomically(path, EncodePlayerTable(table), error)) return false;
    PublishTable(table);
    return true;
}

namespace {

bool CommitTableOrTell(const PlayerTable& table, std::string* error) {
    std::string why;
    if (CommitTable(table, &why)) return true;
    if (error) {
        *error = why;
    } else {
        doorkit::DoorSysopNote("The player file was not written: " + why);
    }
    return false;
}

int RowOrLast(int row) { return row == 0 ? kPlayerSlots : row; }

}  // namespace

bool CreatePlayerFile(const std::string& today, std::string* error) {
    PlayerTable table;
    for (int n = 1; n <= kPlayerSlots; ++n) {
        table[n] = EmptyPlayerRow();
        table[n].lastOnDate = today;
    }
    return CommitTableOrTell(table, error);
}

bool ResetPlayerFile(const PlayerTable& lastMonth, const std::string& today, std::string* error) {
    PlayerTable table;
    const PlayerRow& leader = lastMonth[2];
    PlayerRow& champion = table[1];
    champion.playerName = leader.playerName;
    champion.dayMarks = leader.dayMarks;
    champion.playedDate = today;
    champion.lastOnDate = today;
    // Slot 1 holds the champion's total where a player's best game goes, and the other way round.
    champion.bestGame = leader.monthScore;
    champion.monthScore = leader.bestGame;
    for (int n = 2; n <= kPlayerSlots; ++n) {
        table[n] = EmptyPlayerRow();
        table[n].playedDate = today;
    }
    // The closing month is kept first, so the new month's standings can already point to it.
    PublishMonthClosing(lastMonth);
    return CommitTableOrTell(table, error);
}

bool KeepPlayerBackup(const std::string& image, std::string* error) {
    std::string backup = doorkit::ResolveFileName(kPlayerBackupName);
    if (backup.empty()) backup = kPlayerBackupName;
    // An edit killed between making its backup's temporary file and renaming it left it behind;
    // under the lock no backup is being written, so it goes.
    RemoveLeftoverTemporaries(backup, std::chrono::seconds(0));
    WriteOptions options;
    options.attributesFrom = PlayerFilePath();
    std::string why;
    if (WriteFileAtomically(backup, image, &why, options)) return true;
    if (error) *error = std::string("the backup ") + kPlayerBackupName + " could not be written (" + why + ")";
    return false;
}

bool LoadPlayerTable(std::string* error, std::string* image) {
    const std::string path = PlayerFilePath();
    std::string bytes;
    std::string why;
    switch (ReadWholeFile(path, bytes, &why)) {
        case ReadResult::Ok: break;
        case ReadResult::Missing:
            if (error) *error = "The player file " + path + " is missing.";
            return false;
        case ReadResult::Unreadable:
            if (error) *error = "The player file cannot be read (" + why + "); it is left as it is.";
            return false;
    }
    if (const std::string damage = PlayerFileDamage(bytes); !damage.empty()) {
        if (error) {
            *error =
                "The player file " + path + " " + damage + "; it is left as it is (remove it to start a fresh month).";
        }
        return false;
    }
    if (const std::string size = PlayerFileSizeNote(bytes.size()); !size.empty()) {
        doorkit::DoorSysopNote("The player file " + path + " " + size + ".");
    }
    TheWorld().playerTable = DecodePlayerTable(bytes, ThisMonthsFreshMarks());
    if (image) *image = std::move(bytes);
    return true;
}

int FindPlayerRow(const PlayerTable& table, const std::string& callerName) {
    const std::string wanted = FitField(callerName, kNameWidth);
    for (int row = 2; row <= kPlayerSlots; ++row) {
        const std::string& name = table[row].playerName;
        if (name == wanted) return row;
        if (IsEmptyRow(table[row])) return row;
    }
    return 0;
}

bool SavePlayerTable(std::string* error, SaveOutcome* outcome) {
    SaveOutcome result = SaveOutcome::NotWritten;
    const bool saved = [&] {
        DoorDirLock lock;
        if (!lock.held()) {
            if (error) *error = lock.error() + "; nothing was written, so no other node's save is undone";
            return false;
        }
        World& world = TheWorld();
        const std::string path = PlayerFilePath();

        std::string bytes;
        std::string why;
        PlayerTable table;
        switch (ReadWholeFile(path, bytes, &why)) {
            case ReadResult::Ok:
                table = DecodePlayerTable(bytes, ThisMonthsFreshMarks());
                if (table[1].playedDate != world.playerTable[1].playedDate) {
                    // Another node began a new month since this call loaded the file: this call's
                    // figures belong to the month before and must not enter the new one.
                    result = SaveOutcome::MonthClosed;
                    if (error)
                        *error =
                            "A new month was started in the player file during this call; "
                            "this call's scores belong to the month before and were not saved.";
                    return false;
                }
                break;
            case ReadResult::Missing: table = world.playerTable; break;
            case ReadResult::Unreadable:
                if (error) *error = "The player file cannot be read (" + why + "); it is left as it is.";
                return false;
        }

        const int callerRow = world.caller.playerRow;
        std::string callerKey;
        if (callerRow >= 2 && callerRow <= kPlayerSlots) {
            PlayerRow mine = world.playerTable[callerRow];
            mine.playerName = FitField(mine.playerName, kNameWidth);
            callerKey = mine.playerName;
            table[RowOrLast(FindPlayerRow(table, callerKey))] = mine;
        }
        SortPlayerTable(table);
        if (!CommitTable(table, error)) return false;

        world.playerTable = table;
        if (!callerKey.empty()) world.caller.playerRow = RowOrLast(FindPlayerRow(table, callerKey));
        world.caller.scoresUnsaved = false;
        result = SaveOutcome::Saved;
        return true;
    }();
    if (outcome) *outcome = result;
    return saved;
}

}  // namespace game
