// state/world.cpp — the game's program-wide state.
#include "state/gamestate.h"

namespace game {

World& TheWorld() {
    static World world;
    return world;
}

void ResetWorld() { TheWorld() = World{}; }

}  // namespace game
