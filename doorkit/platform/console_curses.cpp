// doorkit/platform/console_curses.cpp — STUB: no sysop console yet. Replaced by the ncurses
// console renderer; until then a call that needs a console ends with this message.
#include "doorkit/platform/platform.h"

namespace doorkit {

std::unique_ptr<Console> MakeCursesConsole(const std::string&, std::string* error) {
    if (error) *error = "the sysop console is not built in yet";
    return nullptr;
}

}  // namespace doorkit
