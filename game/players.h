// game/players.h — the player file VEXLO.ply (50 slots of 84 bytes) and the player table.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/gamestate.h"

namespace game {

inline constexpr const char* kPlayerFileName = "VEXLO.ply";
inline constexpr const char* kEmptyName = "No One Yet";

inline constexpr int kNameWidth = 25;
inline constexpr int kDateWidth = 10;

// `text` cut or blank-filled on the right to `width` characters, as the file's text fields are.
std::string FitField(std::string_view text, size_t width);
// A field's text without the blanks that fill it on the right ("Ann Ray   " gives "Ann Ray"), as
// the log and the sysop's notes show names.
std::string WithoutPadding(std::string_view field);
// The numeric value of a number held as text in the table (" 120" gives 120), kept in 32 bits.
int32_t TableNumber(const std::string& text);
// A row without a player: "No One Yet", blank dates, 0 points, 31 open day marks.
PlayerRow EmptyPlayerRow();
// A row without a player: every empty slot's name begins "No One", and a call looks for its row
// only up to the first such one.
bool IsEmptyRow(const PlayerRow& row);

int DaysInMonth(int month, int year);        // Gregorian
std::string FreshDayMarks(int month, int year);

// File image <-> table. Decoding a short image reads the missing slots as empty rows. In player
// slots (2..50) a date that is no mm-dd-yyyy reads as none and a character of the day marks
// that is no mark reads as `newPlayerMarks` has it for that day (a new player's marks for the
// month, FreshDayMarks; "0", open, where it is shorter); slot 1 is taken as it stands.
std::string EncodePlayerTable(const PlayerTable& table);
PlayerTable DecodePlayerTable(const std::string& bytes, std::string_view newPlayerMarks = {});

void CreatePlayerFile(const std::string& today);
// Slot 1 = the leader of table row 2 as last month's champion; slots 2..50 empty.
void ResetPlayerFile(const PlayerTable& lastMonth, const std::string& today);
// Loads VEXLO.ply into TheWorld().playerTable. False with a message when it cannot be read, or
// when it is no player file (empty, shorter than a slot, no date in slot 1): such a file is left
// for the sysop and the table stays as it was. `image`, when given, receives the bytes read (the
// sysop's edits keep them as the backup).
bool LoadPlayerTable(std::string* error, std::string* image = nullptr);
// The one write of the player file: under the door directory's lock (taken again if the caller
// holds it already), leftover temporaries cleared, the table written whole, then published
// (bulletins, web files). False with the reason when it could not be written; nothing is
// published then.
bool CommitTable(const PlayerTable& table, std::string* error);
// Why a file image is no player file (empty, too short, no date in slot 1), or empty when it is.
std::string PlayerFileDamage(std::string_view image);
// Slots 2..50 of an image whose name is a player's but whose dates or day marks are not what the
// door writes (dates mm-dd-yyyy or blank, marks of "0", "1" and "2").
std::vector<int> DamagedPlayerSlots(std::string_view image);

// The caller's row (2..50), the first empty row when none matches, or 0 when rows 2..50 hold
// 49 other players.
int FindPlayerRow(const PlayerTable& table, const std::string& callerName);
// Stable ranking of rows 2..50 by month total, best first; row 1 never moves.
void SortPlayerTable(PlayerTable& table);
enum class SaveOutcome {
    Saved,
    MonthClosed,  // another node began a new month during the call; its scores are refused
    NotWritten,   // the file could not be read or written (disk full, a file-size limit, ...)
};
// Stores the caller's row into a fresh read of the file under the door directory's lock, ranks,
// and writes the file atomically. Updates TheWorld().playerTable to what was written.
//
// Every write of the player file (this save, the before-exit save, CreatePlayerFile and the
// monthly maintenance's ResetPlayerFile) goes through one step that, still under the lock and
// only once the file is written, calls PublishStandings with the table just written
// (game/standings.h). A refused or failed save publishes nothing.
bool SavePlayerTable(std::string* error, SaveOutcome* outcome = nullptr);

}  // namespace game
