// game/moredays.cpp — further days of a call: "Play Another Day ?", the month's calendar of day
// marks, and the questions for a makeup day (a missed day up to today) or a play-ahead day.
// Day marks are "0" open, "1" no such day, "2" played. Rows and columns count from 1.
#include "game/moredays.h"

#include <cmath>
#include <optional>
#include <string>

#include "doorkit/doorkit.h"
#include "formats/config.h"
#include "game/prompt.h"

namespace game {
namespace {

char MarkOf(int day) {
    const std::string& marks = state::TheWorld().caller.callerMarks;
    if (day < 1 || day > static_cast<int>(marks.size())) return '1';
    return marks[static_cast<size_t>(day - 1)];
}

int OpenDays(int from, int to) {
    int count = 0;
    for (int day = from; day <= to; ++day) count += MarkOf(day) == '0' ? 1 : 0;
    return count;
}

void RestoreRealDay() {
    state::DateState& date = state::TheWorld().date;
    if (date.playDay != date.realDay) date.playDay = date.realDay;
}

void DrawCalendar(int missedCount) {
    const int playDay = state::TheWorld().date.playDay;
    for (int row = 1; row <= 17; ++row) doorkit::DoorPrintAt(std::string(72, ' '), row, 5, 15, 0);
    doorkit::DoorPrintAt("Monthly Playing Records    ", 5, 30, 15, 0);
    for (int k = 1; k <= 32; ++k) {
        const int row = 7 + (k - 1) / 6;
        const int col = 10 + 10 * ((k - 1) % 6);
        std::string text;
        int colour = 0;
        const char mark = MarkOf(k);
        const std::string number = doorkit::SignedNumText(k);
        if (k == 32) {
            text = " Q=Quit";
            colour = 12;
        } else if (missedCount > 0 && mark == '0' && k > playDay) {
            text = number + "=Later";
            colour = 11;
        } else if (mark == '0') {
            text = number + "=Open";
            colour = 15;
        } else if (mark == '1') {
            text = number + "   ";
            colour = 14;
        } else {
            text = number + "=Played";
            colour = 12;
        }
        doorkit::DoorPrintAt(text, row, col, colour, 0);
    }
}

bool IsQuit(const std::string& input) { return input == "Q" || input == "q" || input == "Q " || input == "q "; }

std::string AskForDay(const std::string& prompt) {
    doorkit::DoorSetColor(15, 0);
    doorkit::DoorMoveCursor(15, 12);
    return doorkit::DoorReadLine(prompt, 15, 4, 2);
}

void Refuse(const std::string& text, int colour) {
    doorkit::DoorPrintAt(text, 15, 12, colour, 0);
    doorkit::DoorPause(3);
}

// The typed day, when it is a whole number of the month; nothing otherwise.
std::optional<int> DayOf(const std::string& input) {
    const double value = common::LeadingNumber(input);
    if (value < 1 || value > 31 || value != std::floor(value)) return std::nullopt;
    return static_cast<int>(value);
}

// Returns the chosen day, or 0 for quit. Only days up to today while missed days exist.
int AskMakeupDay() {
    const int playDay = state::TheWorld().date.playDay;
    for (;;) {
        const std::string input = AskForDay(" What Day to Make Up?         ");
        if (IsQuit(input)) return 0;
        const std::optional<int> day = DayOf(input);
        if (!day) continue;
        if (*day <= playDay) {
            if (MarkOf(*day) == '0') return *day;
            if (MarkOf(*day) == '2') Refuse("Day Already Played  .        ", 15);
            continue;
        }
        if (MarkOf(*day) == '0') Refuse("Day " + input + " Is Not Playable Yet    ", 12);
    }
}

// Returns the chosen day, or 0 for quit. Only days after today, once every day up to today is
// played.
int AskAheadDay() {
    const int playDay = state::TheWorld().date.playDay;
    for (;;) {
        const std::string input = AskForDay(" Play Ahead What Day?           ");
        if (IsQuit(input)) return 0;
        const std::optional<int> day = DayOf(input);
        if (!day || *day <= playDay) continue;
        if (MarkOf(*day) == '0') return *day;
        if (MarkOf(*day) == '2') Refuse("Day Already Played  !        ", 12);
    }
}

state::Step EndTheCall() {
    state::World& w = state::TheWorld();
    w.game.daysLeft = 0;
    w.game.endOfDay = state::EndOfDay::NoFurtherDay;
    w.game.endOfGame = state::EndOfGame::TopScores;
    return state::Step::UpdateScores;
}

}  // namespace

state::Step FurtherDays() {
    state::World& w = state::TheWorld();
    --w.game.daysLeft;
    if (w.game.daysLeft <= 0) {
        w.game.endOfDay = state::EndOfDay::NoFurtherDay;
        w.game.endOfGame = state::EndOfGame::TopScores;
        return state::Step::UpdateScores;
    }
    const int row = w.caller.playerRow;
    if (row >= 1 && row <= formats::kPlayerSlots)
        w.playerTable[static_cast<size_t>(row)].dayMarks = w.caller.callerMarks;
    RestoreRealDay();
    ClearPromptLine();
    doorkit::DoorPrintAt("Play Another Day ? (Y/N)   ", kPromptRow, kPromptColumn, 13, 0);
    if (GetChoiceKey("YN") == 'N') {
        w.game.endOfDay = state::EndOfDay::NoFurtherDay;
        w.game.endOfGame = state::EndOfGame::TopScores;
    } else {
        w.game.endOfGame = state::EndOfGame::FurtherDay;
    }
    return state::Step::UpdateScores;
}

state::Step ChooseDay() {
    state::World& w = state::TheWorld();
    ClearPromptLine();
    doorkit::DoorPrintAt("Getting Makeup\\Ahead Days", kPromptRow, kPromptColumn, 11, 0);
    RestoreRealDay();
    const int missedCount = OpenDays(1, w.date.playDay);
    const int openCount = OpenDays(1, state::kMaxDays);
    if (openCount == 0) {
        doorkit::DoorPrintAt("   All days Played . . .", kPromptRow, kPromptColumn, 15, 0);
        doorkit::DoorPause(3);
        return EndTheCall();
    }
    DrawCalendar(missedCount);
    const int day = missedCount > 0 ? AskMakeupDay() : AskAheadDay();
    if (day == 0) return EndTheCall();
    w.date.playDay = day;
    state::EmptyGameState(state::TheWorld().game);
    // The new day's games count from 1 again for the choice of its letters.
    w.game.gamesBeforeToday = w.game.gamesThisCall;
    return state::Step::StartGame;
}

}  // namespace game
