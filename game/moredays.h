// game/moredays.h — further days of a call: makeup and play-ahead.
#pragma once
#include "state/gamestate.h"

namespace game {

Step FurtherDays();
Step ChooseDay();

}  // namespace game
