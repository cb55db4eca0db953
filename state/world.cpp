// state/world.cpp — the game's program-wide state.
#include "state/gamestate.h"

namespace state {

World& TheWorld() {
    static World world;
    return world;
}

// Assigns into the same object, so references obtained from TheWorld earlier stay valid and see
// the fresh state.
void ResetWorld() { TheWorld() = World{}; }

void EmptyGameState(GameState& game) {
    for (auto& cell : game.cells) cell.clear();
    for (auto& word : game.wordList) word.clear();
    game.wordPoints.fill(0);
    game.wordCount = 0;
    // RecordGame has to run before this, or the finished game's points never reach the caller's
    // total.
    game.gamePoints = 0;
    game.endOfDay = EndOfDay::PlayGoesOn;
    game.endOfGame = EndOfGame::TopScores;
}

void PlayByConfig(World& world) {
    world.game.gamesPerDay = world.config.gamesPerDay;
    world.game.daysLeft = world.config.daysPerCall;
}

}  // namespace state
