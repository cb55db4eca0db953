// rules/scoring.cpp — the candidate words and their points.
#include "rules/scoring.h"

#include <initializer_list>
#include <string>

namespace rules {
namespace {

// An empty cell adds nothing, so the text can come out shorter than the list of cells.
std::string CellsText(const state::GameState& game, std::initializer_list<int> cells) {
    std::string text;
    for (int cell : cells) text += game.cells[cell];
    return text;
}

}  // namespace

void BuildWordList(state::GameState& game) {
    // One diagonal steps by 7 from cell 1, the other by 5 from cell 6.
    game.wordList[1] = CellsText(game, {1, 8, 15, 22, 29, 36});
    game.wordList[2] = CellsText(game, {6, 11, 16, 21, 26, 31});
    for (int c = 1; c <= 6; ++c) {
        // For column 2, top is 7 and the word takes cells 7 to 12.
        const int top = 6 * c - 5;
        game.wordList[2 + c] = CellsText(game, {top, top + 1, top + 2, top + 3, top + 4, top + 5});
    }
    for (int r = 1; r <= 6; ++r) {
        game.wordList[8 + r] = CellsText(game, {r, r + 6, r + 12, r + 18, r + 24, r + 30});
    }
    for (int k = kFirstLine; k <= kLastLine; ++k) {
        const std::string& line = game.wordList[k];
        game.wordList[FirstFiveOf(k)] = line.substr(0, 5);
        // substr throws when its start lies past the end, so a line left short by empty cells
        // gives an empty stretch instead.
        game.wordList[FirstFiveOf(k) + 1] = line.size() > 1 ? line.substr(1, 5) : std::string();
    }
    for (int k = kFirstLine; k <= kLastLine; ++k) {
        const std::string& line = game.wordList[k];
        for (int j = 0; j < 3; ++j) {
            game.wordList[FirstFourOf(k) + j] =
                line.size() > static_cast<size_t>(j) ? line.substr(j, 4) : std::string();
        }
    }
}

int PointsFor(int entry, size_t length) {
    switch (length) {
        case 4: return kFourLetterPoints;
        case 5: return kFiveLetterPoints;
        case 6: return entry <= 2 ? kDiagonalSixPoints : kSixLetterPoints;
        default: return 0;
    }
}

void CancelInside(state::GameState& game, int entry) {
    int line = 0;
    if (entry >= kFirstLine && entry <= kLastLine) {
        line = entry;
        // The dots overwrite the candidates' text, so this only has an effect on stretches that
        // have not been looked up yet. Longer entries therefore have to be checked before shorter
        // ones.
        game.wordList[FirstFiveOf(line)] = ".....";
        game.wordList[FirstFiveOf(line) + 1] = ".....";
    } else if (entry >= kFirstFive && entry < kFirstFour) {
        // Entry 18 gives 3 + (18 - 15) / 2 = 4, so entries 42 to 44 are blanked; its sibling,
        // entry 17, stays in the list.
        line = kFirstLine + (entry - kFirstFive) / 2;
    }
    // Diagonals and four-letter entries end here, having no shorter candidates to cancel.
    if (line == 0) return;
    for (int j = 0; j < 3; ++j) game.wordList[FirstFourOf(line) + j] = "....";
}

void SettleOverlaps(state::GameState& game) {
    for (int i = kFirstFour; i <= state::kWordCount; ++i) {
        if (game.wordPoints[i] != kFourLetterPoints) continue;
        // The integer division finds the start of the group: entry 43 gives 39 + 3 * (4 / 3) = 42,
        // so 42 and 44 are cancelled. When several of a group were found, the lowest wins, as the
        // others no longer hold the four-letter points when i reaches them.
        const int first = kFirstFour + 3 * ((i - kFirstFour) / 3);
        for (int j = first; j < first + 3; ++j) {
            if (j != i) game.wordPoints[j] = kCancelled;
        }
    }
}

int SumWordPoints(const state::GameState& game) {
    int sum = 0;
    for (int i = 1; i <= state::kWordCount; ++i) {
        // Leaves out kCancelled, which is negative and would otherwise lower the sum.
        if (game.wordPoints[i] > 0) sum += game.wordPoints[i];
    }
    return sum;
}

}  // namespace rules
