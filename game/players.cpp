// game/players.cpp — the player file VEXLO.ply and the player table.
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
#include "game/players.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "doorkit/doorkit.h"
#include "doorkit/textnumber.h"
#include "game/atomicfile.h"
#include "game/config.h"
#include "game/doorlock.h"
#include "game/standings.h"
#include "game/sysopnote.h"

namespace game {
namespace {

inline constexpr int kNameOffset = 0;
inline constexpr int kPlayedDateOffset = 25;
inline constexpr int kBestGameOffset = 35;    // the champion's month total in slot 1
inline constexpr int kMonthScoreOffset = 39;  // the champion's best game in slot 1
inline constexpr int kLastOnDateOffset = 43;
inline constexpr int kDayMarksOffset = 53;
inline constexpr int kMarksWidth = 31;

bool IsControlByte(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 32 || b == 127;
}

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
    return static_cast<int32_t>(std::lround(limited));
}

// A name as shown and compared: control bytes dropped, blank-filled to 25.
std::string CleanName(std::string_view raw) {
    std::string name;
    for (char c : raw) {
        if (!IsControlByte(c)) name.push_back(c);
    }
    return FitField(name, kNameWidth);
}

// Other texts keep their width; a control byte becomes a blank.
std::string CleanText(std::string_view raw) {
    std::string text(raw);
    for (char& c : text) {
        if (IsControlByte(c)) c = ' ';
    }
    return text;
}

using doorkit::IsDateText;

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
    row.playerName = CleanName(slot.substr(kNameOffset, kNameWidth));
    // A slot without a name (zero bytes where a crash or a copy left a hole) belongs to nobody.
    if (row.playerName.find_first_not_of(' ') == std::string::npos) return EmptyPlayerRow();
    row.bestGame = doorkit::SignedNumText(GetFloat(slot, kBestGameOffset));
    row.monthScore = doorkit::SignedNumText(GetFloat(slot, kMonthScoreOffset));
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
    slot.replace(kNameOffset, kNameWidth, FitField(row.playerName, kNameWidth));
    slot.replace(kPlayedDateOffset, kDateWidth, FitField(row.playedDate, kDateWidth));
    PutFloat(slot, kBestGameOffset, TableNumber(row.bestGame));
    PutFloat(slot, kMonthScoreOffset, TableNumber(row.monthScore));
    slot.replace(kLastOnDateOffset, kDateWidth, FitField(row.lastOnDate, kDateWidth));
    slot.replace(kDayMarksOffset, kMarksWidth, FitField(row.dayMarks, kMarksWidth));
    return slot;
}

// The player file under whatever case it has in the directory; VEXLO.ply when there is none.
std::string PlayerFilePath() {
    std::string path = doorkit::ResolveFileName(kPlayerFileName);
    return path.empty() ? std::string(kPlayerFileName) : path;
}

// A new player's marks for the month being played, for the marks a damaged slot lost.
std::string ThisMonthsFreshMarks() {
    const DateState& date = TheWorld().date;
    return FreshDayMarks(date.curMonth, date.curYear);
}

}  // namespace

// The one write of the player file. Under the door's lock: whatever temporary file a killed
// writer left beside the player file is nobody's any more, and goes before it can pile up; then
// the table is written whole and, once it is on the disk, published from.
bool CommitTable(const PlayerTable& table, std::string* error) {
    DoorDirLock lock;
    const std::string path = PlayerFilePath();
    RemoveLeftoverTemporaries(path, std::chrono::seconds(0));
    if (!WriteFileAtomically(path, EncodePlayerTable(table), error)) return false;
    PublishStandings(table);
    return true;
}

namespace {

void CommitTableOrTellSysop(const PlayerTable& table) {
    std::string why;
    if (!CommitTable(table, &why)) SysopNote("The player file was not written: " + why);
}

int RowOrLast(int row) { return row == 0 ? kPlayerSlots : row; }

// Why the image is not a player file this program wrote, or empty when it is one. Slot 1 carries
// the date of the month's maintenance (blank only in a freshly created file, just before its
// first maintenance); without it the month check would take any damaged file for last month's
// and replace it with an empty table, losing what a sysop could still mend.
std::string DamageOf(std::string_view image) {
    if (image.size() < static_cast<size_t>(kSlotSize))
        return image.empty() ? "is empty" : "is too short to hold the champion's slot";
    const std::string_view stamp = image.substr(kPlayedDateOffset, kDateWidth);
    if (IsDateText(stamp) || stamp == std::string_view("          ")) return {};
    return "does not carry the month's date in its first slot";
}

}  // namespace

std::string FitField(std::string_view text, size_t width) {
    std::string field(text.substr(0, std::min(text.size(), width)));
    field.resize(width, ' ');
    return field;
}

std::string WithoutPadding(std::string_view field) {
    const size_t end = field.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string() : std::string(field.substr(0, end + 1));
}

int32_t TableNumber(const std::string& text) {
    const double value = LeadingNumber(text);
    const double limited = std::clamp(value, static_cast<double>(std::numeric_limits<int32_t>::min()),
                                      static_cast<double>(std::numeric_limits<int32_t>::max()));
    return static_cast<int32_t>(std::lround(limited));
}

PlayerRow EmptyPlayerRow() {
    PlayerRow row;
    row.playedDate = std::string(kDateWidth, ' ');
    row.monthScore = doorkit::SignedNumText(0);
    row.lastOnDate = std::string(kDateWidth, ' ');
    row.bestGame = doorkit::SignedNumText(0);
    row.playerName = FitField(kEmptyName, kNameWidth);
    row.dayMarks = std::string(kMarksWidth, '0');
    return row;
}

bool IsEmptyRow(const PlayerRow& row) { return row.playerName.starts_with("No One"); }

int DaysInMonth(int month, int year) {
    switch (month) {
        case 4: case 6: case 9: case 11:
            return 30;
        case 2: {
            const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
            return leap ? 29 : 28;
        }
        default:
            return 31;
    }
}

std::string FreshDayMarks(int month, int year) {
    const int days = DaysInMonth(month, year);
    std::string marks(kMarksWidth, '0');
    for (int d = days + 1; d <= kMarksWidth; ++d) marks[d - 1] = '1';
    return marks;
}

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
        table[n] = offset + kSlotSize <= all.size()
                       ? DecodeSlot(all.substr(offset, kSlotSize), n == 1, newPlayerMarks)
                       : EmptyPlayerRow();
    }
    return table;
}

void CreatePlayerFile(const std::string& today) {
    PlayerTable table;
    for (int n = 1; n <= kPlayerSlots; ++n) {
        table[n] = EmptyPlayerRow();
        table[n].lastOnDate = today;
    }
    CommitTableOrTellSysop(table);
}

void ResetPlayerFile(const PlayerTable& lastMonth, const std::string& today) {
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
    CommitTableOrTellSysop(table);
}

bool LoadPlayerTable(std::string* error, std::string* image) {
    const std::string path = PlayerFilePath();
    std::string bytes;
    std::string why;
    switch (ReadWholeFile(path, bytes, &why)) {
        case ReadResult::Ok:
            break;
        case ReadResult::Missing:
            if (error) *error = "The player file " + path + " is missing.";
            return false;
        case ReadResult::Unreadable:
            if (error) *error = "The player file cannot be read (" + why + "); it is left as it is.";
            return false;
    }
    if (const std::string damage = DamageOf(bytes); !damage.empty()) {
        if (error) {
            *error = "The player file " + path + " " + damage +
                     "; it is left as it is (remove it to start a fresh month).";
        }
        return false;
    }
    if (bytes.size() < static_cast<size_t>(kPlayerFileSize)) {
        SysopNote("The player file " + path + " is short (" + std::to_string(bytes.size()) +
                  " bytes); its missing slots are read as empty.");
    }
    TheWorld().playerTable = DecodePlayerTable(bytes, ThisMonthsFreshMarks());
    if (image) *image = std::move(bytes);
    return true;
}

std::string PlayerFileDamage(std::string_view image) { return DamageOf(image); }

std::vector<int> DamagedPlayerSlots(std::string_view image) {
    std::vector<int> damaged;
    for (int n = 2; n <= kPlayerSlots; ++n) {
        const size_t offset = static_cast<size_t>(n - 1) * kSlotSize;
        if (offset + kSlotSize > image.size()) break;
        const std::string_view slot = image.substr(offset, kSlotSize);
        if (CleanName(slot.substr(kNameOffset, kNameWidth)).starts_with("No One")) continue;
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

int FindPlayerRow(const PlayerTable& table, const std::string& callerName) {
    const std::string wanted = FitField(callerName, kNameWidth);
    for (int row = 2; row <= kPlayerSlots; ++row) {
        const std::string& name = table[row].playerName;
        if (name == wanted) return row;
        if (IsEmptyRow(table[row])) return row;
    }
    return 0;
}

void SortPlayerTable(PlayerTable& table) {
    // A stable exchange sort: a row moves up past every row with a strictly lower total and
    // stops behind the first with an equal or higher one.
    int p = 2;
    while (p <= kPlayerSlots - 1) {
        if (TableNumber(table[p + 1].monthScore) > TableNumber(table[p].monthScore)) {
            std::swap(table[p], table[p + 1]);
            if (p > 2) p -= 2;
        }
        ++p;
    }
}

bool SavePlayerTable(std::string* error, SaveOutcome* outcome) {
    SaveOutcome result = SaveOutcome::NotWritten;
    const bool saved = [&] {
        DoorDirLock lock;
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
                    if (error) *error = "A new month was started in the player file during this call; "
                                        "this call's scores belong to the month before and were not saved.";
                    return false;
                }
                break;
            case ReadResult::Missing:
                table = world.playerTable;
                break;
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
