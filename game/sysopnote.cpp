// game/sysopnote.cpp — lines for the sysop, never for the caller.
#include "game/sysopnote.h"

#include <cstdio>
#include <string>

#include "doorkit/platform/platform.h"

namespace game {

void SysopNote(std::string_view line) {
    auto& console = doorkit::ThePlatform().console;
    if (console) {
        console->Message(line);
        return;
    }
    const std::string text = "VEXLO: " + std::string(line) + "\n";
    std::fputs(text.c_str(), stderr);
}

}  // namespace game
