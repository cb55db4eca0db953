// game/flow.h — runs the steps of a call until the farewell.
#pragma once
#include "state/gamestate.h"

namespace game {

[[noreturn]] void RunCall(state::Step first);

}  // namespace game
