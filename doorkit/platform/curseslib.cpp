// doorkit/platform/curseslib.cpp — ncursesw loaded on demand (see curseslib.h).
#include "doorkit/platform/curseslib.h"

#include <dlfcn.h>

namespace doorkit {
namespace {

// libncursesw brings libtinfo with it; a lookup through its handle finds both libraries' names.
constexpr const char* kLibncursesw = "libncursesw.so.6";

// Pointer is deduced from the field passed in, so each address is cast to the type the curses
// header declares for that name. The cast checks nothing: the string and the field must name the
// same symbol.
template <typename Pointer>
bool Find(void* library, const char* name, Pointer* pointer, std::string& missing) {
    *pointer = reinterpret_cast<Pointer>(::dlsym(library, name));
    // Keeps the first failure only: if both set_term and beep were absent, missing would stay
    // "set_term".
    if (*pointer == nullptr && missing.empty()) missing = name;
    return *pointer != nullptr;
}

// On failure the library may be partly filled with null pointers, so error has to be checked
// before any of them is used.
struct Loaded {
    CursesLibrary library;
    std::string error;  // empty when every name was found
};

Loaded Load() {
    Loaded loaded;
    // RTLD_NOW makes unresolved functions fail here, where they can be reported, rather than at a
    // call made mid-screen. RTLD_LOCAL keeps the library's names out of the lookups of objects
    // loaded later.
    void* handle = ::dlopen(kLibncursesw, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // dlerror() may return null, which must not be appended to a std::string.
        const char* why = ::dlerror();
        loaded.error = std::string("the console needs ") + kLibncursesw +
                       " (Debian: libncursesw6): " + (why != nullptr ? why : "not found");
        return loaded;
    }
    CursesLibrary& l = loaded.library;
    std::string missing;
    Find(handle, "newterm", &l.newterm, missing);
    Find(handle, "set_term", &l.set_term, missing);
    Find(handle, "delscreen", &l.delscreen, missing);
    Find(handle, "endwin", &l.endwin, missing);
    Find(handle, "def_prog_mode", &l.def_prog_mode, missing);
    Find(handle, "reset_prog_mode", &l.reset_prog_mode, missing);
    Find(handle, "raw", &l.raw, missing);
    Find(handle, "noecho", &l.noecho, missing);
    Find(handle, "nonl", &l.nonl, missing);
    Find(handle, "keypad", &l.keypad, missing);
    Find(handle, "nodelay", &l.nodelay, missing);
    Find(handle, "set_escdelay", &l.set_escdelay, missing);
    Find(handle, "clearok", &l.clearok, missing);
    Find(handle, "werase", &l.werase, missing);
    Find(handle, "wrefresh", &l.wrefresh, missing);
    Find(handle, "wmove", &l.wmove, missing);
    Find(handle, "mvwadd_wch", &l.mvwadd_wch, missing);
    Find(handle, "setcchar", &l.setcchar, missing);
    Find(handle, "wget_wch", &l.wget_wch, missing);
    Find(handle, "unget_wch", &l.unget_wch, missing);
    Find(handle, "beep", &l.beep, missing);
    Find(handle, "has_colors", &l.has_colors, missing);
    Find(handle, "start_color", &l.start_color, missing);
    Find(handle, "assume_default_colors", &l.assume_default_colors, missing);
    Find(handle, "init_pair", &l.init_pair, missing);
    Find(handle, "tigetstr", &l.tigetstr, missing);
    // From here the names are variables, and dlsym gives their addresses. Readers dereference at
    // each use and so see the current value, such as LINES after a resize.
    Find(handle, "stdscr", &l.stdscr, missing);
    Find(handle, "curscr", &l.curscr, missing);
    Find(handle, "LINES", &l.lines, missing);
    Find(handle, "COLS", &l.cols, missing);
    Find(handle, "COLORS", &l.colors, missing);
    Find(handle, "COLOR_PAIRS", &l.colorPairs, missing);
    if (!missing.empty()) loaded.error = std::string(kLibncursesw) + " has no " + missing + "; the console needs it";
    return loaded;  // the library stays loaded until the program ends
}

}  // namespace

const CursesLibrary* LoadCurses(std::string* error) {
    // Initialised once, even with several threads calling. A failure is kept too: later calls
    // report the same error without another try.
    static const Loaded loaded = Load();
    if (!loaded.error.empty()) {
        if (error) *error = loaded.error;
        return nullptr;
    }
    // Points into the static object, so callers must not free it.
    return &loaded.library;
}

}  // namespace doorkit
