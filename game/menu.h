// game/menu.h — the main menu and the two farewells.
#pragma once
#include "state/gamestate.h"

namespace game {

state::Step ShowMainMenu();
[[noreturn]] void Farewell();
[[noreturn]] void ShortFarewell();

}  // namespace game
