// game/doortexts.h — the kit's tables as this game fills them: the texts the kit shows (chat,
// pauses, inactivity, time limit, the status banner and the caller's facts) and its settings.
#pragma once
#include <string>

#include "doorkit/kitstate.h"

namespace game {

// The kit's tables as this game fills them.
doorkit::DoorTexts MakeDoorTexts(const doorkit::CallerInfo& caller, int multitasker);
doorkit::DoorSettings MakeDoorSettings();
// Text 24: the 80-column status banner with the emulation and multitasker labels.
std::string MakeBanner(const std::string& emulation, int multitasker);

}  // namespace game
