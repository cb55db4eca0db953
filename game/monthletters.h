// game/monthletters.h — the month's letters a call deals from: VEXLO.DAT read, or drawn afresh
// when it is missing or damaged (a damaged file is kept aside for the sysop first).
#pragma once

namespace game {

// Fills monthLetters from VEXLO.DAT, running vexldat once when the file is missing or short.
void LoadMonthLetters();

}  // namespace game
