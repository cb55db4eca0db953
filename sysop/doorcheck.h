// sysop/doorcheck.h — `vexlo check`: everything a call would read, looked at without a caller, so
// a sysop learns what is wrong with a set-up before a caller does. It never writes anything.
#pragma once
#include <string>
#include <vector>

#include "doorkit/cli.h"

namespace sysop {

enum class CheckLevel { Ok, Warning, Error };

struct CheckItem {
    CheckLevel level = CheckLevel::Ok;
    std::string subject;  // "VEXLO.CFG", "letter file", "dictionary", ...
    std::string detail;
};

// The door directory is the current directory. `options.dropFile` may be empty; when given, the
// drop file is read (a relative path from `startDir`, where the sysop typed it, when given) and
// the line and console a call would use are described, with the settings of VEXLO.INI [door]
// already in `options` as a call takes them.
std::vector<CheckItem> CheckDoorDirectory(const doorkit::DoorOptions& options, const std::string& startDir = {});

// "ok", "warning", "error".
const char* LevelName(CheckLevel level);

}  // namespace sysop
