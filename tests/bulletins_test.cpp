// tests/bulletins_test.cpp — the plain and the colour-coded bulletin byte for byte, which of
// them are written, and the top-twelve score screen.
#include "common/plaintext.h"
#include "publish/bulletins.h"

#include "common/doorlock.h"
#include "common/textnumber.h"
#include "formats/playerfile.h"
#include "tests/rules_fixture.h"
#include "rules/days.h"
#include "game/topscores.h"

namespace {

using formats::PlayerRow;
using formats::PlayerTable;
using state::Step;
using state::TheWorld;

// Builds a row whose month score and best game are the same total and whose two dates are the same
// day. The day marks are daysPlayed times '2', then '0' up to 31 marks: 7 days give seven '2' and
// twenty-four '0'. daysPlayed must lie between 0 and 31, since 31 minus a larger number wraps
// round to a huge unsigned length.
PlayerRow Player(const std::string& name, long total, const std::string& lastOn, int daysPlayed) {
    PlayerRow row;
    row.playerName = common::FitField(name, 25);
    row.playedDate = lastOn;
    row.lastOnDate = lastOn;
    row.monthScore = doorkit::SignedNumText(total);
    row.bestGame = doorkit::SignedNumText(total);
    row.dayMarks =
        std::string(static_cast<size_t>(daysPlayed), '2') + std::string(31 - static_cast<size_t>(daysPlayed), '0');
    return row;
}

// Three players and the empty rows after them; the champion had 500 points.
PlayerTable ThreePlayers() {
    PlayerTable table;
    // The table counts from 1. Filling all 50 rows first leaves rows 5 to 50 empty once the four
    // below are set.
    for (int n = 1; n <= 50; ++n) table[n] = formats::EmptyPlayerRow();
    // Row 1 is the champion's. The score lists start at row 2, so these 44 points must not turn up
    // among the twelve.
    table[1] = Player("Champ Ion", 44, "06-01-2026", 20);
    table[1].bestGame = " 500";
    // 1234 points over 7 days is 176.28, which the lists show as 176.
    table[2] = Player("Ann Ray", 1234, "06-14-2026", 7);
    // No day played: the average must not divide by zero, and the lists show the 35 points
    // themselves.
    table[3] = Player("Bob Day", 35, "06-14-2026", 0);
    // This name is exactly 25 characters long, so it fills its field with no padding.
    table[4] = Player("Cyrus Bartholomew Smithee", 0, "06-12-2026", 2);
    return table;
}

std::string Times(int n, const char* piece) {
    std::string text;
    for (int i = 0; i < n; ++i) text += piece;
    return text;
}

// One horizontal rule of the table, with the corner and joint characters as arguments because the
// top, middle and bottom rules differ in nothing else. The width is 4 blanks, 27 + 12 + 9 + 8 + 8
// = 64 dashes and 6 corners or joints: 74 characters before the CR LF.
std::string ColumnRule(const char* left, const char* joint, const char* right) {
    return std::string("    ") + left + Times(27, "\xC4") + joint + Times(12, "\xC4") + joint + Times(9, "\xC4") +
           joint + Times(8, "\xC4") + joint + Times(8, "\xC4") + right + "\r\n";
}

std::string ExpectedPlain() {
    std::string out;
    out += "    \xDA" + Times(68, "\xC4") + "\xBF\r\n";
    // The plain title has two blanks before the dash and the colour title has one; the blanks at
    // the right make up for it, so both fill the 68 columns between the edges.
    out += "    \xB3                    V E X L O  - Last Month Champ                   \xB3\r\n";
    out += "    \xC3" + Times(68, "\xC4") + "\xB4\r\n";
    out += "    \xB3          Champ Ion                 With  500  Points !             \xB3\r\n";
    out += ColumnRule("\xC3", "\xC2", "\xB4");
    // The literal is split before "Average" because a hex escape takes in all hex digits that
    // follow it: \xB3 directly followed by A would be read as one number too big for a char.
    out +=
        "    \xB3  Player's Name            \xB3  Last On!  \xB3 Scores  \xB3No.Days \xB3"
        "Average \xB3\r\n";
    out += ColumnRule("\xC3", "\xC5", "\xB4");
    // The blank after the right edge belongs to the expected bytes and makes the player rows 75
    // characters long, one more than the other lines.
    out += "    \xB3 Ann Ray                   \xB3 06-14-2026 \xB3    1234 \xB3      7 \xB3    176 \xB3 \r\n";
    out += "    \xB3 Bob Day                   \xB3 06-14-2026 \xB3      35 \xB3      0 \xB3     35 \xB3 \r\n";
    out += "    \xB3 Cyrus Bartholomew Smithee \xB3 06-12-2026 \xB3       0 \xB3      2 \xB3      0 \xB3 \r\n";
    // Three players leave nine of the twelve rows to fill.
    for (int i = 0; i < 9; ++i)
        out += "    \xB3 No One Yet                \xB3            \xB3       0 \xB3      0 \xB3      0 \xB3 \r\n";
    out += ColumnRule("\xC0", "\xC1", "\xD9");
    return out;
}

std::string ExpectedColour() {
    std::string out;
    out += "@X0B    \xDA" + Times(68, "\xC4") + "\xBF\r\n";
    out += "@X0B    \xB3@X4F                    V E X L O - Last Month Champ                    @X0B\xB3\r\n";
    // The rules carry no colour code of their own; they keep the colour set by the last code of
    // the line before.
    out += "    \xC3" + Times(68, "\xC4") + "\xB4\r\n";
    out += "@X0B    \xB3 @X0C         Champ Ion                 With  500  Points !@X0B             \xB3\r\n";
    out += ColumnRule("\xC3", "\xC2", "\xB4");
    out +=
        "@X0B    \xB3@X0D  Name                     @X0B\xB3@X0D  Last On!  @X0B\xB3@X0D Scores  @X0B\xB3"
        "@X0DNo.Plays@X0B\xB3@X0D"
        "Average @X0B\xB3\r\n";
    out += ColumnRule("\xC3", "\xC5", "\xB4");
    // The padding of a number stands before its colour code, and one blank stays with the number:
    // 1234 has three blanks ahead of the code, 35 has five and 0 has six, so each score still
    // takes 8 columns on the screen.
    out +=
        "    @X0B\xB3 @X0C"
        "Ann Ray                   @X0B\xB3 @X0B"
        "06-14-2026@X0B \xB3   @X0F 1234@X0B \xB3     @X0D 7"
        "@X0B \xB3   @X0A 176 @X0B\xB3 \r\n";
    out +=
        "    @X0B\xB3 @X0C"
        "Bob Day                   @X0B\xB3 @X0B"
        "06-14-2026@X0B \xB3     @X0F 35@X0B \xB3     @X0D 0"
        "@X0B \xB3    @X0A 35 @X0B\xB3 \r\n";
    out +=
        "    @X0B\xB3 @X0C"
        "Cyrus Bartholomew Smithee @X0B\xB3 @X0B"
        "06-12-2026@X0B \xB3      @X0F 0@X0B \xB3     @X0D 2"
        "@X0B \xB3     @X0A 0 @X0B\xB3 \r\n";
    for (int i = 0; i < 9; ++i)
        out +=
            "    @X0B\xB3 @X0CNo One Yet                @X0B\xB3 @X0B          @X0B \xB3      @X0F 0@X0B \xB3     @X0D "
            "0"
            "@X0B \xB3     @X0A 0 @X0B\xB3 \r\n";
    out += ColumnRule("\xC0", "\xC1", "\xD9");
    return out;
}

// Splits at CR LF and drops the line ends. After the loop pos stands just past the last CR LF, so
// text left over without a line end shows as pos being less than the size. The check is an EXPECT
// because an ASSERT cannot be used in a function that returns a value.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    for (size_t end; (end = text.find("\r\n", pos)) != std::string::npos; pos = end + 2)
        lines.push_back(text.substr(pos, end - pos));
    EXPECT_EQ(pos, text.size()) << "every line ends in CR LF";
    return lines;
}

std::string WithoutColourCodes(const std::string& line) {
    std::string plain;
    for (size_t i = 0; i < line.size(); ++i) {
        // A code is four characters, @X and two more, and is skipped whole: 3 here and 1 by the
        // loop. One cut off by the end of the line does not count as a code and stays as text.
        if (line.compare(i, 2, "@X") == 0 && i + 3 < line.size()) {
            i += 3;
            continue;
        }
        plain.push_back(line[i]);
    }
    return plain;
}

TEST(CountPlayedDays, CountsThePlayedMarks) {
    EXPECT_EQ(rules::CountPlayedDays(std::string(31, '0')), 0);
    EXPECT_EQ(rules::CountPlayedDays(std::string(31, '2')), 31);
    // The '2' alone marks a played day: the two in "2120" count, while the '1' and '0' marks do
    // not.
    EXPECT_EQ(rules::CountPlayedDays("2120" + std::string(27, '1')), 2);
    // The count goes by the marks that are there, so a text shorter than 31 is no error.
    EXPECT_EQ(rules::CountPlayedDays(""), 0);
}

TEST(PlainBulletin, MatchesByteForByte) {
    const std::string text = publish::PlainBulletin(ThreePlayers(), common::FitField("Champ Ion", 25), 500);
    EXPECT_EQ(text, ExpectedPlain());
    const auto lines = Lines(text);
    ASSERT_EQ(lines.size(), 20u);
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].size(), i >= 7 && i <= 18 ? 75u : 74u) << "line " << i + 1;
}

TEST(ColourBulletin, MatchesByteForByte) {
    const std::string text = publish::ColourBulletin(ThreePlayers(), common::FitField("Champ Ion", 25), 500);
    EXPECT_EQ(text, ExpectedColour());
}

TEST(ColourBulletin, ReadsOnTheScreenAsWideAsThePlainOne) {
    const auto plain = Lines(publish::PlainBulletin(ThreePlayers(), "Champ Ion", 500));
    const auto colour = Lines(publish::ColourBulletin(ThreePlayers(), "Champ Ion", 500));
    ASSERT_EQ(plain.size(), colour.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        const std::string shown = WithoutColourCodes(colour[i]);
        EXPECT_EQ(shown.size(), plain[i].size()) << "line " << i + 1;
        // The text is compared for the player rows alone, since the title and the headings are
        // worded differently in the two bulletins. For the other lines the width has to do.
        if (i >= 7 && i <= 18) {
            EXPECT_EQ(shown, plain[i]) << "line " << i + 1;
        }
    }
}

TEST(PlainBulletin, ChampionPointsOfManyDigitsFillTheLine) {
    // The name is passed without padding here, and the expected line still has it in a field of
    // 25, so the bulletin pads it itself. 74400 has two digits more than 500 and takes two of the
    // blanks before the right edge.
    const auto lines = Lines(publish::PlainBulletin(ThreePlayers(), "Champ Ion", 74400));
    EXPECT_EQ(lines[3], "    \xB3          Champ Ion                 With  74400  Points !           \xB3");
}

TEST(PlainBulletin, TheFirstTwelvePlayersAreListed) {
    PlayerTable table = ThreePlayers();
    // The scores already fall with the row number, from 998 in row 2 to 950 in row 50.
    for (int n = 2; n <= 50; ++n) table[n] = Player("Player " + std::to_string(n), 1000 - n, "06-14-2026", 1);
    const auto lines = Lines(publish::PlainBulletin(table, "Champ Ion", 500));
    EXPECT_EQ(lines[7].substr(6, 25), common::FitField("Player 2", 25));
    EXPECT_EQ(lines[18].substr(6, 25), common::FitField("Player 13", 25));
    EXPECT_EQ(lines.size(), 20u);
}

// A BBS shows the bulletins through its own colour codes: a name that carries one (a pipe code, a
// backtick code, @X, Ctrl-A, a one-byte CSI) must not colour or move anything, in either bulletin,
// as a player or as the champion. Each lead-in is replaced one for one, so the columns hold.
TEST(Bulletins, NamesCarryNoColourCodes) {
    // The last two names use octal escapes, which end after three digits. \233 is the byte 0x9B,
    // and the 2 after it stays a character of its own; a hex escape would have swallowed it.
    const std::string raw[] = {"|04Red Baron", "`01Blue", "@X4FFlash", "\001Hbold", "\2332J Clear"};
    for (const std::string& name : raw) {
        PlayerTable table = ThreePlayers();
        table[2] = Player(name, 900, "06-14-2026", 1);
        for (const std::string& text :
             {publish::PlainBulletin(table, name, 900), publish::ColourBulletin(table, name, 900)}) {
            std::string withoutOwnCodes = text;
            // The colour bulletin's own @X codes are its own; only the name's must be gone.
            for (size_t at = withoutOwnCodes.find("@X0"); at != std::string::npos; at = withoutOwnCodes.find("@X0"))
                withoutOwnCodes.erase(at, 4);
            withoutOwnCodes.erase(std::remove(withoutOwnCodes.begin(), withoutOwnCodes.end(), '@'),
                                  withoutOwnCodes.end());
            // For the name with @X this is the check that counts, as the set of characters below
            // has no '@' in it.
            EXPECT_EQ(text.find(name), std::string::npos) << name;
            EXPECT_EQ(withoutOwnCodes.find_first_of("|`\x01\x9B"), std::string::npos) << name;
        }
        const auto lines = Lines(publish::PlainBulletin(table, name, 900));
        EXPECT_EQ(lines[7].size(), Lines(publish::PlainBulletin(ThreePlayers(), "Champ Ion", 900))[7].size()) << name;
    }
}

// Each byte at the edge of what is made harmless, between two letters: the control bytes up to
// 0x1F and DEL, the three lead-ins and the one-byte CSI become their stand-ins one for one; the
// bytes beside them stay as they are.
TEST(InertText, ReplacesEachLeadInAndControlByteAndLeavesTheirNeighbours) {
    const struct {
        // Unsigned, so that bytes from 0x80 up keep their value when a failure prints them: 0x9B
        // shows as 155 and not as a negative number.
        unsigned char in;
        char out;
    } cases[] = {
        {0x00, '.'}, {0x01, '.'},    {0x03, '.'},    {0x1B, '.'}, {0x1F, '.'},    {' ', ' '},
        {'@', '*'},  {'?', '?'},     {'A', 'A'},     {'|', '!'},  {'`', '\''},    {'~', '~'},
        {0x7F, '.'}, {0x80, '\x80'}, {0x9A, '\x9A'}, {0x9B, 'c'}, {0x9C, '\x9C'}, {0xFF, '\xFF'},
    };
    for (const auto& c : cases) {
        // The byte is added as a char and not as part of a C string, so that 0x00 is really in the
        // text instead of ending it.
        const std::string text = std::string("a") + static_cast<char>(c.in) + "b";
        EXPECT_EQ(common::InertText(text), std::string("a") + c.out + "b") << static_cast<int>(c.in);
    }
}

class BulletinFilesTest : public rules_test::RulesTest {
protected:
    void SetUp() override {
        // The base class goes first, so that the values below are laid over whatever it sets up.
        RulesTest::SetUp();
        auto& world = TheWorld();
        world.playerTable = ThreePlayers();
        // Name and points agree with row 1 of the table, whose best game is 500. WriteBulletins is
        // handed the config and the table and no champion, yet its files must show this one.
        world.caller.championName = common::FitField("Champ Ion", 25);
        world.caller.championPoints = 500;
    }
};

// path1 is the plain bulletin's setting and path2 the colour one's. Each list holds the file
// expected from its setting, or nothing when that bulletin is turned off.
struct PathCase {
    std::string path1;
    std::string path2;
    std::vector<std::string> plainFiles;
    std::vector<std::string> colourFiles;
};

TEST_F(BulletinFilesTest, NoneInEitherCaseMeansNoFile) {
    const PathCase cases[] = {
        {"plain.txt", "colour.ans", {"plain.txt"}, {"colour.ans"}},
        {"none", "colour.ans", {}, {"colour.ans"}},
        {"plain.txt", "NONE", {"plain.txt"}, {}},
        {"None", "NONE", {"None"}, {}},  // any other spelling is a file name
        {"NONE", "none", {}, {}},
    };
    for (const auto& c : cases) {
        // Files of the case before would be counted again below, so the directory is emptied
        // first.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) std::filesystem::remove_all(entry);
        auto& config = TheWorld().config;
        config.bulletinPath1 = c.path1;
        config.bulletinPath2 = c.path2;
        publish::WriteBulletins(state::TheWorld().config, TheWorld().playerTable);
        size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            files += entry.path().filename() == common::kLockFileName ? 0 : 1;
        // The count catches a file that should not be there, such as one called "none"; the reads
        // below would not notice it.
        EXPECT_EQ(files, c.plainFiles.size() + c.colourFiles.size()) << c.path1 << " / " << c.path2;
        for (const auto& name : c.plainFiles) EXPECT_EQ(dir.Read(name), ExpectedPlain()) << name;
        for (const auto& name : c.colourFiles) EXPECT_EQ(dir.Read(name), ExpectedColour()) << name;
    }
}

TEST_F(BulletinFilesTest, ABulletinReplacesTheOldOne) {
    // The old file is far longer than the new bulletin, which has 1532 bytes: 8 lines of 76 and 12
    // of 77 with their line ends. Writing over it without cutting it off would leave a tail of x.
    dir.Write("plain.txt", std::string(10000, 'x'));
    TheWorld().config.bulletinPath1 = "plain.txt";
    TheWorld().config.bulletinPath2 = "NONE";
    publish::WriteBulletins(state::TheWorld().config, TheWorld().playerTable);
    EXPECT_EQ(dir.Read("plain.txt"), ExpectedPlain());
}

TEST_F(BulletinFilesTest, APathThatCannotBeCreatedIsSkippedWithANote) {
    // The bad path comes first, so the test also shows that its failure does not keep the second
    // bulletin from being written.
    TheWorld().config.bulletinPath1 = "no/such/dir/plain.txt";
    TheWorld().config.bulletinPath2 = (dir.path() / "colour.ans").string();
    publish::WriteBulletins(state::TheWorld().config, TheWorld().playerTable);
    EXPECT_EQ(dir.Read("colour.ans"), ExpectedColour());
    // An ASSERT, because the next line reads messages[0], which must exist.
    ASSERT_EQ(fake.console->messages.size(), 1u);
    EXPECT_NE(fake.console->messages[0].find("no/such/dir/plain.txt"), std::string::npos) << fake.console->messages[0];
}

// Adds nothing to the fixture; it gives the screen tests a suite name of their own.
class ScoreScreenTest : public BulletinFilesTest {};

TEST_F(ScoreScreenTest, ShowTopScoresDrawsTheBoxChampionAndTwelveRows) {
    SKIP_WITHOUT_SCREEN_EMULATOR();
    game::ShowTopScores(common::FitField("Champ Ion", 25), 500);
    EXPECT_TRUE(ShowsAt(1, 1, "    \xDA" + Times(68, "\xC4") + "\xBF"));
    // Rows and columns count from 1. The title's 28 characters with 20 blanks on each side fill
    // the 68 columns from 6 to 73, between the edges.
    EXPECT_TRUE(ShowsAt(2, 6, std::string(20, ' ') + "V E X L O - Last Month Champ" + std::string(20, ' ')));
    EXPECT_TRUE(ShowsAt(3, 1, "    \xC3" + Times(68, "\xC4") + "\xB4"));
    EXPECT_TRUE(ShowsAt(4, 6, "          Champ Ion                 With  500  Points !"));
    // The first 74 characters leave out the CR LF, which does not show on a screen.
    EXPECT_TRUE(ShowsAt(5, 1, ColumnRule("\xC3", "\xC2", "\xB4").substr(0, 74)));
    EXPECT_TRUE(ShowsAt(6, 6, "  Name "));
    EXPECT_TRUE(ShowsAt(6, 35, "Last On!"));
    EXPECT_TRUE(ShowsAt(6, 47, " Scores "));
    EXPECT_TRUE(ShowsAt(6, 57, "No.Plays"));
    EXPECT_TRUE(ShowsAt(6, 66, "Average"));
    EXPECT_TRUE(ShowsAt(7, 1, ColumnRule("\xC3", "\xC5", "\xB4").substr(0, 74)));
    EXPECT_TRUE(ShowsAt(8, 6, common::FitField("Ann Ray", 25)));
    EXPECT_TRUE(ShowsAt(8, 35, "06-14-2026"));
    EXPECT_TRUE(ShowsAt(8, 47, "    1234"));
    EXPECT_TRUE(ShowsAt(8, 57, "      7"));
    EXPECT_TRUE(ShowsAt(8, 66, "    176"));
    EXPECT_TRUE(ShowsAt(9, 66, "     35"));  // 35 points over no day
    // The players stand on rows 8 to 19, so this is the twelfth and last, an empty table row.
    EXPECT_TRUE(ShowsAt(19, 6, common::FitField("No One Yet", 25)));
    EXPECT_TRUE(ShowsAt(19, 47, "       0"));
    EXPECT_TRUE(ShowsAt(20, 1, ColumnRule("\xC0", "\xC1", "\xD9").substr(0, 74)));
    // The column lines meet the rules at columns 33, 46, 56 and 65, inside the edges 5 and 74.
    const std::pair<int, const char*> joints[] = {{5, "\xC2"}, {7, "\xC5"}, {20, "\xC1"}};
    for (const auto& [row, joint] : joints) {
        // Each joint follows from the widths in ColumnRule: the edge at 5 and 27 dashes put the
        // first at 33, then 12 dashes lead to 46, 9 to 56 and 8 to 65.
        for (int col : {33, 46, 56, 65}) EXPECT_EQ(ScreenAt(row, col, 1), joint) << row << "," << col;
    }
}

TEST_F(ScoreScreenTest, OfferTopScoresShowsThemOnYesAndWaitsForAKey) {
    // The q is no answer to the question and must be passed over; Y is the answer, and x is the
    // key that ends the wait.
    fake.caller->Type("qYx");
    EXPECT_EQ(game::OfferTopScores(), Step::Farewell);
    EXPECT_TRUE(Sent("View The Top 12 Scores? "));
    EXPECT_TRUE(Sent(common::FitField("Ann Ray", 25)));
    EXPECT_TRUE(Sent("Press Any Key "));
    EXPECT_FALSE(fake.caller->CharsWaiting());  // the key after "Y" was taken
}

TEST_F(ScoreScreenTest, OfferTopScoresGoesStraightOnAfterNo) {
    fake.caller->Type("nx");
    // The next step is Farewell after a no just as after a yes; the answer decides only whether
    // the scores are shown first.
    EXPECT_EQ(game::OfferTopScores(), Step::Farewell);
    EXPECT_TRUE(Sent("View The Top 12 Scores? "));
    EXPECT_FALSE(Sent("Press Any Key "));
    EXPECT_FALSE(Sent("Ann Ray"));
    EXPECT_TRUE(fake.caller->CharsWaiting());  // "x" is still there for the farewell
}

}  // namespace
