// tests/playscreen_test.cpp — the play screen cell for cell: grid, boxes, labels, title, the
// player's table and the turn status.
#include <gtest/gtest.h>

#include <string>

#include "game/playscreen.h"
#include "tests/callsetup.h"

namespace {

using callsetup::At;
using callsetup::Attr;
using callsetup::Ch;

// The CP437 vertical line; the other frame bytes in the expectations below come from the same code
// page.
constexpr char kV = '\xB3';

// Building the fixture installs the call through the initialiser of fake; SetUp then fills the
// shared World with what the drawing code shows: name, total, games a day and date. The tests draw
// first and then read the screen back by row and column through At, Ch and Attr.
struct PlayScreenTest : ::testing::Test {
    fakes::FakePlatform fake = callsetup::InstallCall();
    void SetUp() override {
        state::World& w = state::TheWorld();
        w.caller.callerName = "Pat Player";
        w.caller.callerTotal = 0;
        w.game.gamesPerDay = 3;
        w.date = state::DateState{6, 2026, 15, 15, "06-15-2026"};
    }
};

TEST_F(PlayScreenTest, GridLinesUpWithColumnLettersAndRowNumbers) {
    game::DrawPlayScreen();
    // Column letters above and below, each over its cells' third position.
    const char* letters = "ABCDEF";
    for (int c = 1; c <= 6; ++c) {
        EXPECT_EQ(Ch(3, state::kCellCol[c]), letters[c - 1]) << c;
        EXPECT_EQ(Ch(17, state::kCellCol[c]), letters[c - 1]) << c;
    }
    for (int r = 1; r <= 6; ++r) {
        const int row = state::kCellRow[r];
        EXPECT_EQ(Ch(row, 23), '0' + r) << r;
        EXPECT_EQ(Ch(row, 59), '0' + r) << r;
        // Inside the cells: blanks, with a bar every five columns from 26.
        for (int col = 26; col <= 56; ++col) {
            // Seven bars, at 26, 31 and so on up to 56, enclose six cells of four blanks each. A
            // letter left standing in a cell would fail here too, so the freshly drawn grid has to
            // be empty.
            EXPECT_EQ(Ch(row, col), (col - 26) % 5 == 0 ? kV : ' ') << row << "," << col;
        }
        EXPECT_EQ(Attr(row, 26), 9);
    }
    // The blank at column 25 is part of the check: the corner must stand at 26, in line with the
    // cells' first bar. The horizontal lines run from row 4 to row 16, (16 - 4) / 6 = 2 rows a
    // cell, so row 6 is the first inner one.
    EXPECT_EQ(At(4, 25, 3), " \xDA\xC4");
    EXPECT_EQ(At(4, 54, 3), "\xC4\xC4\xBF");
    EXPECT_EQ(Ch(4, 31), '\xC2');
    EXPECT_EQ(Ch(6, 26), '\xC3');
    EXPECT_EQ(Ch(6, 31), '\xC5');
    EXPECT_EQ(Ch(6, 56), '\xB4');
    EXPECT_EQ(At(16, 25, 2), " \xC0");
    // Column 51 is the last inner bar, 26 + 5 * 5, where the bottom line carries a tee.
    EXPECT_EQ(Ch(16, 51), '\xC1');
    EXPECT_EQ(At(16, 56, 2), "\xD9 ");
    EXPECT_EQ(At(1, 24, 33), "V E X L O  The Quillet Word Game ");
    EXPECT_EQ(Attr(1, 24), 15);
}

TEST_F(PlayScreenTest, LetterBoxesAndLabels) {
    game::DrawPlayScreen();
    // Each box is three rows high, so tops 4 and 9 put the captions at rows 7 and 12, directly
    // beneath. The seven characters read start with a blank, which is why the colour is taken at
    // col + 1, on the corner itself.
    for (int top : {4, 9}) {
        for (int col : {8, 68}) {
            EXPECT_EQ(At(top, col, 7), " \xDA\xC4\xC4\xC4\xC4\xBF") << top << "," << col;
            EXPECT_EQ(At(top + 1, col, 7), " \xB3    \xB3") << top << "," << col;
            EXPECT_EQ(At(top + 2, col, 7), " \xC0\xC4\xC4\xC4\xC4\xD9") << top << "," << col;
            EXPECT_EQ(Attr(top, col + 1), 3);
        }
    }
    EXPECT_EQ(At(7, 8, 7), "WORKING");
    EXPECT_EQ(At(12, 8, 7), "HOLDING");
    EXPECT_EQ(At(7, 69, 7), "DISCARD");
    EXPECT_EQ(At(12, 69, 7), "DISCARD");
    EXPECT_EQ(At(8, 8, 8), " LETTER ");
    EXPECT_EQ(At(13, 68, 8), " LETTER ");
}

TEST_F(PlayScreenTest, ScoreTableFieldsAndNameWidths) {
    struct Case {
        std::string name;
        int total;
        std::string nameField;
        std::string scoreField;
    };
    // Names shorter than, exactly as long as and longer than the 25-character field; the last one
    // is cut after the y. The score field has seven places with a blank in front of the number, so
    // 74400 leaves just one blank behind it.
    const Case cases[] = {
        {"Pat Player", 0, "Pat Player               ", " 0     "},
        {"Abcdefghijklmnopqrstuvwxy", 1234, "Abcdefghijklmnopqrstuvwxy", " 1234  "},
        {"Abcdefghijklmnopqrstuvwxyz Long", 74400, "Abcdefghijklmnopqrstuvwxy", " 74400 "},
    };
    for (const Case& c : cases) {
        state::TheWorld().caller.callerName = c.name;
        state::TheWorld().caller.callerTotal = c.total;
        game::DrawScoreTable();
        EXPECT_EQ(Ch(22, 1), kV);
        EXPECT_EQ(At(22, 2, 25), c.nameField) << c.name;
        // The bars must stay at 27 (2 + 25) and 35 (28 + 7) however long the name or the score is.
        EXPECT_EQ(Ch(22, 27), kV) << c.name;
        EXPECT_EQ(At(22, 28, 7), c.scoreField) << c.name;
        EXPECT_EQ(Ch(22, 35), kV) << c.name;
        EXPECT_EQ(Ch(22, 78), kV) << c.name;
        EXPECT_EQ(Attr(22, 2), 15);
        EXPECT_EQ(Attr(22, 27), 3);
    }
    EXPECT_EQ(At(19, 1, 2), "\xDA\xC4");
    EXPECT_EQ(Ch(19, 27), '\xC2');
    EXPECT_EQ(Ch(19, 35), '\xC2');
    EXPECT_EQ(Ch(19, 78), '\xBF');
    EXPECT_EQ(At(20, 1, 35), "\xB3       Player Name       \xB3 Score \xB3");
    EXPECT_EQ(Ch(21, 27), '\xC5');
    // The line under the headings ends in a tee at column 35, which leaves the space up to the
    // frame at 78 open for the turn status, written from column 40.
    EXPECT_EQ(Ch(21, 35), '\xB4');
    EXPECT_EQ(Ch(21, 78), kV);
    EXPECT_EQ(Ch(23, 27), '\xC1');
    EXPECT_EQ(Ch(23, 78), '\xD9');
    EXPECT_EQ(Ch(23, 79), ' ');
}

TEST_F(PlayScreenTest, TurnStatusTexts) {
    // The game number expected on screen is gamesThisCall - gamesBeforeToday, so 4 games with 3 of
    // them before this day read as game # 1.
    struct Case {
        int gamesThisCall;
        int gamesBeforeToday;
        int playDay;
        int letterIndex;
        std::string day;
        std::string letter;
        std::string game;
    };
    const Case cases[] = {
        {1, 0, 15, 1, "Day = 6 / 15 / 2026 ", "Working on letter number : 1", "Playing game # 1 of  3 games."},
        {2, 0, 15, 38, "Day = 6 / 15 / 2026 ", "Working on letter number : 38", "Playing game # 2 of  3 games."},
        // A further day of the call counts its games from 1.
        {4, 3, 3, 7, "Day = 6 / 3 / 2026 ", "Working on letter number : 7", "Playing game # 1 of  3 games."},
    };
    for (const Case& c : cases) {
        state::World& w = state::TheWorld();
        w.game.gamesThisCall = c.gamesThisCall;
        w.game.gamesBeforeToday = c.gamesBeforeToday;
        w.game.letterIndex = c.letterIndex;
        w.date.playDay = c.playDay;
        game::DrawPlayScreen();
        game::ShowTurnStatus();
        EXPECT_EQ(At(2, 32, static_cast<int>(c.day.size())), c.day);
        EXPECT_EQ(At(20, 40, static_cast<int>(c.letter.size())), c.letter);
        EXPECT_EQ(At(21, 40, 26), std::string(26, ' '));
        EXPECT_EQ(At(22, 40, static_cast<int>(c.game.size())), c.game);
        EXPECT_EQ(Attr(2, 32), 11);
        EXPECT_EQ(Attr(20, 40), 13);
    }
}

}  // namespace
