// game/sysopnote.cpp — lines for the sysop, never for the caller: the door kit's notes.
#include "game/sysopnote.h"

#include "doorkit/log.h"

namespace game {

void SysopNote(std::string_view line) { doorkit::DoorSysopNote(line); }

}  // namespace game
