// doorkit/installplatform.h — the platform a call runs on, put in place from the link plan
// (doorkit/linkplan.h): the clock, the date, the channel to the caller and the sysop console.
#pragma once
#include <string>

#include "doorkit/cli.h"
#include "doorkit/kitstate.h"

namespace doorkit {

// Puts the clock, the date, the line and the console into ThePlatform() as the plan says. A
// console that would sit on the caller's line is not opened (the sysop is told why). On
// failure says why in `error` and returns false; nothing has reached the caller then.
[[nodiscard]] bool InstallPlatform(const DoorOptions& options, const CallerInfo& caller, std::string* error);

}  // namespace doorkit
