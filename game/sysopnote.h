// game/sysopnote.h — one line for the sysop about the door's files (a missing dictionary, a
// bulletin that cannot be written, a player file that cannot be saved). It always goes into the
// --log file, and to the sysop console when there is one; without either, to stderr unless
// stderr is the caller's line, else to syslog. Never to the caller.
#pragma once
#include <string_view>

namespace game {

void SysopNote(std::string_view line);

}  // namespace game
