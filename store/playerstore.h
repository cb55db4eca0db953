// store/playerstore.h — the month's player table on disk: created, loaded, and saved under the
// door directory's lock, with everything published from it following each write.
#pragma once
#include <optional>
#include <string>

#include "formats/playerfile.h"
#include "state/gamestate.h"

namespace store {

inline constexpr const char* kPlayerBackupName = "VEXLO.ply.bak";
// A caller's row that could not be saved because another process held the lock past its limit:
// this prefix and eight hex digits of his name.
inline constexpr const char* kKeptSavePrefix = "VEXLO.ply.kept-";

// The player file under whatever case it has in the directory; VEXLO.ply when there is none.
std::string PlayerFilePath();
// Whether a save of the player file could be made here (common/atomicfile.h's CanWriteFile),
// with `obstacle` when not: the call tells the sysop at its start, `vexlo check` calls it an error.
[[nodiscard]] bool CanSavePlayerFile(std::string* obstacle);

// Each write below publishes from the table written by what `world` holds (VEXLO.CFG's
// bulletins, VEXLO.INI's web files, the league), as CommitTable says.
//
// A new player file: every slot empty, dated `today`. False when it could not be written: with
// `error` the reason goes there, else to the sysop as a note.
[[nodiscard]] bool CreatePlayerFile(state::World& world, const std::string& today, std::string* error = nullptr);
// Slot 1 = the leader of table row 2 as last month's champion; slots 2..50 empty. False as
// CreatePlayerFile.
[[nodiscard]] bool ResetPlayerFile(state::World& world, const formats::PlayerTable& lastMonth, const std::string& today,
                                   std::string* error = nullptr);
// Keeps `image` (the player file as it was read) as VEXLO.ply.bak before an edit or a new month
// replaces it, with the player file's owner, group and mode; temporaries of killed backups go
// first. Call it under the door directory's lock. False with the reason when it cannot.
[[nodiscard]] bool KeepPlayerBackup(const std::string& image, std::string* error);
// Loads VEXLO.ply into `world.playerTable` (a damaged slot gets fresh marks of `world.date`'s
// month). False with a message when it cannot be read, or when it is no player file (empty,
// shorter than a slot, no date in slot 1): such a file is left for the sysop and the table stays
// as it was. `image`, when given, receives the bytes read (the sysop's edits keep them as the
// backup).
[[nodiscard]] bool LoadPlayerTable(state::World& world, std::string* error, std::string* image = nullptr);
// The one write of the player file: under the door directory's lock (taken again if the caller
// holds it already), leftover temporaries cleared, the table written whole, then published
// (bulletins, web files) by `world`'s configuration. False with the reason when it could not be
// written; nothing is published then.
[[nodiscard]] bool CommitTable(state::World& world, const formats::PlayerTable& table, std::string* error);

// The caller's row (2..50), the first empty row when none matches, or 0 when rows 2..50 hold
// 49 other players.
int FindPlayerRow(const formats::PlayerTable& table, const std::string& callerName);
enum class SaveOutcome {
    Saved,
    MonthClosed,  // another node began a new month during the call; its scores are refused
    NotWritten,   // the file could not be read or written (disk full, a file-size limit, ...)
    Deferred,     // the lock stayed busy: the row waits in a kept file for the next call
};
// Stores the caller's row (`world.caller.playerRow` of `world.playerTable`) into a fresh read of
// the file under the door directory's lock, ranks, and writes the file atomically. Updates
// `world.playerTable` and the caller's row to what was written.
//
// Every write of the player file (this save, the before-exit save, CreatePlayerFile and the
// monthly maintenance's ResetPlayerFile) goes through one step that, still under the lock and
// only once the file is written, hands the table just written to the publisher
// (store/publisher.h). A refused or failed save publishes nothing.
// When the lock is held by another process past its limit (or a signal ends the wait), the
// caller's row is kept in a file of his own (kKeptSavePrefix) and `error` says so.
[[nodiscard]] bool SavePlayerTable(state::World& world, std::string* error, SaveOutcome* outcome = nullptr);
// Writes into the player file, under the lock, the rows that saves kept for later (those of the
// month before are dropped), and removes their files. The number of kept files dealt with.
int RestoreKeptSaves(state::World& world);
// The player file as it stands now, read without the lock (every save replaces it whole), for
// what is published from it once a save's lock is let go; nullopt with `why` when it cannot be
// read. `world` gives the month its fresh day marks belong to.
[[nodiscard]] std::optional<formats::PlayerTable> CurrentPlayerTable(const state::World& world, std::string* why);

}  // namespace store
