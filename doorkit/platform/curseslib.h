// doorkit/platform/curseslib.h — the ncursesw calls of the sysop's console, found in the library
// when the first console opens. A BBS's call has no console of its own, and binding ncursesw (and
// libtinfo under it) at every start cost each call about 0.15 ms before its first screen; the
// Debian package depends on the library all the same.
#pragma once

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <ncursesw/curses.h>

#include <string>

namespace doorkit {

struct CursesLibrary {
    decltype(&::newterm) newterm = nullptr;
    decltype(&::set_term) set_term = nullptr;
    decltype(&::delscreen) delscreen = nullptr;
    decltype(&::endwin) endwin = nullptr;
    decltype(&::def_prog_mode) def_prog_mode = nullptr;
    decltype(&::reset_prog_mode) reset_prog_mode = nullptr;
    decltype(&::raw) raw = nullptr;
    decltype(&::noecho) noecho = nullptr;
    decltype(&::nonl) nonl = nullptr;
    decltype(&::keypad) keypad = nullptr;
    decltype(&::nodelay) nodelay = nullptr;
    decltype(&::set_escdelay) set_escdelay = nullptr;
    decltype(&::clearok) clearok = nullptr;
    decltype(&::werase) werase = nullptr;
    decltype(&::wrefresh) wrefresh = nullptr;
    decltype(&::wmove) wmove = nullptr;
    decltype(&::mvwadd_wch) mvwadd_wch = nullptr;
    decltype(&::setcchar) setcchar = nullptr;
    decltype(&::wget_wch) wget_wch = nullptr;
    decltype(&::unget_wch) unget_wch = nullptr;
    decltype(&::beep) beep = nullptr;
    decltype(&::has_colors) has_colors = nullptr;
    decltype(&::start_color) start_color = nullptr;
    decltype(&::assume_default_colors) assume_default_colors = nullptr;
    decltype(&::init_pair) init_pair = nullptr;
    decltype(&::tigetstr) tigetstr = nullptr;
    // The library's own variables, read where it keeps them.
    WINDOW** stdscr = nullptr;
    WINDOW** curscr = nullptr;
    int* lines = nullptr;
    int* cols = nullptr;
    int* colors = nullptr;
    int* colorPairs = nullptr;
};

// The library, loaded on the first call and kept until the program ends; nullptr with `error`
// saying why when it cannot be loaded or lacks a call.
const CursesLibrary* LoadCurses(std::string* error);

}  // namespace doorkit
