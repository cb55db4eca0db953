// game/sysopnote.h — one line for the sysop about the door's files (a missing dictionary, a
// bulletin that cannot be written, a player file that cannot be saved). It goes to the sysop
// console when there is one and to stderr otherwise, which BBSes log; never to the caller.
#pragma once
#include <string_view>

namespace game {

void SysopNote(std::string_view line);

}  // namespace game
