// game/wordlist.cpp — the end of a game: the completeness test, the check of the candidate words
// (rules/scoring.h), and the game's total going into the caller's month (rules/gamerecord.h).
#include "game/wordlist.h"

#include "doorkit/doorkit.h"
#include "game/dictionary.h"
#include "game/prompt.h"
#include "rules/gamerecord.h"
#include "rules/scoring.h"

namespace game {
namespace {

int FilledCells(const state::GameState& game) {
    int filled = 0;
    for (int cell = 1; cell <= state::kGridCells; ++cell) filled += game.cells[cell].empty() ? 0 : 1;
    return filled;
}

void ClearWordScores(state::GameState& game) { game.wordPoints.fill(0); }

// The game's total is written on row 22 from column 37, over the play screen's "Playing game #
// n of  m games.", which runs to column 68; blanks fill what the total leaves of that, so no end
// of the old text stays behind it.
inline constexpr size_t kTotalFieldWidth = 68 - 37 + 1;

std::string TotalField(std::string text) {
    if (text.size() < kTotalFieldWidth) text.resize(kTotalFieldWidth, ' ');
    return text;
}

// TotalGame from its step 3: the total line, the figures, and what comes next.
state::Step FinishGame() {
    state::World& world = state::TheWorld();
    state::GameState& game = world.game;
    doorkit::DoorPrintAt(TotalField(" This games total points " + doorkit::SignedNumText(game.gamePoints) + "   "), 22,
                         37, 14, 0);
    rules::RecordGame(world);

    if (game.endOfDay == state::EndOfDay::NoFurtherDay) return state::Step::UpdateScores;
    // Counted within the day: a makeup or play-ahead day later in the call gets the day's full
    // games, dealt from the same segments every caller gets for that day.
    if (game.gamesThisCall - game.gamesBeforeToday < game.gamesPerDay) {
        ClearPromptLine();
        doorkit::DoorPrintAt("Play another Game? Y/N  ", kPromptRow, kPromptColumn, 14, 0);
        if (GetChoiceKey("YN") == 'Y') {
            state::EmptyGameState(game);
            return state::Step::StartGame;
        }
    }
    if (game.daysLeft > 0) return state::Step::FurtherDays;
    game.endOfGame = state::EndOfGame::TopScores;
    return state::Step::UpdateScores;
}

}  // namespace

state::Step EndGame() {
    state::GameState& game = state::TheWorld().game;
    if (FilledCells(game) < state::kGridCells) {
        ClearPromptLine();
        doorkit::DoorPrintAt("@X0A Grid not completed .. skipping checking routine.", kPromptRow, kPromptColumn, 15, 0);
        doorkit::DoorPause(5);
        return FinishGame();
    }
    ClearPromptLine();
    doorkit::DoorPrintAt("@X0A  Making your words list  ... please wait... ", kPromptRow, kPromptColumn, 15, 0);
    for (int row = 4; row <= 15; ++row) doorkit::DoorPrintAt(std::string(18, ' '), row, 58, 15, 0);
    doorkit::DoorPrintAt(" Words - Points", 3, 60, 14, 0);
    game.listRow = 4;
    game.listColumn = 60;
    rules::BuildWordList(game);
    ClearWordScores(game);
    ValidateWords();
    ClearPromptLine();
    doorkit::DoorPrintAt("@X0A  Calculating scores ...   hold on...          ", kPromptRow, kPromptColumn, 15, 0);
    rules::SettleOverlaps(game);
    return TotalGame();
}

state::Step TotalGame() {
    state::GameState& game = state::TheWorld().game;
    const int sum = rules::SumWordPoints(game);
    game.gamePoints += sum;
    doorkit::DoorPrintAt("CHECKING COMPLETED.      " + doorkit::SignedNumText(sum) + " points ", 20, 37, 11, 0);
    doorkit::DoorPrintAt(TotalField("This games total points " + doorkit::SignedNumText(game.gamePoints) + "     "), 22,
                         37, 13, 0);
    return FinishGame();
}

void AbandonGameQuietly() {
    state::World& world = state::TheWorld();
    state::GameState& game = world.game;
    if (!game.gameInProgress) return;
    game.endOfDay = state::EndOfDay::GameAbandoned;
    game.gamePoints = 0;
    if (FilledCells(game) == state::kGridCells) {
        rules::BuildWordList(game);
        ClearWordScores(game);
        ValidateWordsQuietly();
        rules::SettleOverlaps(game);
        game.gamePoints = rules::SumWordPoints(game);
    }
    rules::RecordGame(world);
}

}  // namespace game
