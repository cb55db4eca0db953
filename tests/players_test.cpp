// tests/players_test.cpp — VEXLO.ply: the slot format, loading, finding the caller's row, the
// ranking, the day marks, and saving under the lock so that two nodes keep each other's scores.
#include "common/falsewarnings.h"
#include "formats/playerfile.h"

#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <random>

#include "common/plaintext.h"
#include "common/disk.h"
#include "common/doorlock.h"
#include "tests/rules_fixture.h"
#include "store/playerstore.h"
#include "rules/days.h"
#include "rules/ranking.h"

namespace {

using formats::PlayerRow;
using formats::PlayerTable;
using state::TheWorld;

// Stored names are blank-filled to 25 columns, so an expected name has to pass through here before
// it can equal a decoded playerName; a bare "Bob" would not match.
std::string Name25(const std::string& name) { return common::FitField(name, 25); }

// The numbers are kept as text made by SignedNumText, which puts a blank where the minus sign
// would stand: 345 becomes " 345". Mind the argument order: the month's total comes first, the
// best game second.
PlayerRow Player(const std::string& name, long total, long best = 0, const std::string& marks = std::string(31, '0')) {
    PlayerRow row;
    row.playedDate = "06-10-2026";
    row.monthScore = doorkit::SignedNumText(total);
    row.lastOnDate = "06-10-2026";
    row.bestGame = doorkit::SignedNumText(best);
    row.playerName = Name25(name);
    row.dayMarks = marks;
    return row;
}

// A month's table: champion in row 1, the given players from row 2, empty rows after them.
PlayerTable Table(const std::vector<PlayerRow>& players) {
    // Rows count from 1. The copy below has no bounds check, so at most 49 players fit, in rows 2
    // to 50.
    PlayerTable table;
    for (int n = 1; n <= formats::kPlayerSlots; ++n) table[n] = formats::EmptyPlayerRow();
    table[1] = Player("Old Champion", 111, 2222);
    table[1].playedDate = table[1].lastOnDate = "06-01-2026";
    for (size_t i = 0; i < players.size(); ++i) table[2 + i] = players[i];
    return table;
}

// The bytes are shifted out low byte first, so the result does not depend on the byte order of the
// machine running the test. 0x43AC8000 comes out as 00 80 AC 43.
std::string Floats(uint32_t first, uint32_t second) {
    std::string bytes;
    for (uint32_t v : {first, second})
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return bytes;
}

// One slot written out by hand: name, date, two little-endian floats (as bit patterns), date,
// marks.
std::string Slot(const std::string& name, const std::string& date1, uint32_t float35, uint32_t float39,
                 const std::string& date2, const std::string& marks) {
    // The widths 25 + 10 + 4 + 4 + 10 + 31 make 84 bytes, which puts the fields at offsets 0, 25,
    // 35, 39, 43 and 53. The substr calls in the tests below rely on these offsets.
    std::string slot = Name25(name) + common::FitField(date1, 10) + Floats(float35, float39) +
                       common::FitField(date2, 10) + common::FitField(marks, 31);
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so cannot
    // stand in a function that returns a string.
    EXPECT_EQ(slot.size(), 84u);
    return slot;
}

// The expected numbers are given as IEEE single bit patterns, so that the encoder is checked
// against fixed bytes and not against another conversion. For example 0x43AC8000 has exponent 8
// and fraction 1.34765625, and 256 * 1.34765625 is 345.
inline constexpr uint32_t kFloat0 = 0x00000000;
inline constexpr uint32_t kFloat345 = 0x43AC8000;
inline constexpr uint32_t kFloat1234 = 0x449A4000;
inline constexpr uint32_t kFloat74400 = 0x47915000;

// Both dates are blank here. The files written by CreatePlayerFile and ResetPlayerFile carry a
// date in one of the two fields, so their tests build their own expected slot.
std::string EmptySlotBytes() { return Slot("No One Yet", "", kFloat0, kFloat0, "", std::string(31, '0')); }

class PlayersTest : public rules_test::RulesTest {};

// The two floats swap meaning between slot 1 and the player slots. Decoding must undo the swap by
// slot number and encoding must redo it, or the champion's total would appear as his best game.
TEST_F(PlayersTest, SlotOneHoldsTheChampionsTotalWherePlayersHoldTheirBestGame) {
    // Slot 1: champion with 1234 points last month (offset 35) and a best game of 345 (offset 39).
    // Slot 2: a player with a best game of 345 (offset 35) and 1234 points this month (offset 39).
    std::string image =
        Slot("Champ Ion", "06-01-2026", kFloat1234, kFloat345, "06-01-2026", std::string(28, '2') + "111") +
        Slot("Ann Ray", "06-14-2026", kFloat345, kFloat1234, "06-14-2026", "2202" + std::string(27, '0'));
    // Two slots are written above, and 48 empty ones bring the image to 50 * 84 = 4200 bytes.
    for (int n = 3; n <= 50; ++n) image += EmptySlotBytes();
    ASSERT_EQ(image.size(), 4200u);

    const PlayerTable table = formats::DecodePlayerTable(image);
    EXPECT_EQ(table[1].playerName, Name25("Champ Ion"));
    EXPECT_EQ(table[1].bestGame, " 1234");  // the champion's points, read by the score screens
    EXPECT_EQ(table[1].monthScore, " 345");
    EXPECT_EQ(table[1].playedDate, "06-01-2026");
    EXPECT_EQ(table[2].monthScore, " 1234");
    EXPECT_EQ(table[2].bestGame, " 345");
    EXPECT_EQ(table[2].dayMarks, "2202" + std::string(27, '0'));
    EXPECT_EQ(table[3].playerName, Name25("No One Yet"));

    // Going back to the same bytes proves that the encoder swaps slot 1's floats just as the
    // decoder does, and that blank dates and marks survive the trip.
    EXPECT_EQ(formats::EncodePlayerTable(table), image);
}

TEST_F(PlayersTest, EncodingWritesLittleEndianSinglesOfTheNumbersValues) {
    // 74400 does not fit in 16 bits, so a conversion through a short integer anywhere on the way
    // would show up here.
    PlayerTable table = Table({Player("Max Points", 74400, 800)});
    const std::string image = formats::EncodePlayerTable(table);
    ASSERT_EQ(image.size(), 4200u);
    const std::string slot2 = image.substr(84, 84);
    // In a player slot the best game, 800, comes first at offset 35, and the month's total follows
    // at offset 39.
    EXPECT_EQ(slot2.substr(35, 8), Floats(0x44480000 /* 800 */, kFloat74400));
    EXPECT_EQ(slot2.substr(0, 25), Name25("Max Points"));
    EXPECT_EQ(slot2.substr(25, 10), "06-10-2026");
    EXPECT_EQ(slot2.substr(43, 10), "06-10-2026");
    EXPECT_EQ(formats::DecodePlayerTable(image)[2].monthScore, " 74400");
}

TEST_F(PlayersTest, TextFieldsAreCutOrBlankFilledToTheirWidth) {
    // The encoder checks widths, not contents: "6-1-26" is no valid date, yet it is written as it
    // stands with four blanks behind it. Short marks are likewise filled with blanks, not with
    // '0'.
    PlayerTable table = Table({});
    table[2] = Player("A Name Of More Than Twenty-Five Letters", 5);
    table[2].playedDate = "6-1-26";
    table[2].dayMarks = "22";
    const std::string slot2 = formats::EncodePlayerTable(table).substr(84, 84);
    EXPECT_EQ(slot2.substr(0, 25), "A Name Of More Than Twent");
    EXPECT_EQ(slot2.substr(25, 10), "6-1-26    ");
    EXPECT_EQ(slot2.substr(53, 31), "22" + std::string(29, ' '));
}

TEST_F(PlayersTest, AShortFileReadsItsMissingSlotsAsEmpty) {
    // The file comes to 84 + 84 + 40 = 208 bytes. The 40 bytes of the third slot hold a complete
    // name and date, so a loader that used a partial slot would show Ann Ray a second time in row
    // 3.
    const std::string champion =
        Slot("Champ Ion", "06-01-2026", kFloat1234, kFloat345, "06-01-2026", std::string(31, '2'));
    const std::string player = Slot("Ann Ray", "06-14-2026", kFloat0, kFloat345, "06-14-2026", std::string(31, '0'));
    // Two whole slots and a broken third.
    dir.Write("VEXLO.ply", champion + player + player.substr(0, 40));
    std::string error;
    ASSERT_TRUE(store::LoadPlayerTable(state::TheWorld(), &error)) << error;
    const PlayerTable& table = TheWorld().playerTable;
    EXPECT_EQ(table[2].playerName, Name25("Ann Ray"));
    EXPECT_EQ(table[2].monthScore, " 345");
    for (int n = 3; n <= 50; ++n) {
        EXPECT_EQ(table[n].playerName, Name25("No One Yet")) << n;
        EXPECT_EQ(table[n].monthScore, " 0") << n;
        EXPECT_EQ(table[n].dayMarks, std::string(31, '0')) << n;
    }
    // The load succeeds in spite of the missing slots, so the console message is the sign that the
    // file was cut off.
    ASSERT_FALSE(fake.console->messages.empty());
    EXPECT_NE(fake.console->messages.back().find("short"), std::string::npos);
}

TEST_F(PlayersTest, NamesLoseTheirControlBytesAndZeroFilledSlotsAreEmpty) {
    std::string image = Slot("Champ Ion", "06-01-2026", kFloat0, kFloat0, "06-01-2026", std::string(31, '0'));
    std::string bell = Slot("", "06-14-2026", kFloat0, kFloat345, "06-14-2026", std::string(31, '0'));
    // The literal is split after \x1b because a hex escape takes in every hex digit that follows,
    // and the "a" of "ay" is one. Without the three control bytes the text reads "Ann Ray".
    const std::string dirty =
        "Ann\x07 R\x1b"
        "ay\x7f";
    // As many bytes are replaced as are put in, so the slot keeps its 84 bytes and the fields
    // behind the name stay at their offsets.
    bell.replace(0, dirty.size(), dirty);
    image += bell;
    // Slot 3 is nothing but zero bytes. Its name has no printable character left, and the row must
    // then read as "No One Yet" and not as a player with a blank name.
    image += std::string(84, '\0');
    for (int n = 4; n <= 50; ++n) image += EmptySlotBytes();
    const PlayerTable table = formats::DecodePlayerTable(image);
    EXPECT_EQ(table[2].playerName, Name25("Ann Ray"));
    EXPECT_EQ(table[2].monthScore, " 345");
    EXPECT_EQ(table[3].playerName, Name25("No One Yet"));
    EXPECT_EQ(table[3].monthScore, " 0");
}

// A player slot's dates and marks are what the game acts on: damage there reads as a new
// player's row would have it, the rest of the row as it stands. Slot 1 is taken as it is.
TEST_F(PlayersTest, DamagedDatesAndMarksOfPlayerSlotsReadAsANewPlayersRow) {
    struct Case {
        const char* what;
        std::string playedDate, lastOnDate, marks;
        std::string wantPlayed, wantLastOn, wantMarks;
    };
    const std::string blank(10, ' ');
    // These marks are handed to the decoder as the pattern for repairs: a damaged mark takes the
    // character at the same position in it. In the "marks" case the X on day 2 becomes '0', while
    // the damaged days 29 to 31 become '1', since February 2026 lacks them.
    const std::string february = rules::FreshDayMarks(2, 2026);  // days 29-31 are "1"
    const Case cases[] = {
        {"sound", "06-14-2026", "06-14-2026", "2202" + std::string(27, '0'), "06-14-2026", "06-14-2026",
         "2202" + std::string(27, '0')},
        {"blank dates", blank, blank, std::string(31, '0'), blank, blank, std::string(31, '0')},
        {"month 13", "13-14-2026", "06-14-2026", std::string(31, '0'), blank, "06-14-2026", std::string(31, '0')},
        {"day 00", "06-00-2026", "06-14-2026", std::string(31, '0'), blank, "06-14-2026", std::string(31, '0')},
        {"letters", "ab-cd-efgh", "06/14/2026", std::string(31, '0'), blank, blank, std::string(31, '0')},
        {"marks", "06-14-2026", "06-14-2026", "2X2" + std::string(25, '0') + "9\x01 ", "06-14-2026", "06-14-2026",
         "202" + std::string(25, '0') + "111"},
    };
    for (const Case& c : cases) {
        // Slot 1 gets a bad date and bad marks in each case, to show that the repair of player
        // slots does not touch the champion's row.
        std::string image =
            Slot("Champ Ion", "06-01-2026", kFloat0, kFloat0, "xx-yy-zzzz", std::string(30, '7') + "Q") +
            Slot("Ann Ray", c.playedDate, kFloat345, kFloat1234, c.lastOnDate, c.marks);
        for (int n = 3; n <= 50; ++n) image += EmptySlotBytes();
        const PlayerTable table = formats::DecodePlayerTable(image, february);
        EXPECT_EQ(table[2].playedDate, c.wantPlayed) << c.what;
        EXPECT_EQ(table[2].lastOnDate, c.wantLastOn) << c.what;
        EXPECT_EQ(table[2].dayMarks, c.wantMarks) << c.what;
        EXPECT_EQ(table[2].monthScore, " 1234") << c.what;
        EXPECT_EQ(table[1].lastOnDate, "xx-yy-zzzz") << c.what;
        EXPECT_EQ(table[1].dayMarks, std::string(30, '7') + "Q") << c.what;
    }
}

// NaN and infinity have no whole number and read as 0. Halves go up: 0.5 must give 1, where
// rounding to the even neighbour would give 0, and 123.5 gives 124.
TEST_F(PlayersTest, DamagedFloatsReadAsWholeNumbers) {
    std::string image = EmptySlotBytes() +
                        Slot("Nan Player", "06-14-2026", 0x7FC00000 /* NaN */, 0x7F800000 /* inf */, "", "") +
                        Slot("Half Point", "06-14-2026", 0x3F000000 /* 0.5 */, 0x42F70000 /* 123.5 */, "", "");
    const PlayerTable table = formats::DecodePlayerTable(image);
    EXPECT_EQ(table[2].bestGame, " 0");
    EXPECT_EQ(table[2].monthScore, " 0");
    EXPECT_EQ(table[3].bestGame, " 1");
    EXPECT_EQ(table[3].monthScore, " 124");
}

TEST_F(PlayersTest, AnUnreadablePlayerFileIsNeitherLoadedNorOverwritten) {
    // A directory under the file's name exists but cannot be read as a file. Unlike removed read
    // permission, this also holds when the tests run as root.
    std::filesystem::create_directory(dir.path() / "VEXLO.ply");
    // Memory is filled beforehand to show that a failed load leaves the table in place instead of
    // clearing it.
    TheWorld().playerTable = Table({Player("Ann Ray", 10)});
    std::string error;
    EXPECT_FALSE(store::LoadPlayerTable(state::TheWorld(), &error));
    EXPECT_NE(error.find("VEXLO.ply"), std::string::npos) << error;
    EXPECT_EQ(TheWorld().playerTable[2].playerName, Name25("Ann Ray"));

    // The save has to read the file before it writes. When that reading fails it must give up,
    // because going on would replace scores it has not seen.
    TheWorld().caller.playerRow = 2;
    error.clear();
    EXPECT_FALSE(store::SavePlayerTable(state::TheWorld(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "VEXLO.ply"));
}

TEST_F(PlayersTest, AMissingPlayerFileFailsToLoadWithAMessage) {
    std::string error;
    EXPECT_FALSE(store::LoadPlayerTable(state::TheWorld(), &error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

// A new file carries the date in the second date field and leaves the played date blank, the
// reverse of what ResetPlayerFile does for its empty slots.
TEST_F(PlayersTest, CreatePlayerFileWritesFiftyEmptySlotsDatedInTheLastOnField) {
    ASSERT_TRUE(store::CreatePlayerFile(state::TheWorld(), "06-15-2026"));
    const std::string image = dir.Read("VEXLO.ply");
    ASSERT_EQ(image.size(), 4200u);
    const std::string expected = Slot("No One Yet", "", kFloat0, kFloat0, "06-15-2026", std::string(31, '0'));
    for (int n = 0; n < 50; ++n) EXPECT_EQ(image.substr(84 * n, 84), expected) << "slot " << n + 1;
}

TEST_F(PlayersTest, ResetPlayerFileMakesTheLeaderChampionWithTheFloatsTurned) {
    // Row 2 holds the highest total, 1234, and becomes slot 1 of the new month. Its dates are
    // replaced by the new day, its marks are carried over, and both the old champion and Bob drop
    // out.
    PlayerTable lastMonth = Table({Player("Ann Ray", 1234, 345, std::string(30, '2') + "1"), Player("Bob", 10, 10)});
    ASSERT_TRUE(store::ResetPlayerFile(state::TheWorld(), lastMonth, "07-01-2026"));
    const std::string image = dir.Read("VEXLO.ply");
    ASSERT_EQ(image.size(), 4200u);
    EXPECT_EQ(image.substr(0, 84),
              Slot("Ann Ray", "07-01-2026", kFloat1234, kFloat345, "07-01-2026", std::string(30, '2') + "1"));
    // Here the played date is filled and the last-on date is blank, unlike in the slots that
    // CreatePlayerFile writes.
    const std::string empty = Slot("No One Yet", "07-01-2026", kFloat0, kFloat0, "", std::string(31, '0'));
    for (int n = 1; n < 50; ++n) EXPECT_EQ(image.substr(84 * n, 84), empty) << "slot " << n + 1;

    // Loaded again, the champion's total is where the score screens read it.
    std::string error;
    ASSERT_TRUE(store::LoadPlayerTable(state::TheWorld(), &error)) << error;
    EXPECT_EQ(TheWorld().playerTable[1].bestGame, " 1234");
}

// With no players, row 2 is an empty row and is promoted like any leader. As champion it gets both
// dates, while the empty slots below it get just the played date.
TEST_F(PlayersTest, ResetWithoutPlayersMakesNoOneYetTheChampion) {
    ASSERT_TRUE(store::ResetPlayerFile(state::TheWorld(), Table({}), "07-01-2026"));
    EXPECT_EQ(dir.Read("VEXLO.ply").substr(0, 84),
              Slot("No One Yet", "07-01-2026", kFloat0, kFloat0, "07-01-2026", std::string(31, '0')));
}

// For a caller who is not stored, expected is the first empty row, so a result alone does not say
// whether he was found.
struct FindCase {
    const char* what;
    std::vector<std::string> stored;  // names in rows 2.. (the rest empty)
    std::string caller;
    int expected;
};

// The comparison covers the full 25 columns. A prefix match would give "Ann" the row of "Annette
// Ray", and taking a row as empty by its first words would hand "No One Special" to somebody else.
TEST_F(PlayersTest, FindPlayerRowMatchesWholeNamesAndStopsAtTheFirstEmptyRow) {
    const FindCase cases[] = {
        {"exact name", {"Ann Ray", "Bob Day"}, "Bob Day", 3},
        {"the beginning of a stored name is no match", {"Annette Ray"}, "Ann", 3},
        {"a longer name is no match", {"Ann"}, "Ann Ray", 3},
        {"case counts", {"ann ray"}, "Ann Ray", 3},
        {"a caller named No One finds his row", {"No One Special", "Bob"}, "No One Special", 2},
        {"a name over 25 letters matches its first 25",
         {"Bartholomew Fitzgerald-Smythe"},
         "Bartholomew Fitzgerald-Smythe",
         2},
        {"first empty row for a new caller", {"Ann", "Bob", "Cy"}, "Dee", 5},
        {"an empty table gives row 2", {}, "Ann", 2},
    };
    for (const auto& c : cases) {
        std::vector<PlayerRow> players;
        for (const auto& name : c.stored) players.push_back(Player(name, 5));
        EXPECT_EQ(store::FindPlayerRow(Table(players), c.caller), c.expected) << c.what;
    }
}

// The 49 players fill rows 2 to 50. A result of 0 means neither a match nor an empty row; it must
// not be used as an index, and the caller has to choose a row himself.
TEST_F(PlayersTest, FindPlayerRowReportsNoneWhenFortyNineOthersHoldTheRows) {
    std::vector<PlayerRow> players;
    for (int i = 0; i < 49; ++i) players.push_back(Player("Player " + std::to_string(i), 100 - i));
    const PlayerTable table = Table(players);
    EXPECT_EQ(store::FindPlayerRow(table, "Newcomer"), 0);
    EXPECT_EQ(store::FindPlayerRow(table, "Player 48"), 50);
}

struct MonthCase {
    int month;
    int year;
    int days;
};

// Century years are leap years only when 400 divides them: 2000 and 2400 have a 29th of February,
// 1900 and 2100 do not.
TEST(DaysInMonth, FollowsTheGregorianCalendar) {
    const MonthCase cases[] = {
        {2, 2100, 28}, {2, 2000, 29},  {2, 2024, 29},  {2, 2023, 28}, {2, 1900, 28},
        {2, 2400, 29}, {2, 1988, 29},  {1, 2026, 31},  {4, 2026, 30}, {6, 2026, 30},
        {9, 2026, 30}, {11, 2026, 30}, {12, 2026, 31}, {7, 2026, 31}, {8, 2026, 31},
    };
    for (const auto& c : cases) EXPECT_EQ(common::DaysInMonth(c.month, c.year), c.days) << c.month << "/" << c.year;
}

// A date in a file names a day the calendar has: the player file, the bulletins and the web page
// all ask this one question, so a hand-edited 02-30 is no date anywhere.
TEST(IsDateText, NamesOnlyDaysTheCalendarHas) {
    struct Case {
        const char* text;
        bool date;
    };
    const Case cases[] = {
        {"02-28-2026", true},  {"02-29-2024", true},  {"02-29-2026", false}, {"02-30-2026", false},
        {"02-29-2100", false}, {"02-29-2000", true},  {"04-30-2026", true},  {"04-31-2026", false},
        {"12-31-2026", true},  {"13-01-2026", false}, {"00-10-2026", false}, {"06-00-2026", false},
        {"6-15-2026", false},  {"06/15/2026", false}, {"06-15-20x6", false}, {"          ", false},
    };
    for (const auto& c : cases) EXPECT_EQ(common::IsDateText(c.text), c.date) << '"' << c.text << '"';
}

// Position n in the marks stands for day n. Days the month has start as '0' and days it lacks as
// '1', so February 2100 gives 28 zeros and three ones.
TEST(FreshDayMarks, MarksTheDaysAMonthDoesNotHave) {
    EXPECT_EQ(rules::FreshDayMarks(2, 2100), std::string(28, '0') + "111");
    EXPECT_EQ(rules::FreshDayMarks(2, 2000), std::string(29, '0') + "11");
    EXPECT_EQ(rules::FreshDayMarks(2, 2024), std::string(29, '0') + "11");
    EXPECT_EQ(rules::FreshDayMarks(6, 2026), std::string(30, '0') + "1");
    EXPECT_EQ(rules::FreshDayMarks(1, 2026), std::string(31, '0'));
}

// Starts at row 2, since row 1 is the champion and takes no part in the ranking.
std::vector<std::string> NamesInOrder(const PlayerTable& table, int rows) {
    std::vector<std::string> names;
    for (int n = 2; n < 2 + rows; ++n) {
        std::string name = table[n].playerName;
        // For a name that is all blanks the search gives npos, and npos + 1 wraps to 0, so the
        // whole string is erased and an empty name results.
        name.erase(name.find_last_not_of(' ') + 1);
        names.push_back(name);
    }
    return names;
}

struct SortCase {
    const char* what;
    std::vector<std::pair<std::string, long>> before;
    std::vector<std::string> after;
};

TEST(SortPlayerTable, RanksByMonthTotalKeepingTheOrderOfEqualTotals) {
    // Empty rows take part with a total of 0 and get no special treatment. Players with 0 stay
    // ahead of them because equal totals keep their order, and a player with -5 falls below all of
    // them to row 50. Each after list names just the first rows of the result.
    const SortCase cases[] = {
        {"a climber passes everyone below", {{"A", 50}, {"B", 40}, {"C", 30}, {"D", 90}}, {"D", "A", "B", "C"}},
        {"equal totals keep their order", {{"A", 50}, {"B", 50}, {"C", 70}, {"D", 50}}, {"C", "A", "B", "D"}},
        {"a late equal stays behind", {{"A", 80}, {"B", 60}, {"C", 80}}, {"A", "C", "B"}},
        {"players with 0 stay ahead of empty rows", {{"A", 0}, {"B", 0}, {"C", 5}}, {"C", "A", "B", "No One Yet"}},
        {"a negative total sinks below the empty rows", {{"A", -5}, {"B", 0}, {"C", 3}}, {"C", "B", "No One Yet"}},
        {"already ranked", {{"A", 3}, {"B", 2}, {"C", 1}}, {"A", "B", "C"}},
    };
    for (const auto& c : cases) {
        std::vector<PlayerRow> players;
        for (const auto& [name, total] : c.before) players.push_back(Player(name, total));
        PlayerTable table = Table(players);
        const PlayerRow champion = table[1];
        rules::SortPlayerTable(table);
        EXPECT_EQ(NamesInOrder(table, static_cast<int>(c.after.size())), c.after) << c.what;
        EXPECT_EQ(table[1].playerName, champion.playerName) << c.what;
    }
}

TEST(SortPlayerTable, AgreesWithAStableSortOnAFullTable) {
    // The fixed seed gives the same 50 tables on each run, so a failing round can be repeated.
    std::mt19937 random(20260615);
    for (int round = 0; round < 50; ++round) {
        std::vector<PlayerRow> players;
        VEXLO_FALSE_RESTRICT_BEGIN
        for (int i = 0; i < 49; ++i)
            players.push_back(Player("P" + std::to_string(i), static_cast<long>(random() % 8)));
        VEXLO_FALSE_RESTRICT_END
        PlayerTable table = Table(players);
        std::vector<PlayerRow> expected(players);
        // The comparison must be a strict "greater". With >= equal rows would each come before the
        // other, which std::stable_sort does not allow.
        std::stable_sort(expected.begin(), expected.end(), [](const PlayerRow& a, const PlayerRow& b) {
            return formats::TableNumber(a.monthScore) > formats::TableNumber(b.monthScore);
        });
        rules::SortPlayerTable(table);
        for (int i = 0; i < 49; ++i) ASSERT_EQ(table[2 + i].playerName, expected[i].playerName) << "round " << round;
    }
}

// ---- Saving -----------------------------------------------------------------------------------

class SaveTest : public PlayersTest {
protected:
    // The file and the table in memory as the start-up leaves them, the caller in `row`.
    void StartCall(const PlayerTable& table, const std::string& name, int row) {
        dir.Write("VEXLO.ply", formats::EncodePlayerTable(table));
        std::string error;
        // A fatal assertion in a helper leaves the helper, not the test that called it.
        ASSERT_TRUE(store::LoadPlayerTable(state::TheWorld(), &error)) << error;
        auto& caller = TheWorld().caller;
        caller.callerName = name;
        caller.playerRow = row;
        PlayerRow& mine = TheWorld().playerTable[row];
        // A caller who is not in the file yet gets a fresh row in memory only; the file does not
        // know him until the first save. Both checks are needed: for a newcomer FindPlayerRow
        // returns the first empty row, which can equal row, and for a full table it returns 0.
        if (store::FindPlayerRow(TheWorld().playerTable, name) != row || mine.playerName != Name25(name)) {
            mine = Player(name, 0);
        }
    }
    // Changes memory only and marks the points as unsaved. The flag goes down when SavePlayerTable
    // succeeds and stays up when it fails.
    void Score(long total, long best) {
        PlayerRow& mine = TheWorld().playerTable[TheWorld().caller.playerRow];
        mine.monthScore = doorkit::SignedNumText(total);
        mine.bestGame = doorkit::SignedNumText(best);
        TheWorld().caller.scoresUnsaved = true;
    }
    // Reads the file anew on each call, so the tests see what was written and not what the table
    // in memory holds.
    PlayerTable OnDisk() const { return formats::DecodePlayerTable(dir.Read("VEXLO.ply")); }
};

TEST_F(SaveTest, TheCallerClimbsAndIsFollowedToTheNewRow) {
    std::vector<PlayerRow> players;
    for (int i = 0; i < 8; ++i) players.push_back(Player("P" + std::to_string(i), 100 - 10 * i));
    players.push_back(Player("Climber", 5));  // row 10
    StartCall(Table(players), "Climber", 10);
    Score(95, 60);  // passes P1 (90) and below: row 3
    std::string error;
    ASSERT_TRUE(store::SavePlayerTable(state::TheWorld(), &error)) << error;
    // The ranking moves the caller from row 10 to row 3, and playerRow must follow. Row 10 now
    // belongs to P7, whose score a later save would overwrite if the old number were kept.
    EXPECT_EQ(TheWorld().caller.playerRow, 3);
    EXPECT_FALSE(TheWorld().caller.scoresUnsaved);
    EXPECT_EQ(NamesInOrder(OnDisk(), 3), (std::vector<std::string>{"P0", "Climber", "P1"}));
    EXPECT_EQ(TheWorld().playerTable[3].playerName, Name25("Climber"));

    // A second save in the same call stores into row 3.
    Score(150, 60);
    // 150 passes the 100 of P0, so the caller moves up once more and P0 drops to row 3.
    ASSERT_TRUE(store::SavePlayerTable(state::TheWorld(), &error)) << error;
    EXPECT_EQ(TheWorld().caller.playerRow, 2);
    EXPECT_EQ(OnDisk()[2].monthScore, " 150");
    EXPECT_EQ(OnDisk()[3].playerName, Name25("P0"));
}

TEST_F(SaveTest, TheFileStaysFortyTwoHundredBytesWithSlotOneUnchanged) {
    StartCall(Table({Player("Ann", 30), Player("Bob", 20)}), "Bob", 3);
    const std::string before = dir.Read("VEXLO.ply");
    Score(50, 50);
    std::string error;
    ASSERT_TRUE(store::SavePlayerTable(state::TheWorld(), &error)) << error;
    const std::string after = dir.Read("VEXLO.ply");
    ASSERT_EQ(after.size(), 4200u);
    // Slot 1 is decoded and encoded again in the course of a save, so equal bytes also show that
    // its swapped floats came back to their places.
    EXPECT_EQ(after.substr(0, 84), before.substr(0, 84));
    EXPECT_EQ(after.substr(84, 25), Name25("Bob"));
    EXPECT_EQ(after.substr(168, 25), Name25("Ann"));
    // No temporary file is left beside it.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const auto name = entry.path().filename().string();
        // The lock file may stay in the directory and is left out of the count. What remains must
        // be VEXLO.ply alone.
        if (name != "VEXLO.LCK") ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST_F(SaveTest, AnotherNodesSaveSinceTheLoadIsKept) {
    StartCall(Table({Player("Ann", 30)}), "Newcomer", 3);
    // Meanwhile another node saves two callers of its own.
    dir.Write("VEXLO.ply",
              formats::EncodePlayerTable(Table({Player("Ann", 70), Player("Zed", 40), Player("Yan", 35)})));
    Score(50, 50);
    std::string error;
    // The save reads the file again and puts only the caller's own row into it. Ann therefore
    // keeps the 70 from disk and not the 30 in this call's memory, and 50 ranks the newcomer
    // between her and Zed with 40.
    ASSERT_TRUE(store::SavePlayerTable(state::TheWorld(), &error)) << error;
    EXPECT_EQ(NamesInOrder(OnDisk(), 4), (std::vector<std::string>{"Ann", "Newcomer", "Zed", "Yan"}));
    EXPECT_EQ(OnDisk()[2].monthScore, " 70");
    EXPECT_EQ(TheWorld().caller.playerRow, 3);
    // The merged table also replaces the one in memory, so the screens that follow show the other
    // node's players.
    EXPECT_EQ(NamesInOrder(TheWorld().playerTable, 4), NamesInOrder(OnDisk(), 4));
}

// Row 3 was empty when this call loaded the file, but Zed holds it now. The row has to be looked
// up again by name in the fresh table; storing by the old number would wipe out Zed. The newcomer
// goes to row 4 and stays there with his 10.
TEST_F(SaveTest, ACallerWhoseRowAnotherNodeTookGetsTheNextFreeRow) {
    StartCall(Table({Player("Ann", 30)}), "Newcomer", 3);
    dir.Write("VEXLO.ply", formats::EncodePlayerTable(Table({Player("Ann", 30), Player("Zed", 40)})));
    Score(10, 10);
    std::string error;
    ASSERT_TRUE(store::SavePlayerTable(state::TheWorld(), &error)) << error;
    EXPECT_EQ(NamesInOrder(OnDisk(), 3), (std::vector<std::string>{"Zed", "Ann", "Newcomer"}));
}

TEST_F(SaveTest, The50thCallerReplacesTheLastRow) {
    std::vector<PlayerRow> players;
    VEXLO_FALSE_RESTRICT_BEGIN
    for (int i = 0; i < 49; ++i) players.push_back(Player("P" + std::to_string(i), 200 - i));
    VEXLO_FALSE_RESTRICT_END
    StartCall(Table(players), "Newcomer", 50);
    Score(160, 80);
    std::string error;
    ASSERT_TRUE(store::SavePlayerTable(state::TheWorld(), &error)) << error;
    const PlayerTable disk = OnDisk();
    // The file is full and lacks the newcomer, so his row goes over row 50. That has to happen
    // before the ranking, while the last row still holds the lowest total, the 152 of P48.
    EXPECT_EQ(store::FindPlayerRow(disk, "P48"), 0);  // the lowest is gone
    EXPECT_EQ(disk[store::FindPlayerRow(disk, "Newcomer")].monthScore, " 160");
    // P0..P40 hold 200..160; the newcomer's 160 ranks behind the equal P40.
    EXPECT_EQ(TheWorld().caller.playerRow, 43);
}

TEST_F(SaveTest, AMonthBegunByAnotherNodeIsNotMixedWithThisCallsScores) {
    StartCall(Table({Player("Ann", 30)}), "Ann", 2);
    PlayerTable newMonth = Table({});
    // Row 1 now has another name and other dates than the table this call loaded, and Ann is no
    // longer among the players. Merging her 80 points would carry last month's score into the new
    // month.
    newMonth[1] = Player("Ann", 30, 30);
    newMonth[1].playedDate = newMonth[1].lastOnDate = "07-01-2026";
    dir.Write("VEXLO.ply", formats::EncodePlayerTable(newMonth));
    const std::string before = dir.Read("VEXLO.ply");
    Score(80, 50);
    std::string error;
    EXPECT_FALSE(store::SavePlayerTable(state::TheWorld(), &error));
    EXPECT_NE(error.find("month"), std::string::npos) << error;
    EXPECT_EQ(dir.Read("VEXLO.ply"), before);
    // The refused points stay marked as unsaved, since they have not reached the file.
    EXPECT_TRUE(TheWorld().caller.scoresUnsaved);
}

TEST_F(SaveTest, ASaveInsideTheDoorLockDoesNotWaitForItself) {
    StartCall(Table({Player("Ann", 30)}), "Ann", 2);
    Score(40, 40);
    // The test holds the lock itself while the save asks for it. Locks made with flock belong to
    // the open file, so opening the lock file a second time in the same process and locking it
    // again would wait for ever; the nested request has to be recognised.
    common::DoorDirLock lock;
    ASSERT_TRUE(lock.held());
    std::string error;
    EXPECT_TRUE(store::SavePlayerTable(state::TheWorld(), &error)) << error;
    ASSERT_TRUE(store::CreatePlayerFile(state::TheWorld(), "06-15-2026"));
    EXPECT_EQ(dir.Read("VEXLO.ply").size(), 4200u);
}

// A call killed between writing its temporary file and renaming it leaves that file behind;
// the next save, under the lock, clears it, so such files never pile up in the door directory.
TEST_F(SaveTest, TemporariesLeftByKilledSavesAreClearedByTheNextSave) {
    StartCall(Table({Player("Ann", 30)}), "Ann", 2);
    dir.Write("VEXLO.ply.Kx3b9Q", "torn half of a killed save");
    dir.Write("VEXLO.ply.7hHa0z", "another");
    // The clearing goes by the form of the name: the two leftovers end in six characters, this
    // copy in three. A wider pattern would delete files the sysop made himself.
    dir.Write("VEXLO.ply.old", "the sysop's copy");
    Score(40, 40);
    std::string error;
    ASSERT_TRUE(store::SavePlayerTable(state::TheWorld(), &error)) << error;
    EXPECT_FALSE(dir.Exists("VEXLO.ply.Kx3b9Q"));
    EXPECT_FALSE(dir.Exists("VEXLO.ply.7hHa0z"));
    EXPECT_TRUE(dir.Exists("VEXLO.ply.old"));
    EXPECT_EQ(formats::TableNumber(OnDisk()[2].monthScore), 40);
}

// The save puts a new file in place of the old one, and a new file has a mode of its own, so the
// old mode must be copied over before the exchange.
TEST_F(SaveTest, AnExistingFilesPermissionsAreKept) {
    StartCall(Table({Player("Ann", 30)}), "Ann", 2);
    std::filesystem::permissions(dir.path() / "VEXLO.ply", std::filesystem::perms(0640));
    Score(40, 40);
    std::string error;
    ASSERT_TRUE(store::SavePlayerTable(state::TheWorld(), &error)) << error;
    EXPECT_EQ(std::filesystem::status(dir.path() / "VEXLO.ply").permissions(), std::filesystem::perms(0640));
}

// Two processes, each a call of its own on its own node, load the same file and save at the
// same moment, many times over. Without the lock and the fresh read one would lose the other's
// row.
TEST_F(SaveTest, TwoNodesSavingAtOnceKeepBothCallers) {
    dir.Write("VEXLO.ply", formats::EncodePlayerTable(Table({Player("Ann", 30)})));
    constexpr int kSaves = 25;
    // Each child has two pipes: on ready it tells the parent that it has loaded, on go it waits
    // for leave to save. Index 0 is the end for reading, 1 the end for writing.
    int ready[2][2];
    int go[2][2];
    pid_t children[2];
    const char* names[2] = {"Node One Caller", "Node Two Caller"};
    for (int c = 0; c < 2; ++c) {
        ASSERT_EQ(pipe(ready[c]), 0);
        ASSERT_EQ(pipe(go[c]), 0);
        // After the fork each child has its own copy of TheWorld, as two nodes would. Only the
        // file and the lock are shared.
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            // The child reports trouble through its exit status, because a failed assertion there
            // would not reach the parent's test result: 2 is a failed load, 3 a failed pipe, 4 a
            // failed save.
            int status = 0;
            for (int i = 1; i <= kSaves && status == 0; ++i) {
                std::string error;
                if (!store::LoadPlayerTable(state::TheWorld(), &error)) status = 2;
                auto& world = TheWorld();
                world.caller.callerName = names[c];
                int row = store::FindPlayerRow(world.playerTable, names[c]);
                if (row == 0) row = 50;
                // FindPlayerRow may have returned an empty row, or row 50 was taken by force
                // above; in both cases the name differs and a new row is started.
                if (world.playerTable[row].playerName != Name25(names[c])) world.playerTable[row] = Player(names[c], 0);
                world.caller.playerRow = row;
                // The total tells round and child apart: after round 25 the first child must have
                // 250 and the second 251.
                world.playerTable[row].monthScore = doorkit::SignedNumText(10 * i + c);
                char byte = 'r';
                // The child stops between its load and its save, so it goes into the save with a
                // table that the other child's save may already have made out of date.
                if (write(ready[c][1], &byte, 1) != 1 || read(go[c][0], &byte, 1) != 1) status = 3;
                if (status == 0 && !store::SavePlayerTable(state::TheWorld(), &error)) status = 4;
            }
            // _exit skips the exit handlers and the buffered output inherited from the parent,
            // which would otherwise run or appear twice.
            _exit(status);
        }
    }
    for (int i = 0; i < kSaves; ++i) {
        char byte = 0;
        // Both children must have reported before either is released. Releasing the first one
        // early would let it finish its save before the other had loaded, and the clash would not
        // take place.
        for (int c = 0; c < 2; ++c) ASSERT_EQ(read(ready[c][0], &byte, 1), 1);
        byte = 'g';
        for (int c = 0; c < 2; ++c) ASSERT_EQ(write(go[c][1], &byte, 1), 1);
    }
    for (int c = 0; c < 2; ++c) {
        int status = -1;
        ASSERT_EQ(waitpid(children[c], &status, 0), children[c]);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << names[c];
    }
    const PlayerTable disk = OnDisk();
    for (int c = 0; c < 2; ++c) {
        const int row = store::FindPlayerRow(disk, names[c]);
        ASSERT_GE(row, 2);
        // The row number alone proves little, as an absent name gives the first empty row, which
        // is also 2 or more. The name in the row shows that the caller's entry survived.
        EXPECT_EQ(disk[row].playerName, Name25(names[c]));
        EXPECT_EQ(disk[row].monthScore, doorkit::SignedNumText(10 * kSaves + c)) << names[c];
    }
    EXPECT_EQ(disk[store::FindPlayerRow(disk, "Ann")].monthScore, " 30");
    EXPECT_EQ(dir.Read("VEXLO.ply").size(), 4200u);
}

}  // namespace

// A save whose flush or lock fails keeps the file as it was and the caller's points as unsaved,
// so the before-exit save tries again and the sysop reads why.
namespace {
// Passes each call on to the real disk except the one step it is named after, so a test can break
// a save at a chosen point.
class DiskFailingAt : public common::DiskInterface {
public:
    explicit DiskFailingAt(const char* step) : step_(step) {}
    int Fsync(int fd) override { return Fails("fsync") ? -1 : DiskInterface::Fsync(fd); }
    int Flock(int fd, int operation) override {
        // Unlocking is let through even when "flock" is the failing step; only requests for a lock
        // are refused.
        return (operation & LOCK_UN) == 0 && Fails("flock") ? -1 : DiskInterface::Flock(fd, operation);
    }
    int Rename(const std::string& from, const std::string& to) override {
        return Fails("rename") ? -1 : DiskInterface::Rename(from, to);
    }

private:
    bool Fails(const char* step) {
        if (step_ != step) return false;
        // errno is set as a failing system call would set it, so the code under test can build its
        // message from it.
        errno = EIO;
        return true;
    }
    std::string step_;
};
}  // namespace

TEST_F(SaveTest, AFailingStepOfTheDiskLosesNothingAndSaysWhy) {
    const struct {
        const char* step;
        const char* told;
    } cases[] = {{"fsync", "cannot flush"}, {"rename", "cannot replace"}, {"flock", "cannot lock"}};
    // StartCall writes the file and the table anew in each turn, so one failing step does not
    // affect the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        StartCall(Table({Player("Ann", 30), Player("Bob", 20)}), "Bob", 3);
        const std::string before = dir.Read("VEXLO.ply");
        Score(90, 90);
        DiskFailingAt disk(c.step);
        std::string error;
        {
            // The inner block ends the replacement before the second save below, which then works
            // on the real disk.
            common::ScopedDisk scoped(disk);
            EXPECT_FALSE(store::SavePlayerTable(state::TheWorld(), &error));
        }
        EXPECT_NE(error.find(c.told), std::string::npos) << error;
        EXPECT_EQ(dir.Read("VEXLO.ply"), before);
        EXPECT_TRUE(TheWorld().caller.scoresUnsaved);
        // The disk mended, the same points are saved once.
        ASSERT_TRUE(store::SavePlayerTable(state::TheWorld(), &error)) << error;
        // Score is not called again: the 90 points kept in memory from the failed attempt are
        // enough to lift Bob past Ann's 30.
        EXPECT_EQ(NamesInOrder(OnDisk(), 2), (std::vector<std::string>{"Bob", "Ann"}));
    }
}
