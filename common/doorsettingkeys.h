// common/doorsettingkeys.h — the keys of VEXLO.INI's [door] section: the door kit's command-line
// settings that the door directory's file may give as well. The kit takes their values and the
// reader of VEXLO.INI knows them as keys, so both read the one list here.
#pragma once
#include <string>
#include <vector>

namespace common {

// The [door] keys, in the order the guide lists them.
inline const std::vector<std::string>& DoorSettingKeys() {
    static const std::vector<std::string> keys{"log", "node", "io", "telnet", "utf8", "console", "verbose", "local"};
    return keys;
}

}  // namespace common
