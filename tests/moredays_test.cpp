// tests/moredays_test.cpp — further days of a call: "Play Another Day ?", the calendar of day
// marks and the makeup and play-ahead questions.
#include <gtest/gtest.h>

#include <string>

#include "common/falsewarnings.h"
#include "game/moredays.h"
#include "tests/callsetup.h"

namespace {

using callsetup::At;
using callsetup::Attr;
using callsetup::Count;

// Marks for days 1..31: "2" up to `lastPlayed` unless listed open, "1" after `daysInMonth`.
std::string Marks(int lastPlayed, std::initializer_list<int> open, int daysInMonth = 30) {
    // One character per day, with day d at index d - 1. `Marks(10, {3, 7})` gives "2202220222",
    // then twenty "0" for days 11 to 30 and a "1" for day 31.
    std::string marks(31, '0');
    for (int d = 1; d <= 31; ++d) {
        // Tested first, so a large `lastPlayed` cannot mark a day that the month does not have.
        if (d > daysInMonth)
            marks[d - 1] = '1';
        else if (d <= lastPlayed)
            marks[d - 1] = '2';
    }
    // Runs last because it reopens days the loop has just marked as played. The days must lie in
    // 1..31, as the index is not checked.
    for (int d : open) marks[d - 1] = '0';
    return marks;
}

// The world stands at the end of a game on 10 June, a 30-day month like the default of `Marks`.
// Cells, words and points are left over from that game so that the tests can see them cleared.
struct MoreDaysTest : ::testing::Test {
    fakes::FakePlatform fake = callsetup::InstallCall();
    // Some tests also call this directly between cases to restore the day and game fields. It
    // keeps the same fake call, so `sent` goes on growing, and it leaves `callerMarks` and
    // `endOfDay` for the test to set.
    void SetUp() override {
        fake.caller->DropCarrierWhenScriptEnds();
        state::World& w = state::TheWorld();
        w.date = state::DateState{6, 2026, 10, 10, "06-10-2026"};
        w.game.daysLeft = 3;
        w.game.gamesPerDay = 2;
        w.caller.playerRow = 4;
        w.game.gamesThisCall = 2;
        VEXLO_FALSE_RESTRICT_BEGIN
        w.game.cells[5] = "X";
        VEXLO_FALSE_RESTRICT_END
        w.game.wordList[3] = "SHORTS";
        w.game.wordPoints[3] = 50;
        w.game.wordCount = 74;
        w.game.endOfGame = state::EndOfGame::FurtherDay;
    }
    // Calendar cell k: row 7 + (k-1)/6, column 10 + 10 * ((k-1) % 6).
    static std::string Cell(int k, int length) { return At(7 + (k - 1) / 6, 10 + 10 * ((k - 1) % 6), length); }
    // Reads one column to the right of the cell's start, on the first digit or letter, since each
    // cell begins with a space. Cell 11 starts at row 8, column 50, so its colour is read at
    // column 51.
    static int CellAttr(int k) { return Attr(7 + (k - 1) / 6, 11 + 10 * ((k - 1) % 6)); }
};

TEST_F(MoreDaysTest, MakeupCalendarAndAnswers) {
    // Days 3 and 7 lie before today and are open, which is what brings up the makeup question
    // instead of play ahead.
    state::TheWorld().caller.callerMarks = Marks(10, {3, 7});
    // 12 is not playable yet, 10 is played, 40 and "x" are ignored, 7 is taken.
    fake.caller->Type("12\r10\r40\rx\r7\r");
    EXPECT_EQ(game::ChooseDay(), state::Step::StartGame);
    state::World& w = state::TheWorld();
    // Only the day being played moves to 7. The real day stays at 10, and later choices are
    // counted from it.
    EXPECT_EQ(w.date.playDay, 7);
    EXPECT_EQ(w.date.realDay, 10);
    EXPECT_EQ(w.game.gamesBeforeToday, 2);
    // What the last game left must be gone before the next day starts, or its words and points
    // would carry over.
    EXPECT_EQ(w.game.cells[5], "");
    EXPECT_EQ(w.game.wordList[3], "");
    EXPECT_EQ(w.game.wordPoints[3], 0);
    EXPECT_EQ(w.game.wordCount, 0);
    EXPECT_EQ(w.game.endOfGame, state::EndOfGame::TopScores);

    EXPECT_EQ(At(5, 30, 27), "Monthly Playing Records    ");
    EXPECT_EQ(Cell(3, 7), " 3=Open");
    // Colours are the usual PC text attributes: 15 white for open, 12 light red for played and for
    // quit, 11 light cyan for later, 14 yellow for a day outside the month.
    EXPECT_EQ(CellAttr(3), 15);
    EXPECT_EQ(Cell(7, 7), " 7=Open");
    EXPECT_EQ(Cell(10, 10), " 10=Played");
    EXPECT_EQ(CellAttr(10), 12);
    EXPECT_EQ(Cell(11, 9), " 11=Later");
    EXPECT_EQ(CellAttr(11), 11);
    EXPECT_EQ(Cell(30, 9), " 30=Later");
    EXPECT_EQ(Cell(31, 6), " 31   ");  // a 30-day month
    EXPECT_EQ(CellAttr(31), 14);
    // Quit takes the cell after day 31: cell 32 falls on row 12, column 20.
    EXPECT_EQ(Cell(32, 7), " Q=Quit");
    EXPECT_EQ(CellAttr(32), 12);

    const std::string& sent = fake.caller->sent;
    EXPECT_EQ(Count(sent, "Getting Makeup\\Ahead Days"), 1u);
    // Five answers give five questions, so each refused answer asks again.
    EXPECT_EQ(Count(sent, " What Day to Make Up?         "), 5u);
    EXPECT_EQ(Count(sent, "Day 12 Is Not Playable Yet    "), 1u);
    EXPECT_EQ(Count(sent, "Day Already Played  .        "), 1u);
}

TEST_F(MoreDaysTest, PlayAheadWhenEverythingUpToTodayIsPlayed) {
    state::TheWorld().caller.callerMarks = Marks(10, {});
    state::TheWorld().caller.callerMarks[11] = '2';  // day 12 already played ahead
    fake.caller->Type("5\r12\r13\r");
    EXPECT_EQ(game::ChooseDay(), state::Step::StartGame);
    EXPECT_EQ(state::TheWorld().date.playDay, 13);
    // The same day reads "Later" while a missed day is still open, as in the makeup test.
    EXPECT_EQ(Cell(11, 8), " 11=Open");  // no missed day: later days are simply open
    EXPECT_EQ(Count(fake.caller->sent, " Play Ahead What Day?           "), 3u);
    // Days 5 and 12 are both marked played and both are refused, but the message appears just
    // once. It ends in "!" here and in "." at the makeup question, which tells the two apart.
    EXPECT_EQ(Count(fake.caller->sent, "Day Already Played  !        "), 1u);
}

TEST_F(MoreDaysTest, QuitAtEitherQuestionEndsTheCall) {
    struct Case {
        std::string marks;
        std::string answer;
    };
    // Each question is quit in both letter cases, once with a trailing space, so the answer must
    // be trimmed and compared without regard to case.
    const Case cases[] = {
        {Marks(10, {3}), "Q\r"}, {Marks(10, {3}), "q \r"}, {Marks(10, {}), "q\r"}, {Marks(10, {}), "Q \r"}};
    for (const Case& c : cases) {
        SetUp();
        state::TheWorld().caller.callerMarks = c.marks;
        fake.caller->Type(c.answer);
        EXPECT_EQ(game::ChooseDay(), state::Step::UpdateScores) << c.answer;
        // Quitting gives up all the days left, from 3 straight to 0, not just one.
        EXPECT_EQ(state::TheWorld().game.daysLeft, 0);
        EXPECT_EQ(state::TheWorld().game.endOfDay, state::EndOfDay::NoFurtherDay);
        EXPECT_EQ(state::TheWorld().game.endOfGame, state::EndOfGame::TopScores);
        EXPECT_EQ(state::TheWorld().date.playDay, 10);
    }
}

TEST_F(MoreDaysTest, AllDaysPlayed) {
    state::TheWorld().caller.callerMarks = Marks(30, {});
    fake.caller->DropCarrierWhenScriptEnds(false);  // nothing is asked
    EXPECT_EQ(game::ChooseDay(), state::Step::UpdateScores);
    EXPECT_EQ(Count(fake.caller->sent, "   All days Played . . ."), 1u);
    EXPECT_EQ(Count(fake.caller->sent, "Monthly Playing Records"), 0u);
    EXPECT_EQ(state::TheWorld().game.endOfDay, state::EndOfDay::NoFurtherDay);
    // Three seconds at 18 ticks each, so the message stays up for at least 54 ticks.
    EXPECT_GE(fake.clock->totalWaited, 3 * 18);
}

TEST_F(MoreDaysTest, ChooseDayStartsFromTheRealDay) {
    // The day just played was a makeup day (3); missed days count up to today (10) again.
    state::World& w = state::TheWorld();
    // Counting only up to day 3 would find nothing missed, since days 1 to 3 are all marked
    // played, and day 7 would be overlooked.
    w.date.playDay = 3;
    w.caller.callerMarks = Marks(10, {7});
    fake.caller->Type("7\r");
    EXPECT_EQ(game::ChooseDay(), state::Step::StartGame);
    EXPECT_EQ(w.date.playDay, 7);
}

TEST_F(MoreDaysTest, FurtherDaysCountsTheCallsDays) {
    struct Case {
        int daysLeft;
        std::string key;
        bool asked;
        state::EndOfDay endOfDay;
        state::EndOfGame endOfGame;
    };
    using state::EndOfDay;
    using state::EndOfGame;
    // The count drops before the question is considered: 1 becomes 0 and nothing is asked, while 2
    // becomes 1 and it is. In the last case x is no answer and the question waits for the Y.
    const Case cases[] = {
        {1, "", false, EndOfDay::NoFurtherDay, EndOfGame::TopScores},
        {3, "N", true, EndOfDay::NoFurtherDay, EndOfGame::TopScores},
        {3, "Y", true, EndOfDay::PlayGoesOn, EndOfGame::FurtherDay},
        {2, "xY", true, EndOfDay::PlayGoesOn, EndOfGame::FurtherDay},
    };
    for (const Case& c : cases) {
        SetUp();
        state::World& w = state::TheWorld();
        w.game.daysLeft = c.daysLeft;
        w.game.endOfDay = state::EndOfDay::PlayGoesOn;
        w.date.playDay = 3;  // a makeup day was played
        w.caller.callerMarks = Marks(10, {7});
        // `sent` still holds the earlier cases' output, so the search below starts here to avoid
        // finding an old question.
        const size_t before = fake.caller->sent.size();
        fake.caller->Type(c.key);
        // The step is the same whatever the answer. `endOfDay` and `endOfGame` carry the decision
        // onward.
        EXPECT_EQ(game::FurtherDays(), state::Step::UpdateScores);
        EXPECT_EQ(w.game.daysLeft, c.daysLeft - 1);
        EXPECT_EQ(fake.caller->sent.find("Play Another Day ? (Y/N)   ", before) != std::string::npos, c.asked);
        EXPECT_EQ(w.game.endOfDay, c.endOfDay) << c.daysLeft << c.key;
        EXPECT_EQ(w.game.endOfGame, c.endOfGame) << c.daysLeft << c.key;
        if (c.asked) {
            // Holds for N as well as Y: once the question is asked, play is back on the real day
            // and the caller's marks are in the player table, at the row `SetUp` chose.
            EXPECT_EQ(w.date.playDay, 10);
            EXPECT_EQ(w.playerTable[4].dayMarks, w.caller.callerMarks);
        }
    }
}

}  // namespace
