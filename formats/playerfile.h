// formats/playerfile.h — the player file VEXLO.ply (50 slots of 84 bytes) and the player table.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <array>

namespace formats {

inline constexpr int kPlayerSlots = 50;
inline constexpr int kSlotSize = 84;
inline constexpr int kPlayerFileSize = kPlayerSlots * kSlotSize;

// One row of the player table, held as texts the way the game shows and compares them.
struct PlayerRow {
    std::string playedDate;  // 10 characters
    std::string monthScore;  // decimal text, " 120"
    std::string lastOnDate;  // 10 characters
    std::string bestGame;    // decimal text
    std::string playerName;  // 25 characters, blank-filled
    std::string dayMarks;    // 31 characters: "0" open, "1" no such day, "2" played
};

// rows[1..50]; rows[0] unused.
using PlayerTable = std::array<PlayerRow, kPlayerSlots + 1>;

inline constexpr const char* kPlayerFileName = "VEXLO.ply";
inline constexpr const char* kEmptyName = "No One Yet";

inline constexpr int kDateWidth = 10;
inline constexpr int kMarksWidth = 31;  // day marks, one per day of the longest month

// The numeric value of a number held as text in the table (" 120" gives 120), kept in 32 bits.
int32_t TableNumber(const std::string& text);
// A row without a player: "No One Yet", blank dates, 0 points, 31 open day marks.
PlayerRow EmptyPlayerRow();
// A row without a player: every empty slot's name begins "No One", and a call looks for its row
// only up to the first such one.
bool IsEmptyRow(const PlayerRow& row);
// Whether `name` is one the door keeps for empty slots (it begins "No One"): no player may carry it.
bool IsEmptySlotName(std::string_view name);

// File image <-> table. Decoding a short image reads the missing slots as empty rows. In player
// slots (2..50) a date that is no mm-dd-yyyy reads as none and a character of the day marks
// that is no mark reads as `newPlayerMarks` has it for that day (a new player's marks for the
// month, FreshDayMarks; "0", open, where it is shorter); slot 1 is taken as it stands.
std::string EncodePlayerTable(const PlayerTable& table);
PlayerTable DecodePlayerTable(const std::string& bytes, std::string_view newPlayerMarks = {});

// What the size of a player file other than 50 slots means for the door, or "" for 50 slots:
// missing slots read as empty; bytes after slot 50 are not read, and the next save leaves them
// out.
std::string PlayerFileSizeNote(size_t size);
// Whether a file image is a player file this program wrote; false, with `damage` saying why,
// when it is empty, too short or has no date in slot 1.
[[nodiscard]] bool IsPlayerFileImage(std::string_view image, std::string* damage);
// Slots 2..50 of an image whose name is a player's but whose dates or day marks are not what the
// door writes (dates mm-dd-yyyy or blank, marks of "0", "1" and "2").
std::vector<int> DamagedPlayerSlots(std::string_view image);

}  // namespace formats
