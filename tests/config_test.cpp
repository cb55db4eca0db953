// tests/config_test.cpp — VEXLO.CFG: its 13 lines and the settings derived from them.
#include "formats/config.h"

#include <gtest/gtest.h>

#include "tests/rules_fixture.h"

namespace {

using formats::Config;

// A complete configuration, with line n of the file at index n - 1. Most tests change one line and
// look at the setting derived from it. The values matter beyond this function: several tests
// expect the BBS name, the counts 3 and 2, letter set 2, NO and the dictionary path from here.
std::vector<std::string> SampleLines() {
    return {"VEXLO configuration",
            "The Quillet BBS",
            "Jane",
            "Doe",
            "unused",
            "3",
            "2",
            "unused",
            "2",
            "/srv/bbs/vexlo.txt",
            "/srv/bbs/vexlo.ans",
            "NO",
            "/srv/vexlo/dict"};
}

// Parses the sample with one line replaced. The number counts from 1 as in the file and has to lie
// between 1 and 13, because it is used as an index directly.
Config WithLine(int n, const std::string& text) {
    auto lines = SampleLines();
    lines[n - 1] = text;
    return formats::ParseConfigLines(lines);
}

struct NumberCase {
    std::string text;
    double value;
};

TEST(LeadingNumber, TakesTheNumberAtTheStartOfTheLine) {
    // Reading stops at the first character that cannot continue the number, so "2 3" is 2 and
    // "0x10" is 0. An exponent may use e or D, and one without digits is ignored: "1e" is 1. A
    // blank after the sign leaves no number, and "1e999", too large for a double, gives 0 and not
    // infinity.
    const NumberCase cases[] = {
        {"  12abc", 12}, {"2.5", 2.5}, {"", 0},     {"abc", 0}, {"-3", -3}, {"+4", 4},
        {".5", 0.5},     {"1e2", 100}, {"1e", 1},   {"5-", 5},  {"\t7", 7}, {"- 3", 0},
        {"2 3", 2},      {"1D1", 10},  {"0x10", 0}, {"-", 0},   {"3.", 3},  {"1e999", 0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(common::LeadingNumber(c.text), c.value) << '"' << c.text << '"';
}

// A whole number where a drop file has one (the comm type, the handle, WWIV's seconds): the
// fraction a BBS wrote is dropped, toward zero, never rounded; past 32 bits it stops there.
TEST(LeadingWhole, DropsTheFractionTowardZero) {
    // The limit is the same on both sides, so -1e10 stops at -2147483647, one above the smallest
    // 32-bit number. Toward zero means that -2.7 becomes -2, where rounding down would give -3.
    const struct {
        const char* text;
        long value;
    } cases[] = {
        {"2.7", 2}, {"2.5", 2}, {"-2.7", -2},          {"0.9", 0},
        {"3", 3},   {"abc", 0}, {"1e10", 2147483647L}, {"-1e10", -2147483647L},
    };
    for (const auto& c : cases) EXPECT_EQ(common::LeadingWhole(c.text), c.value) << '"' << c.text << '"';
}

struct LimitCase {
    std::string line;
    int expected;
};

// Rounding comes first and halves go up here: 2.5 becomes 3, and 0.4 becomes 0 and is then lifted
// to 1. The 1e30 rows matter because converting such a double straight to int is undefined.
TEST(ParseConfigLines, GamesPerDayIsRoundedAndLimitedToOneToThree) {
    const LimitCase cases[] = {
        {"0", 1},   {"1", 1},   {"2", 2},   {"3", 3},   {"7", 3},        {"", 1},     {"games", 1}, {"-4", 1},
        {"2.4", 2}, {"2.5", 3}, {"1.5", 2}, {"0.4", 1}, {" 2 games", 2}, {"1e30", 3}, {"-1e30", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(WithLine(6, c.line).gamesPerDay, c.expected) << '"' << c.line << '"';
}

// Unlike the games, the days may be 0, so an empty line, "0" and "-2" all end there instead of at
// 1.
TEST(ParseConfigLines, DaysPerCallIsRoundedAndCappedAtThree) {
    const LimitCase cases[] = {
        {"5", 3}, {"3", 3}, {"2", 2}, {"1", 1}, {"0", 0}, {"-2", 0}, {"", 0}, {"2.6", 3}, {"1.4", 1}, {"99999999", 3},
    };
    for (const auto& c : cases) EXPECT_EQ(WithLine(7, c.line).daysPerCall, c.expected) << '"' << c.line << '"';
}

TEST(ParseConfigLines, LetterSetIsLimitedToOneToFive) {
    const LimitCase cases[] = {{"0", 1}, {"3", 3}, {"9", 5}, {"4.6", 5}, {"x", 1}};
    for (const auto& c : cases) EXPECT_EQ(WithLine(9, c.line).letterSet, c.expected) << '"' << c.line << '"';
}

struct TextCase {
    std::string line;
    std::string expected;
};

// `vexlo check` reports the letter set vexldat draws: halves go to the even number of sets to
// skip, so 1.5 and 3.5 stay on sets 1 and 3 where rounding half away from zero would say 2 and 4.
TEST(ParseConfigLines, LetterSetRoundsAsVexldatDraws) {
    // The rounding applies to the number less one: 2.5 skips 1.5 sets, which goes to 2 and gives
    // set 3, while 3.5 skips 2.5, which also goes to 2 and gives set 3 again.
    const LimitCase cases[] = {{"1.5", 1}, {"2.5", 3}, {"3.5", 3}, {"4.5", 5}, {" 2.4", 2}, {"2e0", 2},
                               {"1e1", 5}, {"4D0", 4}, {"+5", 5},  {"-2", 1},  {"", 1},     {"1e999", 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(WithLine(9, c.line).letterSet, c.expected) << '"' << c.line << '"';
        // The same answer has to come from the raw line alone, so the two ways to the letter set
        // cannot drift apart.
        EXPECT_EQ(formats::LetterSetFromLine(c.line), c.expected) << '"' << c.line << '"';
    }
}

TEST(ParseConfigLines, DictionaryDirectoryEndsInASlashAndHomeMeansTheDoorDirectory) {
    const TextCase cases[] = {
        {"/srv/dict", "/srv/dict/"},
        {"/srv/dict/", "/srv/dict/"},
        {"dict", "dict/"},
        {"HOME", "HOME/"},
        {"HOME\\", "HOME/"},
        {"HOME/", "HOME/"},
        {"home", "home/"},  // lower case is a directory called home
        {"Home\\", "Home/"},
        {"", "/"},  // as the separator rule makes it: the root
        // A DOS path: the drive is the door directory, every backslash a separator.
        {"C:\\WORDS", "WORDS/"},
        {"C:\\WORDS\\", "WORDS/"},
        {"c:\\bbs\\vexlo\\words", "bbs/vexlo/words/"},
        {"\\WORDS\\", "WORDS/"},
        {"D:WORDS", "WORDS/"},
        {"C:\\", "HOME/"},
        {"C:", "HOME/"},
        {"WORDS\\", "WORDS/"},  // a trailing backslash alone: the last one is the separator
        {"my\\dict\\", "my\\dict/"},
        {"HOMEWORDS", "HOMEWORDS/"},
        {"/srv/dict/ ", "/srv/dict/"},  // blanks an editor left at the end
        {"/srv/dict \t ", "/srv/dict/"},
        {"HOME  ", "HOME/"},
        {"C:\\WORDS\\  ", "WORDS/"},
        {"   ", "/"},
    };
    for (const auto& c : cases) EXPECT_EQ(WithLine(13, c.line).dictionaryDir, c.expected) << '"' << c.line << '"';
}

// Only the case changes. A trailing blank stays, unlike in the dictionary line, so "yes " does not
// become YES.
TEST(ParseConfigLines, LocalSoundIsUpperCased) {
    const TextCase cases[] = {{"yes", "YES"}, {"Yes", "YES"}, {"YES", "YES"}, {"no", "NO"}, {"", ""}, {"yes ", "YES "}};
    for (const auto& c : cases) EXPECT_EQ(WithLine(12, c.line).localSound, c.expected) << '"' << c.line << '"';
}

TEST(ParseConfigLines, SysopNameJoinsLinesThreeAndFourWithoutTheirTrailingBlanks) {
    auto lines = SampleLines();
    lines[2] = "Jane   ";
    lines[3] = "Doe  ";
    EXPECT_EQ(formats::ParseConfigLines(lines).sysopName, "Jane Doe");
    // Leading blanks are kept, and the blank between the names is added even when the second one
    // is empty.
    lines[2] = "  Jane";
    lines[3] = "";
    EXPECT_EQ(formats::ParseConfigLines(lines).sysopName, "  Jane ");
}

// The word NONE gets no treatment here and keeps its case, so whoever uses the paths has to
// recognise it.
TEST(ParseConfigLines, TextsAreTakenAsTheyStand) {
    auto lines = SampleLines();
    lines[9] = "NONE";
    lines[10] = "None";
    const Config config = formats::ParseConfigLines(lines);
    EXPECT_EQ(config.bbsName, "The Quillet BBS");
    EXPECT_EQ(config.bulletinPath1, "NONE");
    EXPECT_EQ(config.bulletinPath2, "None");
    EXPECT_EQ(config.gamesPerDay, 3);
    EXPECT_EQ(config.daysPerCall, 2);
    EXPECT_EQ(config.letterSet, 2);
}

// Every line gets its line end, the last one included.
std::string Joined(const std::vector<std::string>& lines, const std::string& eol) {
    std::string text;
    for (const auto& l : lines) text += l + eol;
    return text;
}

// Each test gets a fresh fixture and so a directory of its own. Reading from "." works because the
// temporary directory is also the working directory.
class ReadConfigFileTest : public ::testing::Test {
protected:
    fakes::TempDoorDir dir;
    Config config;
    std::string error;
};

TEST_F(ReadConfigFileTest, ReadsCrLfLinesWithoutTheirCarriageReturns) {
    dir.Write("VEXLO.CFG", Joined(SampleLines(), "\r\n"));
    ASSERT_TRUE(formats::ReadConfigFile(".", config, &error)) << error;
    EXPECT_EQ(config.bbsName, "The Quillet BBS");
    EXPECT_EQ(config.dictionaryDir, "/srv/vexlo/dict/");
    EXPECT_EQ(config.localSound, "NO");
}

// Dropping the final newline leaves twelve line ends for thirteen lines, so counting line ends
// would refuse this file.
TEST_F(ReadConfigFileTest, ReadsALastLineWithoutItsLineEnd) {
    std::string text = Joined(SampleLines(), "\n");
    text.pop_back();
    dir.Write("VEXLO.CFG", text);
    ASSERT_TRUE(formats::ReadConfigFile(dir.path().string(), config, &error)) << error;
    EXPECT_EQ(config.dictionaryDir, "/srv/vexlo/dict/");
}

TEST_F(ReadConfigFileTest, AnEmptyThirteenthLineCounts) {
    auto lines = SampleLines();
    lines[12] = "";
    dir.Write("VEXLO.CFG", Joined(lines, "\r\n"));
    ASSERT_TRUE(formats::ReadConfigFile(".", config, &error)) << error;
    EXPECT_EQ(config.dictionaryDir, "/");
}

// The name set beforehand shows that a failed read leaves the caller's configuration as it was.
TEST_F(ReadConfigFileTest, AMissingFileFailsWithAMessage) {
    config.bbsName = "untouched";
    EXPECT_FALSE(formats::ReadConfigFile(".", config, &error));
    EXPECT_NE(error.find("VEXLO.CFG"), std::string::npos) << error;
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
    EXPECT_EQ(config.bbsName, "untouched");
}

// The message has to give both numbers, the lines found and the lines needed.
TEST_F(ReadConfigFileTest, TwelveLinesAreNotEnough) {
    auto lines = SampleLines();
    lines.pop_back();
    dir.Write("VEXLO.CFG", Joined(lines, "\r\n"));
    EXPECT_FALSE(formats::ReadConfigFile(".", config, &error));
    EXPECT_NE(error.find("12 lines"), std::string::npos) << error;
    EXPECT_NE(error.find("13"), std::string::npos) << error;
}

// An empty file has no lines at all, not a single empty one.
TEST_F(ReadConfigFileTest, AnEmptyFileIsNotEnough) {
    dir.Write("VEXLO.CFG", "");
    EXPECT_FALSE(formats::ReadConfigFile(".", config, &error));
    EXPECT_NE(error.find("0 lines"), std::string::npos) << error;
}

TEST_F(ReadConfigFileTest, AFileThatCannotBeReadFailsWithAMessage) {
    // A directory under the file's name exists but cannot be read as a file, and that holds
    // whatever rights the test runs with.
    std::filesystem::create_directory(dir.path() / "VEXLO.CFG");
    EXPECT_FALSE(formats::ReadConfigFile(".", config, &error));
    EXPECT_NE(error.find("VEXLO.CFG"), std::string::npos) << error;
}

TEST_F(ReadConfigFileTest, FindsTheFileUnderAnyCase) {
    // Written in lower case, while the tests above use capitals. Where file names are
    // case-sensitive, opening one fixed spelling would not find both.
    dir.Write("vexlo.cfg", Joined(SampleLines(), "\r\n"));
    ASSERT_TRUE(formats::ReadConfigFile(".", config, &error)) << error;
    EXPECT_EQ(config.bbsName, "The Quillet BBS");
}

}  // namespace
