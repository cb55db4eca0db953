// tests/wordlist_test.cpp — the 74 candidates of a grid, the scoring of hand-made grids against
// hand-made dictionaries, the overlap rule, and what follows the end of a game.
#include "game/wordlist.h"

#include <algorithm>

#include "common/plaintext.h"
#include "formats/playerfile.h"
#include "rules/scoring.h"
#include "tests/rules_fixture.h"

namespace {

using rules_test::SetGrid;
using state::Step;
using state::TheWorld;

// Rows two to six of a grid. None of the dictionaries in the tests that use it contains a word
// with a Q, so a score can come only from the rows a test names itself.
const std::vector<std::string> kQuiet = {"QQQQQQ", "QQQQQQ", "QQQQQQ", "QQQQQQ", "QQQQQQ"};

// Puts the given first row above five more, making the six rows a full grid needs. A rest of any
// other length would break the 36-cell grid.
std::vector<std::string> Rows(const std::string& first, const std::vector<std::string>& rest = kQuiet) {
    std::vector<std::string> rows{first};
    rows.insert(rows.end(), rest.begin(), rest.end());
    return rows;
}

// Each of the 36 cells gets a different symbol, so a word spells out which cells it was read from.
// Cells are numbered down the columns: cell 7 is G, the top of column B, and row 1 therefore reads
// A, G, M, S, Y, 4 from cells 1, 7, 13, 19, 25 and 31.
TEST(BuildWordList, CutsDiagonalsColumnsRowsAndTheirStretches) {
    state::GameState game;
    const std::string symbols = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int cell = 1; cell <= 36; ++cell) game.cells[cell] = symbols.substr(cell - 1, 1);
    rules::BuildWordList(game);
    const std::pair<int, const char*> expected[] = {
        {1, "AHOV29"}, {2, "FKPUZ4"},   // the diagonals, left edge to right edge
        {3, "ABCDEF"}, {8, "456789"},   // columns A and F, top to bottom
        {9, "AGMSY4"}, {14, "FLRX39"},  // rows 1 and 6, left to right
        {15, "ABCDE"}, {16, "BCDEF"},  {37, "FLRX3"}, {38, "LRX39"}, {39, "ABCD"}, {40, "BCDE"},
        {41, "CDEF"},  {72, "FLRX"},   {73, "LRX3"},  {74, "RX39"},  {57, "AGMS"}, {27, "AGMSY"},
    };
    for (const auto& [entry, word] : expected) EXPECT_EQ(game.wordList[entry], word) << "entry " << entry;
    // The lengths cover the whole list: 14 sixes, 24 fives and 36 fours make 74. Other tests use
    // these entry numbers directly, so a changed order would break them too.
    for (int i = 1; i <= 14; ++i) EXPECT_EQ(game.wordList[i].size(), 6u) << i;
    for (int i = 15; i <= 38; ++i) EXPECT_EQ(game.wordList[i].size(), 5u) << i;
    for (int i = 39; i <= 74; ++i) EXPECT_EQ(game.wordList[i].size(), 4u) << i;
}

// A found word takes the stretches inside it out of the check, and only those: candidate entry
// of each case is found, the lists are the entries turned to dots.
TEST(CancelInside, DotsOnlyTheStretchesInsideTheFoundWord) {
    struct Case {
        int entry;
        std::vector<int> dotted;
    };
    // A five dots the three fours of its line, including the one that runs a letter past it: entry
    // 15 is letters 1 to 5, yet 41, letters 3 to 6, goes as well. It leaves the line's other five
    // alone, which is how CRATES can score both CRATE and RATES.
    const Case cases[] = {
        {1, {}},                     // a diagonal has no stretches
        {2, {}},                     //
        {3, {15, 16, 39, 40, 41}},   // column A
        {8, {25, 26, 54, 55, 56}},   // column F
        {9, {27, 28, 57, 58, 59}},   // row 1
        {14, {37, 38, 72, 73, 74}},  // row 6
        {15, {39, 40, 41}},          // column A's first five
        {16, {39, 40, 41}},          // ... and its second
        {38, {72, 73, 74}},          // row 6's second five
        {39, {}},                    // a four has nothing inside
        {74, {}},                    //
    };
    for (const auto& c : cases) {
        state::GameState game;
        // The same filler in every entry makes any unwanted change show, whichever entry it hits.
        for (int i = 1; i <= state::kWordCount; ++i) game.wordList[i] = "WORD";
        rules::CancelInside(game, c.entry);
        for (int i = 1; i <= state::kWordCount; ++i) {
            const bool dotted = std::find(c.dotted.begin(), c.dotted.end(), i) != c.dotted.end();
            // The dots keep the length of the entry they replace: five for entries 15 to 38, four
            // from 39 on.
            const std::string expected = !dotted ? "WORD" : i < rules::kFirstFour ? "....." : "....";
            EXPECT_EQ(game.wordList[i], expected) << "entry " << c.entry << " found, candidate " << i;
        }
    }
}

// A line's fours hold 10 when valid, 0 when not looked up and -5 when they do not count.
struct SettleCase {
    const char* what;
    std::array<int, 3> before;  // one line's three four-letter entries
    std::array<int, 3> after;
};

// The three stretches start at letters 1, 2 and 3, so any two of them share letters and at most
// one can count. The first valid one keeps its 10 and the other two become -5, even if they held
// 0. A line without a valid four is left as it was.
TEST(SettleOverlaps, TheFirstValidFourLetterStretchOfALineCounts) {
    const SettleCase cases[] = {
        {"all three valid", {10, 10, 10}, {10, -5, -5}},
        {"middle and last", {-5, 10, 10}, {-5, 10, -5}},
        {"first and last", {10, 0, 10}, {10, -5, -5}},
        {"last alone", {0, -5, 10}, {-5, -5, 10}},
        {"none", {0, -5, 0}, {0, -5, 0}},
        {"cancelled by a five (never looked up)", {0, 0, 0}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        state::GameState game;
        // The same three values go into all twelve lines, so a line that is skipped or mixed up
        // with its neighbour shows.
        for (int line = 0; line < 12; ++line)
            for (int j = 0; j < 3; ++j) game.wordPoints[39 + 3 * line + j] = c.before[j];
        // A six and a five lie outside the fours and must come through the settling unchanged.
        game.wordPoints[9] = 50;
        game.wordPoints[20] = 25;
        rules::SettleOverlaps(game);
        for (int line = 0; line < 12; ++line)
            for (int j = 0; j < 3; ++j) EXPECT_EQ(game.wordPoints[39 + 3 * line + j], c.after[j]) << c.what;
        EXPECT_EQ(game.wordPoints[9], 50);
        EXPECT_EQ(game.wordPoints[20], 25);
    }
}

// 100 + 25 + 10 = 135. Adding the -5 would give 130, so the mark for a four that does not count
// must never reach the total.
TEST(SumWordPoints, AddsOnlyPositivePoints) {
    state::GameState game;
    game.wordPoints[1] = 100;
    game.wordPoints[5] = -5;
    game.wordPoints[20] = 25;
    game.wordPoints[74] = 10;
    game.wordPoints[0] = 999;  // not an entry
    EXPECT_EQ(rules::SumWordPoints(game), 135);
}

// Runs EndGame on a prepared world. With one game a day, one played and no days left, it has no
// question to ask and goes straight to UpdateScores, so the scoring tests need no typed keys.
class EndGameTest : public rules_test::RulesTest {
protected:
    void SetUp() override {
        RulesTest::SetUp();
        auto& world = TheWorld();
        world.game.gamesPerDay = 1;
        world.game.daysLeft = 0;
        world.config.dictionaryDir = "";
        world.game.gamesThisCall = 1;
        world.game.gameInProgress = true;
        world.caller.callerName = "Test Caller";
        world.caller.playerRow = 2;
        // One mark per day, with day d at index d - 1. A '0' is a day still open; the '1' at day
        // 31 is not, and EndGame leaves such a mark alone.
        world.caller.callerMarks = std::string(30, '0') + "1";
        world.playerTable[2].playerName = common::FitField("Test Caller", 25);
    }
    // Returns the points of this one grid, because the caller's total starts from 0. The
    // in-progress flag has to be raised again for each grid, since EndGame clears it.
    int PlayGrid(const std::vector<std::string>& rows, const std::vector<std::string>& words) {
        WriteAllDictionaries(words);
        auto& world = TheWorld();
        world.caller.callerTotal = 0;
        world.caller.callerBest = 0;
        world.game.gameInProgress = true;
        SetGrid(world.game, rows);
        EXPECT_EQ(game::EndGame(), Step::UpdateScores);
        return world.caller.callerTotal;
    }
};

// The total is what the whole grid adds to the caller, not the points of a single word.
struct GridCase {
    const char* what;
    std::vector<std::string> rows;
    std::vector<std::string> dictionary;
    int total;
};

// A diagonal scores 100, a six-letter row or column 50, a five 25 and a four 10. A found word
// removes its shorter stretches first, and then the overlap rule picks among the fours that are
// left.
TEST_F(EndGameTest, HandMadeGridsScoreAsTheRulesSay) {
    // The repeated-letter grids show the limits: 12 * 50 + 2 * 100 = 800 with the sixes, 12 * 2 *
    // 25 = 600 when fives are the longest words, and 12 * 10 = 120 with fours alone. In the rising
    // diagonal case TENALP adds nothing, because a line is read in one direction only.
    const GridCase cases[] = {
        {"no word at all", Rows("QQQQQQ"), {"SHORT"}, 0},
        {"SHORTS: the six-letter row alone, its stretches never count",
         Rows("SHORTS"),
         {"SHORTS", "SHORT", "HORTS", "SHOR", "HORT", "ORTS"},
         50},
        {"SHORTX: SHORT, and none of the row's four-letter stretches", Rows("SHORTX"), {"SHORT", "SHOR", "HORT"}, 25},
        {"BUSTEX: BUST counts, USTE overlaps it", Rows("BUSTEX"), {"BUST", "USTE"}, 10},
        {"both five-letter stretches count, not the fours", Rows("CRATES"), {"CRATE", "RATES", "RATE", "CRAT"}, 50},
        {"HOPEST: the first valid four wins over PEST", Rows("HOPEST"), {"HOPE", "PEST"}, 10},
        {"a middle four-letter stretch alone", Rows("QSTOPQ"), {"STOP"}, 10},
        {"fours of two lines add up",
         Rows("HOPEST", {"QQQQQQ", "QSTOPQ", "QQQQQQ", "QQQQQQ", "QQQQQQ"}),
         {"HOPE", "PEST", "STOP"},
         20},
        {"a five-letter column word hides the column's fours",
         {"QQQQQQ", "QQBQQQ", "QQRQQQ", "QQAQQQ", "QQIQQQ", "QQNQQQ"},
         {"BRAIN", "BRAI", "RAIN"},
         25},
        {"a diagonal scores 100 beside the row it crosses",
         {"PLANTS", "QLQQQQ", "QQAQQQ", "QQQNQQ", "QQQQEQ", "QQQQQT"},
         {"PLANET", "PLANTS", "PLAN"},
         150},
        {"the rising diagonal, read from the left edge",
         {"QQQQQT", "QQQQEQ", "QQQNQQ", "QQAQQQ", "QLQQQQ", "PQQQQQ"},
         {"PLANET", "TENALP"},
         100},
        {"a six-letter column", {"SQQQQQ", "HQQQQQ", "OQQQQQ", "RQQQQQ", "TQQQQQ", "SQQQQQ"}, {"SHORTS", "SHORT"}, 50},
        {"the largest total: every line and both diagonals",
         {"AAAAAA", "AAAAAA", "AAAAAA", "AAAAAA", "AAAAAA", "AAAAAA"},
         {"AAAAAA", "AAAAA", "AAAA"},
         800},
        {"every line two fives", {"AAAAAA", "AAAAAA", "AAAAAA", "AAAAAA", "AAAAAA", "AAAAAA"}, {"AAAAA", "AAAA"}, 600},
        {"every line one four", {"AAAAAA", "AAAAAA", "AAAAAA", "AAAAAA", "AAAAAA", "AAAAAA"}, {"AAAA"}, 120},
        {"lower-case dictionary words never match", Rows("SHORTS"), {"shorts", "short"}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(PlayGrid(c.rows, c.dictionary), c.total) << c.what;
}

// The stretches end with 0 points, not -5: the six cancelled them before they were looked up. This
// depends on longer candidates being decided before shorter ones.
TEST_F(EndGameTest, ASixLetterRowReplacesItsStretchesByDots) {
    PlayGrid(Rows("SHORTS"), {"SHORTS", "SHORT", "HORTS", "SHOR", "HORT", "ORTS"});
    const auto& game = TheWorld().game;
    EXPECT_EQ(game.wordPoints[9], 50);
    EXPECT_EQ(game.wordList[27], ".....");
    EXPECT_EQ(game.wordList[28], ".....");
    for (int i = 57; i <= 59; ++i) EXPECT_EQ(game.wordList[i], "....") << i;
    for (int i : {27, 28, 57, 58, 59}) EXPECT_EQ(game.wordPoints[i], 0) << i;
}

// USTE is looked up and announced as worth 10 before the overlap rule runs. That is why the
// message says "Maybe", and why entry 58 still ends at -5 and the total at 10.
TEST_F(EndGameTest, AnOverlappingFourIsListedButCancelled) {
    PlayGrid(Rows("BUSTEX"), {"BUST", "USTE"});
    const auto& game = TheWorld().game;
    EXPECT_EQ(game.wordPoints[57], 10);
    EXPECT_EQ(game.wordPoints[58], -5);
    EXPECT_TRUE(Sent("USTE Valid - Maybe 10 points   "));
    EXPECT_TRUE(Sent("CHECKING COMPLETED.       10 points "));
}

TEST_F(EndGameTest, TheFoundWordsAndTotalsStandInTheirPlaces) {
    SKIP_WITHOUT_SCREEN_EMULATOR();
    PlayGrid(Rows("BUSTEX"), {"BUST", "USTE"});
    EXPECT_TRUE(ShowsAt(5, 60, "   BUST -  10"));
    // The list keeps the 10 shown when the word was found, although the word is cancelled
    // afterwards. Only the totals further down reflect the overlap rule.
    EXPECT_TRUE(ShowsAt(6, 60, "   USTE -  10"));
    EXPECT_TRUE(ShowsAt(20, 37, "CHECKING COMPLETED.       10 points "));
    EXPECT_TRUE(ShowsAt(22, 37, " This games total points  10   "));
}

TEST_F(EndGameTest, TheScreenShowsTheListHeadingAndClearsTheDiscardBoxes) {
    SKIP_WITHOUT_SCREEN_EMULATOR();
    // Fills the area with x first, so that blanks afterwards prove it was cleared and not just
    // never written.
    for (int row = 4; row <= 15; ++row) doorkit::DoorPrintAt(std::string(18, 'x'), row, 58, 3, 0);
    PlayGrid(Rows("QQQQQQ"), {});
    EXPECT_TRUE(ShowsAt(3, 60, " Words - Points"));
    for (int row = 4; row <= 15; ++row) EXPECT_EQ(ScreenAt(row, 58, 18), std::string(18, ' ')) << row;
    EXPECT_TRUE(ShowsAt(18, 3, "  Calculating scores ...   hold on...          "));
}

// SHORT adds 25, so the total goes from 200 to 225, while the best game stays at 100 because 25 is
// lower. The game's own points return to 0 once added, so they cannot be counted twice.
TEST_F(EndGameTest, AGameRaisesTheCallersFiguresAndMarksTheDay) {
    WriteAllDictionaries({"SHORT"});
    auto& world = TheWorld();
    world.caller.callerTotal = 200;
    world.caller.callerBest = 100;
    world.date.playDay = 15;
    SetGrid(world.game, Rows("SHORTX"));
    EXPECT_EQ(game::EndGame(), Step::UpdateScores);
    EXPECT_EQ(world.caller.callerTotal, 225);
    EXPECT_EQ(world.caller.callerBest, 100);
    EXPECT_EQ(world.game.gamePoints, 0);
    EXPECT_EQ(world.caller.callerMarks[14], '2');
    // The marks must also reach the caller's row in the player table, not just the caller's own
    // copy.
    EXPECT_EQ(world.playerTable[2].dayMarks, world.caller.callerMarks);
    EXPECT_TRUE(world.caller.scoresUnsaved);
    EXPECT_FALSE(world.game.gameInProgress);
}

TEST_F(EndGameTest, OnlyAnOpenDayMarkBecomesPlayed) {
    const std::pair<char, char> cases[] = {{'0', '2'}, {'2', '2'}, {'1', '1'}};
    for (const auto& [before, after] : cases) {
        auto& world = TheWorld();
        world.caller.callerMarks = std::string(31, '0');
        world.caller.callerMarks[14] = before;
        // A new game state clears what the previous case left behind. Its grid is empty, so this
        // also shows that a day is used up without a finished game.
        world.game = state::GameState{};
        world.game.gamesThisCall = 1;
        world.game.gameInProgress = true;
        game::EndGame();
        EXPECT_EQ(world.caller.callerMarks[14], after) << before;
    }
}

// The first row is a complete word from the dictionary, yet it earns nothing: one empty cell is
// enough to skip the check for the whole grid. The day is still marked as played.
TEST_F(EndGameTest, AnUnfinishedGridIsNotCheckedAndScoresNothing) {
    WriteAllDictionaries({"SHORTS"});
    auto& world = TheWorld();
    SetGrid(world.game, {"SHORTS", "QQQQQQ", "QQQQQQ", "QQ    ", "      ", "      "});  // 20 cells
    world.caller.callerTotal = 40;
    const int64_t waitedBefore = fake.clock->totalWaited;
    EXPECT_EQ(game::EndGame(), Step::UpdateScores);
    EXPECT_TRUE(Sent(" Grid not completed .. skipping checking routine."));
    EXPECT_TRUE(Sent(" This games total points  0   "));
    EXPECT_FALSE(Sent("CHECKING COMPLETED."));
    EXPECT_FALSE(Sent("Validating"));
    EXPECT_EQ(world.caller.callerTotal, 40);
    EXPECT_EQ(world.caller.callerMarks[14], '2');
    // The notice stays up for at least five seconds, counted at 18 clock ticks each.
    EXPECT_GE(fake.clock->totalWaited - waitedBefore, 5 * 18);
    // Empty entries show that the word list was not even built, which differs from a list that was
    // built and found no words.
    for (int i = 1; i <= 74; ++i) EXPECT_TRUE(world.game.wordList[i].empty()) << i;
}

struct NextCase {
    const char* what;
    int gamesPerDay;
    int gamesThisCall;
    int gamesBeforeToday;
    int daysLeft;
    state::EndOfDay endOfDay;
    std::string key;
    // The step EndGame must return; asked tells whether the question about another game must have
    // been sent on the way.
    Step next;
    bool asked;
};

// The games played today are gamesThisCall less gamesBeforeToday. With 4 and 3 that is one of
// three, so another is offered; with 6 and 3 the day is full. NoFurtherDay skips the question even
// with games left.
TEST_F(EndGameTest, WhatFollowsAGame) {
    const NextCase cases[] = {
        {"one game a day, no further day", 1, 1, 0, 0, state::EndOfDay::PlayGoesOn, "", Step::UpdateScores, false},
        {"another game wanted", 2, 1, 0, 0, state::EndOfDay::PlayGoesOn, "y", Step::StartGame, true},
        {"no other game, no further day", 2, 1, 0, 0, state::EndOfDay::PlayGoesOn, "N", Step::UpdateScores, true},
        {"no other game, further days allowed", 2, 1, 0, 2, state::EndOfDay::PlayGoesOn, "N", Step::FurtherDays, true},
        {"the day's games all played", 3, 3, 0, 2, state::EndOfDay::PlayGoesOn, "", Step::FurtherDays, false},
        {"no further day is final", 3, 1, 0, 2, state::EndOfDay::NoFurtherDay, "", Step::UpdateScores, false},
        {"an abandoned game still offers the next", 2, 1, 0, 1, state::EndOfDay::GameAbandoned, "xN", Step::FurtherDays,
         true},
        {"a further day's first game offers the next", 3, 4, 3, 1, state::EndOfDay::PlayGoesOn, "Y", Step::StartGame,
         true},
        {"a further day's games all played", 3, 6, 3, 1, state::EndOfDay::PlayGoesOn, "", Step::FurtherDays, false},
    };
    for (const auto& c : cases) {
        auto& world = TheWorld();
        world.game = state::GameState{};
        world.game.gamesPerDay = c.gamesPerDay;
        world.game.daysLeft = c.daysLeft;
        world.game.gamesThisCall = c.gamesThisCall;
        world.game.gamesBeforeToday = c.gamesBeforeToday;
        world.game.endOfDay = c.endOfDay;
        // This value and the letter in cell 1 are set so that the checks below can see them being
        // reset.
        world.game.endOfGame = state::EndOfGame::FurtherDay;
        world.game.cells[1] = "A";
        world.game.gameInProgress = true;
        // Without this, the question sent in an earlier case would be found again and taken for
        // this one.
        fake.caller->sent.clear();
        if (!c.key.empty()) fake.caller->Type(c.key);
        EXPECT_EQ(game::EndGame(), c.next) << c.what;
        EXPECT_EQ(static_cast<bool>(Sent("Play another Game? Y/N  ")), c.asked) << c.what;
        // No key may be left over. In the "xN" case the x has to be read and ignored before the N
        // answers.
        EXPECT_FALSE(fake.caller->CharsWaiting()) << c.what;
        if (c.next == Step::StartGame) {
            EXPECT_TRUE(world.game.cells[1].empty()) << c.what;
            EXPECT_EQ(world.game.endOfGame, state::EndOfGame::TopScores) << c.what;
            EXPECT_EQ(world.game.wordCount, 0) << c.what;
        }
        // The NoFurtherDay case is left out of these two checks; for the others endOfDay must come
        // through unchanged.
        if (c.next == Step::UpdateScores && c.endOfDay != state::EndOfDay::NoFurtherDay) {
            EXPECT_EQ(world.game.endOfGame, state::EndOfGame::TopScores) << c.what;
            EXPECT_EQ(world.game.endOfDay, c.endOfDay) << c.what;
        }
    }
}

// Quiet means that nothing is sent to the caller, while marks and scores are still kept.
TEST_F(EndGameTest, AbandoningQuietlyMarksTheDayAndScoresAFullGrid) {
    WriteAllDictionaries({"SHORTS"});
    auto& world = TheWorld();
    // A copy, not a reference, since it is compared at the end with everything sent during the
    // three calls.
    const std::string sentBefore = fake.caller->sent;

    // Twelve cells are filled, so the grid is unfinished and SHORTS earns nothing.
    SetGrid(world.game, {"SHORTS", "QQQQQQ", "      ", "      ", "      ", "      "});
    game::AbandonGameQuietly();
    EXPECT_EQ(world.caller.callerTotal, 0);
    EXPECT_EQ(world.caller.callerMarks[14], '2');
    EXPECT_TRUE(world.caller.scoresUnsaved);
    EXPECT_FALSE(world.game.gameInProgress);

    // A full grid is checked as the quit key would have it checked.
    world.game.gameInProgress = true;
    // Moving to another day gives this call a mark of its own at index 15; day 15 is already
    // marked.
    world.date.playDay = 16;
    SetGrid(world.game, Rows("SHORTS"));
    game::AbandonGameQuietly();
    EXPECT_EQ(world.caller.callerTotal, 50);
    EXPECT_EQ(world.caller.callerBest, 50);
    EXPECT_EQ(world.caller.callerMarks[15], '2');

    // Nothing in progress: nothing happens.
    world.date.playDay = 17;
    // The call before cleared the in-progress flag, so day 17 stays open and the total remains 50.
    game::AbandonGameQuietly();
    EXPECT_EQ(world.caller.callerMarks[16], '0');
    EXPECT_EQ(world.caller.callerTotal, 50);
    EXPECT_EQ(fake.caller->sent, sentBefore);
}

}  // namespace
