// game/startfailure.h — the end of a call whose start finds a file the door cannot do without
// missing or broken: the start-up, the monthly maintenance and the month's letters end this way.
#pragma once
#include <string>

namespace game {

// A file the door cannot do without is missing or broken: the sysop is told what and where, the
// caller only that the door cannot run (a path or a file name means nothing to a caller, and
// says more about the board than a caller needs to know). The call ends in order; nothing saved
// is touched.
[[noreturn]] void FailStartup(const std::string& text);
// Loads the month's player table, or ends the call through FailStartup when it cannot be read.
void LoadTableOrFail();

}  // namespace game
