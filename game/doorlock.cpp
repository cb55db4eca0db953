// game/doorlock.cpp — STUB: takes no lock. Replaced by the flock-based lock.
#include "game/doorlock.h"

namespace game {
DoorDirLock::DoorDirLock(const std::string&) {}
DoorDirLock::~DoorDirLock() = default;
}  // namespace game
