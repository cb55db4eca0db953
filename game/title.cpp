// game/title.cpp — the title picture behind the menu and the gate's refusals, and the twenty
// lines of instructions. Rows and columns count from 1; every picture row is 75 characters,
// columns 3 to 77, between a shaded frame in columns 1-2 and 78-79.
#include "game/title.h"

#include <array>
#include <string>

#include "doorkit/doorkit.h"
#include "common/version.h"

namespace game {

// The title's row 14 has room for a version of four characters, "1.01".
static_assert(sizeof(common::kVersion) - 1 == 4);
namespace {

constexpr char kShade = '\xB1';  // ▒
constexpr char kLower = '\xDC';  // ▄
constexpr char kFull = '\xDB';   // █
constexpr char kUpper = '\xDF';  // ▀
constexpr int kPictureWidth = 75;

// Glyphs drawn with "#" for a full block, "^" for an upper half and "_" for a lower half, so the
// shapes can be read here.
std::string Blocks(const std::string& pattern) {
    std::string out = pattern;
    for (char& c : out) {
        if (c == '#')
            c = kFull;
        else if (c == '^')
            c = kUpper;
        else if (c == '_')
            c = kLower;
    }
    return out;
}

// The tall red V: rows 4 to 14, columns 7 to 18; row 10 is part of the red bar and row 14 is
// the foot it stands on.
constexpr std::array<const char*, 11> kTallV = {{
    "##        ##",
    "##        ##",
    "^#_      _#^",
    " ##      ## ",
    " ^#_    _#^ ",
    "  ##    ##  ",
    "############",
    "   ##  ##   ",
    "   ^#__#^   ",
    "    ####    ",
    "^^^^^^^^^^^^",
}};

// E X L O in white, rows 4 to 8 from column 28, two columns apart.
constexpr std::array<const char*, 5> kSmallLetters = {{
    "#######  ##   ##  ##       _#####_ ",
    "##       ^#_ _#^  ##      ##     ##",
    "######     ###    ##      ##     ##",
    "##       _#^ ^#_  ##      ##     ##",
    "#######  ##   ##  #######  ^#####^ ",
}};

std::string Bar() { return "@X39" + std::string(76, kShade); }
std::string Blank(int width) { return "@X04" + std::string(static_cast<size_t>(width), ' '); }

// Columns 3..6 blank, then the V's row (columns 7..18).
std::string VPart(int picRow) { return "@X04    " + Blocks(kTallV[static_cast<size_t>(picRow)]); }

std::string PictureRow(int row) {
    const int picRow = row - 4;
    if (row <= 8) {
        // Columns 19..27 blank, the white letters from 28, blank to 77.
        const std::string letters = Blocks(kSmallLetters[static_cast<size_t>(picRow)]);
        const int rest = kPictureWidth - 16 - 9 - static_cast<int>(letters.size());
        return VPart(picRow) + std::string(9, ' ') + "@X0F" + letters + std::string(static_cast<size_t>(rest), ' ');
    }
    if (row == 10) return "@X04    " + std::string(66, kFull) + std::string(5, ' ');
    if (row == 12) {
        const std::string tagline = "T H E   Q U I L L E T   W O R D   G A M E";
        const int rest = kPictureWidth - 16 - 5 - static_cast<int>(tagline.size());
        return VPart(picRow) + std::string(5, ' ') + "@X0F" + tagline + std::string(static_cast<size_t>(rest), ' ');
    }
    if (row == 13) {
        // The upper half of the maker's initial, columns 51-52.
        return VPart(picRow) + std::string(32, ' ') + "@X0B\xDA\xBF" + std::string(25, ' ');
    }
    if (row == 14) {
        // Version and maker: the initial's lower half at columns 51-52, the name from 53.
        return VPart(picRow) + std::string(13, ' ') + "@X0BVersion " + std::string(common::kVersion) +
               "   by  \xC5\xD9"
               "ESTRIX" +
               std::string(19, ' ');
    }
    return VPart(picRow) + std::string(kPictureWidth - 16, ' ');
}

std::string RowText(int row) {
    if (row <= 2 || row >= 20) return Bar();
    if (row == 3 || row == 15 || row == 16) return Blank(kPictureWidth);
    if (row >= 17) return Blank(52);
    return PictureRow(row);
}

struct InstructionLine {
    int colour;
    const char* text;
};

constexpr std::array<InstructionLine, 20> kInstructions = {{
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
}};

}  // namespace

void DrawTitleScreen() {
    const std::string side(2, kShade);
    for (int row = 1; row <= 23; ++row) {
        doorkit::DoorPrintAt(side, row, 1, 9, 3);
        doorkit::DoorPrintAt(RowText(row), row, 3, 15, 4);
        doorkit::DoorPrintAt(side, row, 78, 9, 3);
    }
}

void ShowInstructions() {
    doorkit::DoorClearScreen();
    for (size_t k = 0; k < kInstructions.size(); ++k) {
        doorkit::DoorPrintAt(kInstructions[k].text, static_cast<int>(k) + 1, 1, kInstructions[k].colour, 0);
    }
}

}  // namespace game
