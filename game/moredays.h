// game/moredays.h — further days of a call: makeup and play-ahead.
#pragma once
#include "state/gamestate.h"

namespace game {

state::Step FurtherDays();
state::Step ChooseDay();

}  // namespace game
