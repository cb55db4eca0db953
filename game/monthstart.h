// game/monthstart.h — the monthly maintenance as a call starts it, when the player file is
// missing or belongs to a month gone by.
#pragma once

namespace game {

// Starts the new month when it is due: under the door directory's lock (so two nodes do it
// once), creates the player file when there is none, deletes VEXLMAKE.DAT, runs vexldat and
// writes the new month's player file with last month's leader as champion. Leaves the new
// month's table loaded.
void RunMonthlyMaintenance();

}  // namespace game
