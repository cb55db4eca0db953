// rules/timegate.h — how much of the BBS's time a day's turn needs. The start of a call and
// `vexlo check` both ask here, so a drop file check calls fine is one a call takes.
#pragma once

namespace rules {

// Fewer than 21 minutes (20 minutes 20 seconds, as the tick arithmetic rounds) is not enough for
// a day's turn.
inline constexpr long kSecondsNeededForTurn = 1220;

inline bool EnoughTimeForTurn(int minutesLeft) { return static_cast<long>(minutesLeft) * 60 >= kSecondsNeededForTurn; }

}  // namespace rules
