// state/world.cpp — the game's program-wide state.
#include "state/gamestate.h"

namespace state {

World& TheWorld() {
    static World world;
    return world;
}

void ResetWorld() { TheWorld() = World{}; }

void EmptyGameState(GameState& game) {
    for (auto& cell : game.cells) cell.clear();
    for (auto& word : game.wordList) word.clear();
    game.wordPoints.fill(0);
    game.wordCount = 0;
    game.gamePoints = 0;
    game.endOfDayMode = 0;
    game.endOfGameMode = 0;
}

}  // namespace state
