// game/wordlist.h — the end of a game: its check, its score and the caller's figures.
#pragma once
#include "rules/scoring.h"
#include "state/gamestate.h"

namespace game {

// Completeness test, word list, dictionary check, totals, "Play another Game?". Returns
// Step::StartGame for another game of the day, Step::FurtherDays when further days may follow,
// otherwise Step::UpdateScores.
state::Step EndGame();
// The totals of a checked grid, the caller's figures and the day mark, "Play another Game?".
state::Step TotalGame();
// The end of a call whose line is gone in the middle of a game: the game ends as the quit key
// ends it (a full grid is still checked and scored, an unfinished one scores 0) and the day is
// marked played, all without a word on the screen. Nothing happens when no game is in progress.
void AbandonGameQuietly();

}  // namespace game
