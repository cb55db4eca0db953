// game/playscreen.cpp — the fixed play screen: the 6 x 6 grid with column letters and row
// numbers, the WORKING and HOLDING boxes on the left, the two DISCARD boxes on the right, the
// title, the turn status and the player's table. Rows 1..25, columns 1..80; all on black.
#include "game/playscreen.h"

#include <initializer_list>
#include <string>
#include <string_view>

#include "common/plaintext.h"
#include "doorkit/doorkit.h"
#include "state/gamestate.h"

namespace game {
namespace {

// Code page 437 box pieces.
constexpr char kV = '\xB3';       // │
constexpr char kLeftT = '\xB4';   // ┤
constexpr char kTopR = '\xBF';    // ┐
constexpr char kBotL = '\xC0';    // └
constexpr char kUpT = '\xC1';     // ┴
constexpr char kDownT = '\xC2';   // ┬
constexpr char kRightT = '\xC3';  // ├
constexpr char kH = '\xC4';       // ─
constexpr char kCross = '\xC5';   // ┼
constexpr char kBotR = '\xD9';    // ┘
constexpr char kTopL = '\xDA';    // ┌

constexpr int kScoreWidth = 7;
constexpr int kMessageWidth = 42;

std::string Run(int n, char c) { return std::string(static_cast<size_t>(n), c); }
std::string One(char c) { return std::string(1, c); }

// Joins pieces left to right into one text.
std::string Cat(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (std::string_view piece : pieces) text.append(piece);
    return text;
}

std::string PadTo(std::string text, int width) {
    if (static_cast<int>(text.size()) < width) text.resize(static_cast<size_t>(width), ' ');
    return text;
}

void DrawLetterBoxes() {
    const std::string top = Cat({" ", One(kTopL), Run(4, kH), One(kTopR)});
    const std::string middle = Cat({" ", One(kV), "    ", One(kV)});
    const std::string bottom = Cat({" ", One(kBotL), Run(4, kH), One(kBotR)});
    for (int topRow : {9, 4}) {
        for (int col : {8, 68}) {
            doorkit::DoorPrintAt(top, topRow, col, 3, 0);
            doorkit::DoorPrintAt(middle, topRow + 1, col, 3, 0);
            doorkit::DoorPrintAt(bottom, topRow + 2, col, 3, 0);
        }
    }
}

void DrawLabels() {
    doorkit::DoorPrintAt("WORKING", 7, 8, 15, 0);
    doorkit::DoorPrintAt("HOLDING", 12, 8, 15, 0);
    doorkit::DoorPrintAt("DISCARD", 7, 69, 15, 0);
    doorkit::DoorPrintAt("DISCARD", 12, 69, 15, 0);
    for (int row : {8, 13}) {
        doorkit::DoorPrintAt(" LETTER ", row, 8, 15, 0);
        doorkit::DoorPrintAt(" LETTER ", row, 68, 15, 0);
    }
}

std::string GridLine(int i) {
    // The first and last lines close the grid; odd lines between cross it; even lines hold cells.
    const bool top = i == 1;
    const bool bottom = i == 13;
    const bool cells = i % 2 == 0;
    const std::string fill = cells ? std::string(4, ' ') : Run(4, kH);
    const char left = top ? kTopL : bottom ? kBotL : cells ? kV : kRightT;
    const char inner = top ? kDownT : bottom ? kUpT : cells ? kV : kCross;
    const char right = top ? kTopR : bottom ? kBotR : cells ? kV : kLeftT;
    std::string line(1, ' ');
    line.push_back(left);
    for (int k = 0; k < 6; ++k) {
        line.append(fill);
        line.push_back(k < 5 ? inner : right);
    }
    if (bottom) line.push_back(' ');
    return line;
}

}  // namespace

void DrawPlayScreen() {
    doorkit::DoorClearScreen();
    DrawLetterBoxes();
    DrawLabels();
    for (int i = 1; i <= 13; ++i) doorkit::DoorPrintAt(GridLine(i), i + 3, 25, 9, 0);
    doorkit::DoorPrintAt("V E X L O  The Quillet Word Game ", 1, 24, 15, 0);
    doorkit::DoorPrintAt("       A    B    C    D    E    F ", 3, 22, 7, 0);
    doorkit::DoorPrintAt("       A    B    C    D    E    F ", 17, 22, 7, 0);
    for (int r = 1; r <= 6; ++r) {
        const std::string number = Cat({" ", std::to_string(r), " "});
        doorkit::DoorPrintAt(number, state::kCellRow[static_cast<size_t>(r)], 22, 7, 0);
        doorkit::DoorPrintAt(number, state::kCellRow[static_cast<size_t>(r)], 58, 7, 0);
    }
    DrawScoreTable();
}

// The caller's row of the table. The name is the caller's data, not one of the door's texts:
// it goes out as it is, so an "@" in it (a handle such as "@Xtreme") is shown and never taken for
// a colour code that would eat letters and pull the frame out of place. The bytes sent are those
// of the row written with colour codes.
void DrawCallerRow(int row, const std::string& name, const std::string& score, const std::string& message) {
    doorkit::DoorPrintAt(One(kV), row, 1, 3, 0);
    doorkit::DoorSetColor(15, 0);
    doorkit::DoorPrint(name);
    doorkit::DoorSetColor(3, 0);
    doorkit::DoorPrint(One(kV));
    doorkit::DoorSetColor(15, 0);
    doorkit::DoorPrint(score);
    doorkit::DoorSetColor(3, 0);
    doorkit::DoorPrint(Cat({One(kV), message, One(kV)}));
}

void DrawScoreTable() {
    const state::CallerState& caller = state::TheWorld().caller;
    // A name longer than its field is cut so the table's frame stays in place.
    const std::string name = PadTo(caller.callerName.substr(0, common::kNameWidth), common::kNameWidth);
    const std::string score = PadTo(doorkit::SignedNumText(caller.callerTotal), kScoreWidth);
    const std::string message = Run(kMessageWidth, ' ');
    const std::string rows[5] = {
        One(kTopL) + Run(common::kNameWidth, kH) + One(kDownT) + Run(kScoreWidth, kH) + One(kDownT) +
            Run(kMessageWidth, kH) + One(kTopR),
        One(kV) + "       Player Name       @X03" + One(kV) + " Score " + One(kV) + message + One(kV),
        One(kRightT) + Run(common::kNameWidth, kH) + One(kCross) + Run(kScoreWidth, kH) + One(kLeftT) + message +
            One(kV),
        std::string(),  // the caller's row, below
        One(kBotL) + Run(common::kNameWidth, kH) + One(kUpT) + Run(kScoreWidth, kH) + One(kUpT) +
            Run(kMessageWidth, kH) + One(kBotR),
    };
    for (int i = 0; i < 5; ++i) {
        if (i == 3)
            DrawCallerRow(19 + i, name, score, message);
        else
            doorkit::DoorPrintAt(rows[i], 19 + i, 1, 3, 0);
    }
}

void ShowTurnStatus() {
    const state::World& w = state::TheWorld();
    const state::GameState& g = w.game;
    doorkit::DoorPrintAt("Day = " + doorkit::NumText(w.date.curMonth) + " / " + doorkit::NumText(w.date.playDay) +
                             " / " + doorkit::NumText(w.date.curYear) + " ",
                         2, 32, 11, 0);
    doorkit::DoorPrintAt("Working on letter number :" + doorkit::SignedNumText(g.letterIndex), 20, 40, 13, 0);
    doorkit::DoorPrintAt(Run(26, ' '), 21, 40, 7, 0);
    // The game's number within the day being played, so a further day counts from 1 again.
    const int gameOfDay = g.gamesThisCall - g.gamesBeforeToday;
    doorkit::DoorPrintAt("Playing game #" + doorkit::SignedNumText(gameOfDay) + " of " +
                             doorkit::SignedNumText(w.game.gamesPerDay) + " games.",
                         22, 40, 13, 0);
}

}  // namespace game
