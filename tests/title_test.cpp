// tests/title_test.cpp — the title picture's layout and the instructions, cell for cell.
#include <gtest/gtest.h>

#include <string>

#include "game/title.h"
#include "tests/callsetup.h"

namespace {

using callsetup::At;
using callsetup::Attr;
using callsetup::Ch;

// These are CP437 bytes: B1 is the medium shade, DB the full block and DF the upper half block.
// Each is one byte and fills one cell, so a string of n of them compares directly with n cells of
// the screen.
constexpr char kShade = '\xB1';
constexpr char kFull = '\xDB';
constexpr char kUpper = '\xDF';

// googletest builds a new fixture object for each test, so the initializer below runs InstallCall
// afresh before every body and no test sees another's screen.
struct TitleTest : ::testing::Test {
    fakes::FakePlatform fake = callsetup::InstallCall();
};

TEST_F(TitleTest, FrameBarsAndBlankField) {
    // Something already on the right of the menu rows stays there.
    doorkit::DoorPrintAt("keep", 18, 60, 7, 0);
    // The draw has to come after "keep" is printed. In the other order the check on row 18 would
    // pass whatever the drawing clears.
    game::DrawTitleScreen();
    for (int row = 1; row <= 23; ++row) {
        EXPECT_EQ(At(row, 1, 2), std::string(2, kShade)) << row;
        EXPECT_EQ(At(row, 78, 2), std::string(2, kShade)) << row;
        // An attribute is background times 16 plus foreground, so blue 9 on cyan 3 is 57.
        EXPECT_EQ(Attr(row, 1), 3 * 16 + 9) << row;
        EXPECT_EQ(Ch(row, 80), ' ') << row;
    }
    // The 75 cells from column 3 end at column 77 and meet the right-hand bar at 78, so these rows
    // are shaded without a gap.
    for (int row : {1, 2, 20, 21, 22, 23}) EXPECT_EQ(At(row, 3, 75), std::string(75, kShade)) << row;
    EXPECT_EQ(Attr(2, 40), 3 * 16 + 9);
    for (int row : {3, 15, 16}) EXPECT_EQ(At(row, 3, 75), std::string(75, ' ')) << row;
    // Only columns 3 to 54 are checked on the menu rows, because the picture leaves what stands
    // further right alone.
    for (int row = 17; row <= 19; ++row) EXPECT_EQ(At(row, 3, 52), std::string(52, ' ')) << row;
    EXPECT_EQ(At(18, 60, 4), "keep");
    EXPECT_EQ(Attr(17, 3), 4);
}

TEST_F(TitleTest, PictureLayout) {
    game::DrawTitleScreen();
    // The tall red letter fills columns 7..18 of rows 4..14 and stands on a foot of half blocks.
    for (int row = 4; row <= 14; ++row) {
        // Twelve cells from column 7 reach column 18. One cell that is not blank is enough here,
        // so the letter's exact shape is left open.
        const std::string part = At(row, 7, 12);
        EXPECT_NE(part.find_first_not_of(' '), std::string::npos) << row;
        EXPECT_EQ(At(row, 3, 4), "    ") << row;
    }
    EXPECT_EQ(At(14, 7, 12), std::string(12, kUpper));
    EXPECT_EQ(Attr(4, 7), 4);
    // The red bar on row 10.
    EXPECT_EQ(At(10, 7, 66), std::string(66, kFull));
    EXPECT_EQ(At(10, 73, 5), "     ");
    EXPECT_EQ(Attr(10, 40), 4);
    // The white letters: five rows from column 28, nothing between them and the red letter.
    for (int row = 4; row <= 8; ++row) {
        EXPECT_EQ(At(row, 19, 9), std::string(9, ' ')) << row;
        EXPECT_EQ(Attr(row, 28), 15) << row;
    }
    EXPECT_EQ(Ch(4, 28), kFull);
    for (int row : {9, 11}) EXPECT_EQ(At(row, 19, 59), std::string(59, ' ')) << row;
    // The 41 characters from column 24 end at column 64. The blank check two lines below takes
    // over at 65 and runs to 77.
    EXPECT_EQ(At(12, 24, 41), "T H E   Q U I L L E T   W O R D   G A M E");
    EXPECT_EQ(Attr(12, 24), 15);
    EXPECT_EQ(At(12, 65, 13), std::string(13, ' '));
    // These two corners stand in columns 51 and 52. On row 14 the 19 characters before C5 D9 put
    // that pair in the same columns, so the four cells form one large letter across two rows.
    EXPECT_EQ(At(13, 51, 2), "\xDA\xBF");
    // The literal is split because a hex escape takes in every hex digit after it, and the E that
    // follows would be read as part of D9.
    EXPECT_EQ(At(14, 32, 27),
              "Version 1.01   by  \xC5\xD9"
              "ESTRIX");
    EXPECT_EQ(Attr(14, 32), 11);
    EXPECT_EQ(Attr(13, 51), 11);
    EXPECT_EQ(At(14, 59, 19), std::string(19, ' '));
}

TEST_F(TitleTest, InstructionsTwentyLines) {
    struct Line {
        int colour;
        std::string text;
    };
    const Line lines[] = {
        {12, "                            VEXLO  Instructions  "},
        {4, "OBJECT OF THE GAME:"},
        {11, "    To make as many 4, 5, or 6 letter words in the 6 X 6 grid as possible, "},
        {11, " horizontally or vertically.  "},
        {14, "    When the letter appears, either place it in the grid or holding area."},
        {14, "You can also discard letters (once discarded they are gone forever from the "},
        {14, "game). The letter in the holding space can be used anytime. "},
        {13, "When a * appears for the letter, the player can use any letter for that turn"},
        {10, "    Bonus points are awarded if you can make 6 letter words on either of the"},
        {10, "two diagonals (left to right only). "},
        {15, "   Once the letters are all used, your score will be calculated as follows: "},
        {15, "            100 points for either diagonal 6 letter word  "},
        {15, "             50 points for any other 6 letter words       "},
        {15, "             25 points for any 5 letter words             "},
        {15, "             10 points for any 4 letter words             "},
        {4, "   Proper nouns, abbreviations, contractions, hyphenated words, and foreign"},
        {4, "words that are not in an English dictionary are NOT allowed."},
        {3, "   4 or 5 letter words are considered valid only if not part of other words, "},
        {3, " I.E.  The word SHORT would be invalid if the word SHORTS was validated, or"},
        {3, " the word BUST wouldn't be accepted if BUSTED was validated.    "},
    };
    // Row 21 lies just below the twenty lines, so text put there shows whether the rest of the
    // screen is cleared too.
    doorkit::DoorPrintAt("old text", 21, 1, 7, 0);
    // The second pass starts with the same instructions already on the screen. Searching only the
    // bytes sent after `before` proves that each line goes out again even when no cell changes.
    for (int pass = 0; pass < 2; ++pass) {
        const size_t before = fake.caller->sent.size();
        game::ShowInstructions();
        const std::string sent = fake.caller->sent.substr(before);
        for (int k = 0; k < 20; ++k) {
            const std::string& text = lines[k].text;
            EXPECT_EQ(At(k + 1, 1, static_cast<int>(text.size())), text) << k + 1;
            // The rest of the row must be blank up to column 80. A text longer than 80 would make
            // substr throw, so the table's lines have to fit the row.
            EXPECT_EQ(callsetup::Row(k + 1).substr(text.size()), std::string(80 - text.size(), ' ')) << k + 1;
            EXPECT_EQ(Attr(k + 1, 2), lines[k].colour) << k + 1;
            // The text must be found in one piece, so no colour code or cursor move may be sent in
            // the middle of a line.
            EXPECT_NE(sent.find(text), std::string::npos) << "pass " << pass << " line " << k + 1;
        }
        EXPECT_EQ(callsetup::Row(21), std::string(80, ' '));
    }
}

}  // namespace
