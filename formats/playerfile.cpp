// formats/playerfile.cpp — the player file VEXLO.ply and the player table.
//
// The file is 50 slots of 84 bytes: name (25), date (10), float, float, date (10), day marks
// (31); floats are IEEE 754 single precision, little-endian. The table holds every field as
// text, numbers in the " 120" form, and writes each column back into the field it came from, so
// slot 1 (last month's champion, whose two floats stand the other way round) survives a load and
// a save unchanged.
//
// Several BBS nodes may share the door directory. A save therefore takes the directory's lock,
// reads the file afresh, puts only this caller's row into it, ranks and writes the whole file
// through a temporary file and a rename: callers on other nodes keep what they saved meanwhile,
// and a crash mid-write leaves the old file. Whatever is published from the table (the
// bulletins) is written in the same locked step, from the table just written, so the last save's
// standings are the ones that stay and a refused save publishes nothing.
#include "formats/playerfile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "common/plaintext.h"
#include "common/textnumber.h"
#include "common/atomicfile.h"
#include "formats/config.h"
#include "common/doorlock.h"

namespace formats {
namespace {

inline constexpr int kNameOffset = 0;
inline constexpr int kPlayedDateOffset = 25;
inline constexpr int kBestGameOffset = 35;    // the champion's month total in slot 1
inline constexpr int kMonthScoreOffset = 39;  // the champion's best game in slot 1
inline constexpr int kLastOnDateOffset = 43;
inline constexpr int kDayMarksOffset = 53;

void PutFloat(std::string& slot, int offset, int32_t value) {
    const auto bits = std::bit_cast<uint32_t>(static_cast<float>(value));
    for (int i = 0; i < 4; ++i) slot[offset + i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
}

// A whole number in 32 bits; a damaged float (NaN, infinite, huge) reads as 0 or the limit.
// Points are never negative, so a negative value is damage too and reads as 0: kept, it would
// rank the player below the empty rows, where the search for a caller's row never looks.
int32_t GetFloat(std::string_view slot, int offset) {
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(static_cast<unsigned char>(slot[offset + i])) << (8 * i);
    const double value = std::bit_cast<float>(bits);
    if (!std::isfinite(value) || value < 0) return 0;
    const double limited = std::min(value, static_cast<double>(std::numeric_limits<int32_t>::max()));
    return static_cast<int32_t>(common::NearestWhole(limited));
}

// A name as shown and compared: control bytes dropped, blank-filled to 25.
std::string CleanName(std::string_view raw) {
    return common::FitField(common::WithoutControlBytes(raw), common::kNameWidth);
}

// Other texts keep their width; a control byte becomes a blank.
std::string CleanText(std::string_view raw) {
    std::string text(raw);
    for (char& c : text) {
        if (common::IsControlByte(static_cast<unsigned char>(c))) c = ' ';
    }
    return text;
}

using common::IsDateText;

bool IsDayMark(char c) { return c == '0' || c == '1' || c == '2'; }

// A player's date as the table keeps it: mm-dd-yyyy, or blanks for none. Anything else (a torn
// write, another program's bytes) reads as no date, as a new player's row has before its first
// save, so it is neither shown nor written back.
std::string CheckedDate(std::string_view field) {
    const std::string text = CleanText(field);
    if (IsDateText(text) || text.find_first_not_of(' ') == std::string::npos) return text;
    return std::string(kDateWidth, ' ');
}

// A player's day marks with every character that is no mark read as a new player's mark for
// that day, so a damaged mark neither hands out a turn twice nor takes one away for good.
std::string CheckedMarks(std::string_view field, std::string_view newPlayerMarks) {
    std::string marks(field);
    for (size_t d = 0; d < marks.size(); ++d) {
        if (!IsDayMark(marks[d])) marks[d] = d < newPlayerMarks.size() ? newPlayerMarks[d] : '0';
    }
    return marks;
}

// Slot 1 (last month's champion) is kept as it stands; a player slot's dates and marks are
// checked, because the game acts on them: the marks decide the daily turn and the dates are
// shown and written back.
PlayerRow DecodeSlot(std::string_view slot, bool championSlot, std::string_view newPlayerMarks) {
    PlayerRow row;
    row.playerName = CleanName(slot.substr(kNameOffset, common::kNameWidth));
    // A slot without a name (zero bytes where a crash or a copy left a hole) belongs to nobody.
    if (row.playerName.find_first_not_of(' ') == std::string::npos) return EmptyPlayerRow();
    row.bestGame = common::SignedNumText(GetFloat(slot, kBestGameOffset));
    row.monthScore = common::SignedNumText(GetFloat(slot, kMonthScoreOffset));
    if (championSlot) {
        row.playedDate = CleanText(slot.substr(kPlayedDateOffset, kDateWidth));
        row.lastOnDate = CleanText(slot.substr(kLastOnDateOffset, kDateWidth));
        row.dayMarks = CleanText(slot.substr(kDayMarksOffset, kMarksWidth));
    } else {
        row.playedDate = CheckedDate(slot.substr(kPlayedDateOffset, kDateWidth));
        row.lastOnDate = CheckedDate(slot.substr(kLastOnDateOffset, kDateWidth));
        row.dayMarks = CheckedMarks(slot.substr(kDayMarksOffset, kMarksWidth), newPlayerMarks);
    }
    return row;
}

std::string EncodeSlot(const PlayerRow& row) {
    std::string slot(kSlotSize, ' ');
    slot.replace(kNameOffset, common::kNameWidth, common::FitField(row.playerName, common::kNameWidth));
    slot.replace(kPlayedDateOffset, kDateWidth, common::FitField(row.playedDate, kDateWidth));
    PutFloat(slot, kBestGameOffset, TableNumber(row.bestGame));
    PutFloat(slot, kMonthScoreOffset, TableNumber(row.monthScore));
    slot.replace(kLastOnDateOffset, kDateWidth, common::FitField(row.lastOnDate, kDateWidth));
    slot.replace(kDayMarksOffset, kMarksWidth, common::FitField(row.dayMarks, kMarksWidth));
    return slot;
}

}  // namespace

std::string PlayerFileSizeNote(size_t size) {
    const std::string counted = "(" + std::to_string(size) + " of " + std::to_string(kPlayerFileSize) + " bytes)";
    if (size < static_cast<size_t>(kPlayerFileSize))
        return "is short " + counted + "; its missing slots are read as empty";
    if (size > static_cast<size_t>(kPlayerFileSize)) {
        return "is longer than its " + std::to_string(kPlayerSlots) + " slots " + counted + "; what follows slot " +
               std::to_string(kPlayerSlots) + " is not read, and the next save leaves it out";
    }
    return {};
}

int32_t TableNumber(const std::string& text) {
    const double value = LeadingNumber(text);
    const double limited = std::clamp(value, static_cast<double>(std::numeric_limits<int32_t>::min()),
                                      static_cast<double>(std::numeric_limits<int32_t>::max()));
    return static_cast<int32_t>(common::NearestWhole(limited));
}

PlayerRow EmptyPlayerRow() {
    PlayerRow row;
    row.playedDate = std::string(kDateWidth, ' ');
    row.monthScore = common::SignedNumText(0);
    row.lastOnDate = std::string(kDateWidth, ' ');
    row.bestGame = common::SignedNumText(0);
    row.playerName = common::FitField(kEmptyName, common::kNameWidth);
    row.dayMarks = std::string(kMarksWidth, '0');
    return row;
}

bool IsEmptySlotName(std::string_view name) { return name.starts_with("No One"); }

bool IsEmptyRow(const PlayerRow& row) { return IsEmptySlotName(row.playerName); }

std::string EncodePlayerTable(const PlayerTable& table) {
    std::string bytes;
    bytes.reserve(kPlayerFileSize);
    for (int n = 1; n <= kPlayerSlots; ++n) bytes += EncodeSlot(table[n]);
    return bytes;
}

PlayerTable DecodePlayerTable(const std::string& bytes, std::string_view newPlayerMarks) {
    PlayerTable table;
    const std::string_view all(bytes);
    for (int n = 1; n <= kPlayerSlots; ++n) {
        const size_t offset = static_cast<size_t>(n - 1) * kSlotSize;
        table[n] = offset + kSlotSize <= all.size() ? DecodeSlot(all.substr(offset, kSlotSize), n == 1, newPlayerMarks)
                                                    : EmptyPlayerRow();
    }
    return table;
}

// Slot 1 carries the date of the month's maintenance (blank only in a freshly created file, just
// before its first maintenance); without it the month check would take any damaged file for last
// month's and replace it with an empty table, losing what a sysop could still mend.
bool IsPlayerFileImage(std::string_view image, std::string* damage) {
    const auto damaged = [damage](const char* why) {
        if (damage) *damage = why;
        return false;
    };
    if (image.size() < static_cast<size_t>(kSlotSize))
        return damaged(image.empty() ? "is empty" : "is too short to hold the champion's slot");
    const std::string_view stamp = image.substr(kPlayedDateOffset, kDateWidth);
    if (IsDateText(stamp) || stamp == std::string_view("          ")) return true;
    return damaged("does not carry the month's date in its first slot");
}

std::vector<int> DamagedPlayerSlots(std::string_view image) {
    std::vector<int> damaged;
    for (int n = 2; n <= kPlayerSlots; ++n) {
        const size_t offset = static_cast<size_t>(n - 1) * kSlotSize;
        if (offset + kSlotSize > image.size()) break;
        const std::string_view slot = image.substr(offset, kSlotSize);
        if (IsEmptySlotName(CleanName(slot.substr(kNameOffset, common::kNameWidth)))) continue;
        // What the load would mend is what is damaged.
        const auto dateDamaged = [](std::string_view field) { return CheckedDate(field) != CleanText(field); };
        const std::string_view marks = slot.substr(kDayMarksOffset, kMarksWidth);
        if (dateDamaged(slot.substr(kPlayedDateOffset, kDateWidth)) ||
            dateDamaged(slot.substr(kLastOnDateOffset, kDateWidth)) ||
            !std::all_of(marks.begin(), marks.end(), IsDayMark)) {
            damaged.push_back(n);
        }
    }
    return damaged;
}

}  // namespace formats
