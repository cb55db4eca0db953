// tests/dictionary_test.cpp — the dictionary files and the check of a grid's 74 candidates:
// the forward scan, the dictionary directory, missing files, cancelling, and the found-word list.
#include "common/falsewarnings.h"
#include "game/dictionary.h"

#include <random>
#include <set>

#include "game/wordlist.h"
#include "tests/rules_fixture.h"

namespace {

using formats::Lookup;
using rules_test::SetGrid;
using state::TheWorld;

class DictionaryTest : public rules_test::RulesTest {
protected:
    void SetUp() override {
        RulesTest::SetUp();
        TheWorld().config.dictionaryDir = "";
    }
    // Builds the word list of a grid, prepares the list area as the end of a game does, checks.
    void Check(const std::vector<std::string>& rows) {
        auto& game = TheWorld().game;
        SetGrid(game, rows);
        rules::BuildWordList(game);
        game.wordPoints.fill(0);
        game.listRow = 4;
        game.listColumn = 60;
        game::ValidateWords();
    }
};

struct LookupCase {
    std::string word;
    Lookup expected;
};

TEST_F(DictionaryTest, LookUpWordScansForwardAndStopsAtTheFirstWordNotBeforeIt) {
    dir.Write("S1.dic", "SHORE\r\nSHORT\r\nSHORTS\r\n  SHOT  \r\nSHOUT\nSTAR\r\n");
    const LookupCase cases[] = {
        {"SHORT", Lookup::Found},            // stops at SHORT
        {"SHORTS", Lookup::Found},           // reads past SHORT
        {"SHORE", Lookup::Found},            // the first line
        {"SHOT", Lookup::Found},             // blanks around a word are ignored
        {"SHOUT", Lookup::Found},            // a line ending in LF alone
        {"STAR", Lookup::Found},             // the last line
        {"SHORTY", Lookup::PassedItsPlace},  // SHOT sorts after it
        {"SAND", Lookup::PassedItsPlace},
        {"SHOR", Lookup::PassedItsPlace},  // the beginning of a longer word sorts first
        {"STARS", Lookup::EndOfFile},      // after the last word
        {"SZZZ", Lookup::EndOfFile},
        {"Short", Lookup::EndOfFile},  // no case folding
    };
    for (const auto& c : cases) EXPECT_EQ(game::LookUpWord("", c.word), c.expected) << c.word;
}

TEST_F(DictionaryTest, LookUpWordReadsALastLineWithoutLineEndAndLongFiles) {
    std::string text;
    VEXLO_FALSE_RESTRICT_BEGIN
    for (int i = 0; i < 5000; ++i) text += "B" + std::to_string(10000 + i) + "\r\n";
    VEXLO_FALSE_RESTRICT_END
    text += "BZZZ";
    dir.Write("B1.dic", text);
    EXPECT_EQ(game::LookUpWord("", "B14999"), Lookup::Found);
    EXPECT_EQ(game::LookUpWord("", "B12345"), Lookup::Found);
    EXPECT_EQ(game::LookUpWord("", "BZZZ"), Lookup::Found);
    EXPECT_EQ(game::LookUpWord("", "BZZZZ"), Lookup::EndOfFile);
}

TEST_F(DictionaryTest, ByteOrderDecidesNotCase) {
    dir.Write("S1.dic", "short\r\n");
    EXPECT_EQ(game::LookUpWord("", "SHORT"), Lookup::PassedItsPlace);  // 's' sorts after every capital
}

TEST_F(DictionaryTest, TheDirectoryIsPutBeforeTheFileName) {
    std::filesystem::create_directory(dir.path() / "words");
    dir.Write("words/T1.dic", "TEAM\r\n");
    EXPECT_EQ(game::LookUpWord("words/", "TEAM"), Lookup::Found);
    EXPECT_EQ(game::LookUpWord((dir.path() / "words/").string(), "TEAM"), Lookup::Found);
    EXPECT_EQ(game::LookUpWord("", "TEAM"), Lookup::NoFile);
}

TEST_F(DictionaryTest, HomeMeansTheDoorDirectoryFromTheFirstCheckOn) {
    WriteAllDictionaries({"TEAMS"});
    TheWorld().config.dictionaryDir = "HOME/";
    EXPECT_EQ(game::LookUpWord("HOME/", "TEAMS"), Lookup::Found);
    Check({"TEAMSQ", "QQQQQQ", "QQQQQQ", "QQQQQQ", "QQQQQQ", "QQQQQQ"});
    EXPECT_EQ(TheWorld().config.dictionaryDir, "HOME/");  // VEXLO.CFG's value stays as read
    EXPECT_EQ(TheWorld().game.wordPoints[27], 25);
    EXPECT_TRUE(fake.console->messages.empty());
}

TEST_F(DictionaryTest, FindsAFileWhoseNameDiffersInCase) {
    dir.Write("t1.DIC", "TEAM\r\n");
    EXPECT_EQ(game::LookUpWord("", "TEAM"), Lookup::Found);
}

TEST_F(DictionaryTest, AMissingFileFindsNothingAndIsReportedOnce) {
    WriteAllDictionaries({});
    std::filesystem::remove(dir.path() / "Q1.dic");
    Check({"QQQQQQ", "QQQQQQ", "QQQQQQ", "QQQQQQ", "QQQQQQ", "QQQQQQ"});
    for (int i = 1; i <= 74; ++i) EXPECT_EQ(TheWorld().game.wordPoints[i], 0) << i;
    ASSERT_EQ(fake.console->messages.size(), 1u);
    EXPECT_NE(fake.console->messages[0].find("Q1.dic"), std::string::npos) << fake.console->messages[0];
    EXPECT_NE(fake.console->messages[0].find("missing"), std::string::npos) << fake.console->messages[0];
    EXPECT_EQ(fake.caller->sent.find("Q1.dic"), std::string::npos);  // nothing for the caller

    EXPECT_EQ(game::LookUpWord("", "QUIZ"), Lookup::NoFile);
    EXPECT_EQ(fake.console->messages.size(), 1u);
}

TEST_F(DictionaryTest, AnUnreadableFileFindsNothing) {
    std::filesystem::create_directory(dir.path() / "R1.dic");
    EXPECT_EQ(game::LookUpWord("", "RAIN"), Lookup::NoFile);
    ASSERT_EQ(fake.console->messages.size(), 1u);
    EXPECT_NE(fake.console->messages[0].find("R1.dic"), std::string::npos);
}

TEST_F(DictionaryTest, WithoutAConsoleTheMissingFileGoesToStandardError) {
    doorkit::ThePlatform().console.reset();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(game::LookUpWord("", "JUMP"), Lookup::NoFile);
    EXPECT_EQ(game::LookUpWord("", "JOLT"), Lookup::NoFile);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("J1.dic"), std::string::npos) << err;
    EXPECT_EQ(err.find("J1.dic"), err.rfind("J1.dic")) << err;
}

TEST_F(DictionaryTest, ANonLetterNamesNoFile) {
    EXPECT_EQ(game::LookUpWord("", "/ETC"), Lookup::EndOfFile);
    EXPECT_EQ(game::LookUpWord("", ""), Lookup::EndOfFile);
    EXPECT_TRUE(fake.console->messages.empty());
}

TEST_F(DictionaryTest, ASixLetterColumnCancelsItsStretchesUnlisted) {
    WriteAllDictionaries({"SHORTS", "SHORT", "HORTS", "SHOR"});
    Check({"SQQQQQ", "HQQQQQ", "OQQQQQ", "RQQQQQ", "TQQQQQ", "SQQQQQ"});
    const auto& game = TheWorld().game;
    EXPECT_EQ(game.wordPoints[3], 50);
    EXPECT_EQ(game.wordList[15], ".....");
    EXPECT_EQ(game.wordList[16], ".....");
    for (int i = 39; i <= 41; ++i) EXPECT_EQ(game.wordList[i], "....") << i;
    EXPECT_TRUE(Sent(" SHORTS -  50"));
    EXPECT_TRUE(Sent("SHORTS Valid - Maybe 50 points   "));
    EXPECT_FALSE(Sent("  Checking : SHORT "));  // the stretches are never looked up
    EXPECT_FALSE(Sent("  Checking : HORTS "));
    EXPECT_FALSE(Sent("  Checking : SHOR "));
    EXPECT_EQ(game.wordCount, 74);
}

TEST_F(DictionaryTest, AFiveLetterWordCancelsTheFoursButNotTheOtherFive) {
    WriteAllDictionaries({"CRATE", "RATES", "RATE", "CRAT"});
    Check({"CRATES", "QQQQQQ", "QQQQQQ", "QQQQQQ", "QQQQQQ", "QQQQQQ"});
    const auto& game = TheWorld().game;
    EXPECT_EQ(game.wordPoints[27], 25);
    EXPECT_EQ(game.wordPoints[28], 25);
    EXPECT_EQ(game.wordPoints[9], 0);  // CRATES: the file ended first
    for (int i = 57; i <= 59; ++i) EXPECT_EQ(game.wordList[i], "....") << i;
    EXPECT_TRUE(Sent("  CRATE -  25"));
    EXPECT_TRUE(Sent("  RATES -  25"));
    EXPECT_FALSE(Sent("  Checking : RATE "));
}

TEST_F(DictionaryTest, ADiagonalScoresAHundredAndCancelsNothing) {
    WriteAllDictionaries({"PLANET", "PLAN"});
    Check({"PLANQQ", "QLQQQQ", "QQAQQQ", "QQQNQQ", "QQQQEQ", "QQQQQT"});
    const auto& game = TheWorld().game;
    EXPECT_EQ(game.wordPoints[1], 100);
    EXPECT_EQ(game.wordPoints[57], 10);  // PLAN of row 1 is still looked up
    EXPECT_TRUE(Sent(" PLANET -  100"));
    EXPECT_TRUE(Sent("   PLAN -  10"));
    EXPECT_TRUE(Sent("PLAN Valid - Maybe 10 points   "));
}

TEST_F(DictionaryTest, FoundWordsGoDownTheListAndTheStatusLines) {
    SKIP_WITHOUT_SCREEN_EMULATOR();
    WriteAllDictionaries({"PLANES", "PLAN", "SHORTS"});
    Check({"PLANQS", "QLQQQH", "QQAQQO", "QQQNQR", "QQQQET", "QQQQQS"});
    EXPECT_TRUE(ShowsAt(5, 60, " PLANES -  100"));
    EXPECT_TRUE(ShowsAt(6, 60, " SHORTS -  50"));
    EXPECT_TRUE(ShowsAt(7, 60, "   PLAN -  10"));
    EXPECT_TRUE(ShowsAt(8, 60, std::string(13, ' ')));
    EXPECT_TRUE(ShowsAt(20, 40, "PLAN Valid - Maybe 10 points   "));
    EXPECT_EQ(doorkit::LocalScreen().at(5, 64).attr, 15);
    EXPECT_EQ(doorkit::LocalScreen().at(20, 40).attr, 13);
    EXPECT_TRUE(ShowsAt(21, 40, "  Checking : QQQS     "));  // the last candidate
}

// A grid that finds the most words a grid can list: both diagonals and all three four-letter
// stretches of every line (and no five or six of any line).
TEST_F(DictionaryTest, TheLongestListStaysVisibleAboveThePromptRow) {
    SKIP_WITHOUT_SCREEN_EMULATOR();
    auto& game = TheWorld().game;
    std::mt19937 random(74);
    std::vector<std::string> rows(6);
    for (auto& row : rows)
        for (int c = 0; c < 6; ++c) row.push_back(static_cast<char>('A' + random() % 26));
    SetGrid(game, rows);
    rules::BuildWordList(game);
    std::vector<std::string> words{game.wordList[1], game.wordList[2]};
    for (int i = 39; i <= 74; ++i) words.push_back(game.wordList[i]);
    std::set<std::string> distinct(words.begin(), words.end());
    for (int i = 3; i <= 38; ++i) ASSERT_EQ(distinct.count(game.wordList[i]), 0u) << "pick another seed";
    WriteAllDictionaries(std::vector<std::string>(distinct.begin(), distinct.end()));

    Check(rows);

    // Every found word is on the screen once per time it was found, in rows 3..17 only.
    const std::string screen = WholeScreen();
    std::multiset<std::string> expected(words.begin(), words.end());
    for (const auto& w : distinct) {
        size_t shown = 0;
        for (int row = 3; row <= 17; ++row) {
            const std::string text = ScreenRow(row);
            for (size_t at = text.find(w); at != std::string::npos; at = text.find(w, at + 1)) {
                const bool wholeWord =
                    (at == 0 || text[at - 1] == ' ') && (at + w.size() == text.size() || text[at + w.size()] == ' ');
                if (wholeWord) ++shown;
            }
        }
        EXPECT_GE(shown, expected.count(w)) << w << "\n" << screen;
    }
    // Rows 5..17 at column 60 hold the diagonals and entries 39..49, rows 4..17 at column 2
    // entries 50..63, column 12 the rest.
    EXPECT_TRUE(ShowsAt(17, 60, "   " + game.wordList[49] + " -  10"));
    EXPECT_TRUE(ShowsAt(3, 1, " Words - Points"));
    EXPECT_TRUE(ShowsAt(4, 2, "  " + game.wordList[50] + " 10"));
    EXPECT_TRUE(ShowsAt(17, 2, "  " + game.wordList[63] + " 10"));
    EXPECT_TRUE(ShowsAt(4, 12, "  " + game.wordList[64] + " 10"));
    EXPECT_TRUE(ShowsAt(14, 12, "  " + game.wordList[74] + " 10"));
    EXPECT_TRUE(ShowsAt(18, 3, "  Validating words list... please wait..       "));
    // Nothing of the list reaches the prompt row or the table below it (whose columns from 40
    // on carry the "Checking" and "Valid - Maybe" lines).
    for (int row = 18; row <= 23; ++row) {
        const std::string text = row == 18 ? ScreenRow(row) : ScreenRow(row).substr(0, 39);
        for (int i = 39; i <= 74; ++i)
            EXPECT_EQ(text.find(game.wordList[i] + " "), std::string::npos) << "row " << row << ": " << text;
    }
    // The diagonals lead the list.
    EXPECT_TRUE(ShowsAt(5, 60, " " + game.wordList[1] + " -  100"));
}

}  // namespace
