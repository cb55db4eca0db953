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
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <utility>
#include <vector>

#include "common/plaintext.h"
#include "common/atomicfile.h"
#include "common/doorlock.h"
#include "doorkit/doorkit.h"
#include "doorkit/log.h"
#include "rules/days.h"
#include "rules/ranking.h"
#include "store/leaguelink.h"
#include "store/publisher.h"

namespace store {
namespace {

// A new player's marks for the month being played, for the marks a damaged slot lost.
std::string ThisMonthsFreshMarks(const state::DateState& date) {
    return rules::FreshDayMarks(date.curMonth, date.curYear);
}

}  // namespace

// The player file under whatever case it has in the directory; VEXLO.ply when there is none.
std::string PlayerFilePath() {
    std::string path = common::ResolveFileName(formats::kPlayerFileName);
    return path.empty() ? std::string(formats::kPlayerFileName) : path;
}

bool CanSavePlayerFile(std::string* obstacle) {
    return common::CanWriteFile(PlayerFilePath(), formats::kPlayerFileSize, obstacle);
}

// The one write of the player file. Under the door's lock: whatever temporary file a killed
// writer left beside the player file is nobody's any more, and goes before it can pile up; then
// the table is written whole and, once it is on the disk, published from.
bool CommitTable(state::World& world, const formats::PlayerTable& table, std::string* error) {
    common::DoorDirLock lock;
    if (!lock.held()) {
        // Unlocked, this write could undo a save of another node's made at the same moment.
        if (error) *error = lock.error() + "; nothing was written, so no other node's save is undone";
        return false;
    }
    const std::string path = PlayerFilePath();
    common::RemoveLeftoverTemporaries(path, std::chrono::seconds(0));
    if (!common::WriteFileAtomically(path, formats::EncodePlayerTable(table), error)) return false;
    PublishTable(world, table);
    return true;
}

namespace {

bool CommitTableOrTell(state::World& world, const formats::PlayerTable& table, std::string* error) {
    std::string why;
    if (CommitTable(world, table, &why)) return true;
    if (error) {
        *error = why;
    } else {
        doorkit::DoorSysopNote("The player file was not written: " + why);
    }
    return false;
}

// The player file's 50 slots and no more: what follows them is never read (nor kept by a save),
// so a file of any length, sparse or not, costs the memory of its slots.
[[nodiscard]] common::ReadResult ReadPlayerImage(const std::string& path, std::string& bytes, std::string* why,
                                                 size_t* size) {
    return common::ReadFileHead(path, bytes, why, formats::kPlayerFileSize, size);
}

int RowOrLast(int row) { return row == 0 ? formats::kPlayerSlots : row; }

// The kept save of the caller named `paddedName`: one file per name, so two callers' kept points
// never meet, and a second failed save of the same caller replaces his first (it holds it).
std::string KeptSaveName(const std::string& paddedName) {
    uint32_t hash = 2166136261u;
    for (const char c : paddedName) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", hash);
    return std::string(kKeptSavePrefix) + hex;
}

// Keeps the caller's row where the next call finds it, when the lock could not be had: the file
// is written whole by a rename, and needs no lock, as it is this caller's alone. Slot 1 carries
// the month the row belongs to.
bool KeepSaveForLater(const state::World& world, const std::string& callerKey, std::string& told) {
    formats::PlayerTable kept;
    for (int n = 1; n <= formats::kPlayerSlots; ++n) kept[n] = formats::EmptyPlayerRow();
    kept[1] = world.playerTable[1];
    kept[2] = world.playerTable[world.caller.playerRow];
    kept[2].playerName = callerKey;
    const std::string name = KeptSaveName(callerKey);
    std::string why;
    common::WriteOptions options;
    options.mode = 0600;
    if (!common::WriteFileAtomically(name, formats::EncodePlayerTable(kept), &why, options)) {
        told = "; nor could they be kept (" + why + ")";
        return false;
    }
    told = "; they are kept in " + name + " and saved by the next call";
    return true;
}

}  // namespace

bool CreatePlayerFile(state::World& world, const std::string& today, std::string* error) {
    formats::PlayerTable table;
    for (int n = 1; n <= formats::kPlayerSlots; ++n) {
        table[n] = formats::EmptyPlayerRow();
        table[n].lastOnDate = today;
    }
    return CommitTableOrTell(world, table, error);
}

bool ResetPlayerFile(state::World& world, const formats::PlayerTable& lastMonth, const std::string& today,
                     std::string* error) {
    formats::PlayerTable table;
    const formats::PlayerRow& leader = lastMonth[2];
    formats::PlayerRow& champion = table[1];
    champion.playerName = leader.playerName;
    champion.dayMarks = leader.dayMarks;
    champion.playedDate = today;
    champion.lastOnDate = today;
    // Slot 1 holds the champion's total where a player's best game goes, and the other way round.
    champion.bestGame = leader.monthScore;
    champion.monthScore = leader.bestGame;
    for (int n = 2; n <= formats::kPlayerSlots; ++n) {
        table[n] = formats::EmptyPlayerRow();
        table[n].playedDate = today;
    }
    // The closing month is kept first, so the new month's standings can already point to it.
    PublishMonthClosing(world, lastMonth);
    return CommitTableOrTell(world, table, error);
}

bool KeepPlayerBackup(const std::string& image, std::string* error) {
    std::string backup = common::ResolveFileName(kPlayerBackupName);
    if (backup.empty()) backup = kPlayerBackupName;
    // An edit killed between making its backup's temporary file and renaming it left it behind;
    // under the lock no backup is being written, so it goes.
    common::RemoveLeftoverTemporaries(backup, std::chrono::seconds(0));
    common::WriteOptions options;
    options.attributesFrom = PlayerFilePath();
    std::string why;
    if (common::WriteFileAtomically(backup, image, &why, options)) return true;
    if (error) *error = std::string("the backup ") + kPlayerBackupName + " could not be written (" + why + ")";
    return false;
}

bool LoadPlayerTable(state::World& world, std::string* error, std::string* image) {
    const std::string path = PlayerFilePath();
    std::string bytes;
    std::string why;
    size_t fileSize = 0;
    switch (ReadPlayerImage(path, bytes, &why, &fileSize)) {
        case common::ReadResult::Ok: break;
        case common::ReadResult::Missing:
            if (error) *error = "The player file " + path + " is missing.";
            return false;
        case common::ReadResult::Unreadable:
        case common::ReadResult::TooLarge:
            if (error) *error = "The player file cannot be read (" + why + "); it is left as it is.";
            return false;
    }
    if (std::string damage; !formats::IsPlayerFileImage(bytes, &damage)) {
        if (error) {
            *error =
                "The player file " + path + " " + damage + "; it is left as it is (remove it to start a fresh month).";
        }
        return false;
    }
    if (const std::string size = formats::PlayerFileSizeNote(fileSize); !size.empty()) {
        doorkit::DoorSysopNote("The player file " + path + " " + size + ".");
    }
    world.playerTable = formats::DecodePlayerTable(bytes, ThisMonthsFreshMarks(world.date));
    if (image) *image = std::move(bytes);
    return true;
}

int FindPlayerRow(const formats::PlayerTable& table, const std::string& callerName) {
    const std::string wanted = common::FitField(callerName, common::kNameWidth);
    for (int row = 2; row <= formats::kPlayerSlots; ++row) {
        const std::string& name = table[row].playerName;
        if (name == wanted) return row;
        if (formats::IsEmptyRow(table[row])) return row;
    }
    return 0;
}

bool SavePlayerTable(state::World& world, std::string* error, SaveOutcome* outcome) {
    SaveOutcome result = SaveOutcome::NotWritten;
    // A league's member list (this board's own key stands in it) is read before the lock, not
    // under it: a list of thousands of boards would hold up every other node's save.
    NeedLeagueMembers(world.league);
    const bool saved = [&] {
        common::DoorDirLock lock;
        if (!lock.held()) {
            std::string told = lock.error() + "; nothing was written, so no other node's save is undone";
            const int row = world.caller.playerRow;
            if (lock.busy() && row >= 2 && row <= formats::kPlayerSlots) {
                std::string kept;
                if (KeepSaveForLater(world, common::FitField(world.playerTable[row].playerName, common::kNameWidth),
                                     kept))
                    result = SaveOutcome::Deferred;
                told += kept;
            }
            if (error) *error = told;
            return false;
        }
        const std::string path = PlayerFilePath();

        std::string bytes;
        std::string why;
        formats::PlayerTable table;
        switch (ReadPlayerImage(path, bytes, &why, nullptr)) {
            case common::ReadResult::Ok:
                table = formats::DecodePlayerTable(bytes, ThisMonthsFreshMarks(world.date));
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
            case common::ReadResult::Missing: table = world.playerTable; break;
            case common::ReadResult::Unreadable:
            case common::ReadResult::TooLarge:
                if (error) *error = "The player file cannot be read (" + why + "); it is left as it is.";
                return false;
        }

        const int callerRow = world.caller.playerRow;
        std::string callerKey;
        if (callerRow >= 2 && callerRow <= formats::kPlayerSlots) {
            formats::PlayerRow mine = world.playerTable[callerRow];
            mine.playerName = common::FitField(mine.playerName, common::kNameWidth);
            callerKey = mine.playerName;
            table[RowOrLast(FindPlayerRow(table, callerKey))] = mine;
        }
        rules::SortPlayerTable(table);
        if (!CommitTable(world, table, error)) return false;

        world.playerTable = table;
        if (!callerKey.empty()) world.caller.playerRow = RowOrLast(FindPlayerRow(table, callerKey));
        world.caller.scoresUnsaved = false;
        // What an earlier save of this call kept for later is in the file now, and older.
        if (!callerKey.empty()) {
            std::error_code ec;
            std::filesystem::remove(KeptSaveName(callerKey), ec);
        }
        result = SaveOutcome::Saved;
        return true;
    }();
    if (outcome) *outcome = result;
    return saved;
}

std::optional<formats::PlayerTable> CurrentPlayerTable(const state::World& world, std::string* why) {
    std::string bytes;
    if (ReadPlayerImage(PlayerFilePath(), bytes, why, nullptr) != common::ReadResult::Ok) return std::nullopt;
    return formats::DecodePlayerTable(bytes, ThisMonthsFreshMarks(world.date));
}

int RestoreKeptSaves(state::World& world) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(kKeptSavePrefix, 0) == 0 && name.size() == std::string(kKeptSavePrefix).size() + 8) {
            names.push_back(name);
        }
    }
    if (names.empty()) return 0;
    common::DoorDirLock lock;
    if (!lock.held()) return 0;
    const std::string path = PlayerFilePath();
    std::string bytes;
    std::string why;
    if (ReadPlayerImage(path, bytes, &why, nullptr) != common::ReadResult::Ok ||
        !formats::IsPlayerFileImage(bytes, nullptr)) {
        return 0;
    }
    formats::PlayerTable table = formats::DecodePlayerTable(bytes, ThisMonthsFreshMarks(world.date));
    std::vector<std::string> done;
    std::string restored;
    for (const std::string& name : names) {
        std::string image;
        if (ReadPlayerImage(name, image, &why, nullptr) != common::ReadResult::Ok) {
            doorkit::DoorSysopNote("The kept save " + name + " cannot be read (" + why + "); it is left as it is.");
            continue;
        }
        done.push_back(name);
        if (!formats::IsPlayerFileImage(image, nullptr)) continue;
        const formats::PlayerTable kept = formats::DecodePlayerTable(image);
        if (kept[1].playedDate != table[1].playedDate) {
            // Points of a month that has closed can never enter the new one.
            doorkit::DoorLog("kept save " + name + " of " + common::WithoutPadding(kept[2].playerName) +
                             " belongs to the month before; dropped");
            continue;
        }
        const std::string key = common::FitField(kept[2].playerName, common::kNameWidth);
        table[RowOrLast(FindPlayerRow(table, key))] = kept[2];
        restored += (restored.empty() ? "" : ", ") + common::WithoutPadding(key);
    }
    if (done.empty()) return 0;
    rules::SortPlayerTable(table);
    if (!restored.empty() && !CommitTable(world, table, &why)) {
        doorkit::DoorSysopNote("The kept saves of " + restored + " could not be written yet (" + why + ").");
        return 0;
    }
    for (const std::string& name : done) std::filesystem::remove(name, ec);
    if (!restored.empty()) doorkit::DoorLog("kept saves written: " + restored);
    return static_cast<int>(done.size());
}

}  // namespace store
