// rules/scoring.h — the 74 candidate words of a full grid and what each is worth. No I/O.
//
// Candidates: 1, 2 the diagonals; 3..8 columns A..F; 9..14 rows 1..6; then for each line
// k = 3..14 its two five-letter stretches (15 + 2(k-3), 16 + 2(k-3)) and its three four-letter
// stretches (39 + 3(k-3) .. 41 + 3(k-3)). Cells: column c, row r is (c - 1) * 6 + r.
#pragma once
#include <cstddef>

#include "state/gamestate.h"

namespace rules {

inline constexpr int kFirstLine = 3;  // columns A..F are 3..8, rows 1..6 are 9..14
inline constexpr int kLastLine = 14;
inline constexpr int kFirstFive = 15;  // the first five-letter candidate
inline constexpr int kFirstFour = 39;  // the first four-letter candidate

// The first of line k's two five-letter stretches, and of its three four-letter stretches.
inline constexpr int FirstFiveOf(int line) { return kFirstFive + 2 * (line - kFirstLine); }
inline constexpr int FirstFourOf(int line) { return kFirstFour + 3 * (line - kFirstLine); }
static_assert(FirstFiveOf(kLastLine) + 1 == kFirstFour - 1, "the five-letter stretches end before the fours");
static_assert(FirstFourOf(kLastLine) + 2 == state::kWordCount, "the four-letter stretches end the list");

// What a found word is worth, by its length; a six-letter diagonal is worth double.
inline constexpr int kFourLetterPoints = 10;
inline constexpr int kFiveLetterPoints = 25;
inline constexpr int kSixLetterPoints = 50;
inline constexpr int kDiagonalSixPoints = 100;
// A four-letter stretch that shares its line with a found four-letter word scores nothing.
inline constexpr int kCancelled = -5;

// The 74 candidates of the grid's cells into game.wordList.
void BuildWordList(state::GameState& game);
// The points of candidate `entry` (1..74), a word of `length` letters found in the dictionary.
int PointsFor(int entry, size_t length);
// A found line or five-letter stretch (candidate `entry`) takes the shorter stretches inside its
// line out of the check: a line's five-letter stretches and its four-letter ones are set to
// "....." and "....", a five-letter stretch's line its four-letter ones.
void CancelInside(state::GameState& game, int entry);
// Of the three four-letter stretches of a line, one found word cancels the other two.
void SettleOverlaps(state::GameState& game);
// The points of the candidates that scored.
int SumWordPoints(const state::GameState& game);

}  // namespace rules
