// doorkit/platform/console_curses.cpp — the sysop's console on a terminal, with ncursesw (loaded
// when the first console opens, doorkit/platform/curseslib.h).
//
// It stands in for the PC's text screen and keyboard: Present() draws the 80 x 25 cell array
// (CP437 glyphs as Unicode, PC attributes as colour pairs), redrawing only the cells that changed;
// keys come back in the BIOS form the sysop functions expect (NUL + scan code for extended keys,
// ESC + key as the Alt key). Rows and columns count from 1 in the cell array and from 0 in curses.
//
// The terminal is given back on every way out: the destructor, Suspend(), and a handler for the
// signals that would otherwise kill the program with the terminal still raw (it writes a
// precomputed reset sequence and the saved terminal modes, then lets the signal take its course).
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/cp437.h"
#include "doorkit/platform/curseslib.h"
#include "doorkit/platform/platform.h"
#include "doorkit/screen.h"

namespace doorkit {
namespace {

// ---------------------------------------------------------------------------------------------
// Terminal restore on fatal signals. Only async-signal-safe calls happen in the handler: write()
// of a sequence prepared in advance, tcsetattr() with modes saved in advance, then the default
// action.

struct CrashRestore {
    volatile sig_atomic_t armed = 0;
    int fd = -1;
    termios modes{};
    std::array<char, 512> sequence{};
    size_t length = 0;
};

CrashRestore crashRestore;

constexpr std::array<int, 9> kRestoreSignals = {SIGSEGV, SIGABRT, SIGBUS,  SIGFPE, SIGILL,
                                                SIGINT,  SIGTERM, SIGQUIT, SIGHUP};
std::array<bool, kRestoreSignals.size()> installedFor{};

extern "C" void RestoreTerminalAndDie(int sig) {
    if (crashRestore.armed) {
        crashRestore.armed = 0;
        // Modes first: should nobody be reading the terminal, the write below could wait.
        ::tcsetattr(crashRestore.fd, TCSANOW, &crashRestore.modes);
        ssize_t ignored = ::write(crashRestore.fd, crashRestore.sequence.data(), crashRestore.length);
        (void)ignored;
    }
    // The handler was installed with SA_RESETHAND: the default action runs now.
    ::raise(sig);
}

// Installs the handler for every signal still at its default; a handler the program set up
// itself (an orderly end on SIGTERM, for instance) is left alone, and one installed later simply
// takes over.
void InstallRestoreHandlers() {
    for (size_t i = 0; i < kRestoreSignals.size(); ++i) {
        struct sigaction current {};
        if (::sigaction(kRestoreSignals[i], nullptr, &current) != 0) continue;
        if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
        struct sigaction ours {};
        ours.sa_handler = RestoreTerminalAndDie;
        sigemptyset(&ours.sa_mask);
        ours.sa_flags = SA_RESETHAND | SA_NODEFER;
        installedFor[i] = ::sigaction(kRestoreSignals[i], &ours, nullptr) == 0;
    }
}

void RemoveRestoreHandlers() {
    crashRestore.armed = 0;
    for (size_t i = 0; i < kRestoreSignals.size(); ++i) {
        if (!installedFor[i]) continue;
        installedFor[i] = false;
        struct sigaction current {};
        if (::sigaction(kRestoreSignals[i], nullptr, &current) != 0) continue;
        if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == RestoreTerminalAndDie) {
            ::signal(kRestoreSignals[i], SIG_DFL);
        }
    }
}

void AppendCapability(const CursesLibrary& lib, std::string& out, const char* name) {
    char* value = lib.tigetstr(name);
    if (value != nullptr && value != reinterpret_cast<char*>(-1)) out += value;
}

// What endwin() would send, fixed now so the handler needs no curses call.
void PrepareCrashRestore(const CursesLibrary& lib, int fd, const termios& modes) {
    std::string sequence;
    AppendCapability(lib, sequence, "sgr0");   // attributes off
    AppendCapability(lib, sequence, "cnorm");  // cursor visible
    AppendCapability(lib, sequence, "rmkx");   // keypad back to normal
    AppendCapability(lib, sequence, "rmcup");  // leave the alternate screen
    sequence += "\r\n";
    crashRestore.length = std::min(sequence.size(), crashRestore.sequence.size());
    std::memcpy(crashRestore.sequence.data(), sequence.data(), crashRestore.length);
    crashRestore.fd = fd;
    crashRestore.modes = modes;
    crashRestore.armed = 1;
}

// ---------------------------------------------------------------------------------------------
// Keys

constexpr int kMaxKeysPerRead = 256;

// BIOS scan codes of the letters, for the Alt keys.
constexpr std::array<uint8_t, 26> kLetterScanCodes = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A..M
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N..Z
};

LocalKey Extended(uint8_t scanCode, bool alt) {
    return LocalKey{std::string(1, '\0') + static_cast<char>(scanCode), alt};
}

// The byte a typed character stands for in CP437; 0 when it has none.
uint8_t TypedCp437(wint_t wc) { return common::UnicodeToCp437(static_cast<char32_t>(wc)).value_or(0); }

// ---------------------------------------------------------------------------------------------
// Colours

// PC colour -> curses colour (curses counts red before blue, as ANSI does).
constexpr std::array<short, 8> kPcToCurses = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                              COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

enum class ColourMode { None, Eight, Sixteen };

// Colour pair of a PC foreground and background. Pair 0 is the terminal's own default colours
// and cannot be redefined; when the terminal has pairs enough it is left unused, otherwise it
// stands for grey on black (the PC's usual attribute, and told to curses as the default) and
// black on black takes grey on black's slot.
short PairFor(int fg, int bg, int colours, bool avoidPairZero) {
    const int index = bg * colours + fg;
    if (avoidPairZero) return static_cast<short>(index + 1);
    if (index == 7) return 0;
    if (index == 0) return 7;
    return static_cast<short>(index);
}

// Something readable for the glyphs an 8-bit terminal lacks.
char AsciiFallback(uint8_t ch) {
    if (ch >= 32 && ch < 127) return static_cast<char>(ch);
    if (ch >= 0xB0 && ch <= 0xB2) return '#';
    if (ch >= 0xDB && ch <= 0xDF) return '#';
    if (ch == 0xB3 || ch == 0xBA) return '|';
    if (ch == 0xC4 || ch == 0xCD) return '-';
    if (ch >= 0xB4 && ch <= 0xDA) return '+';
    if (ch == 0xFE || ch == 0x07) return '*';
    return ch == 0 ? ' ' : '?';
}

// ---------------------------------------------------------------------------------------------

// Which row of the 80 x 25 screen each line of the terminal shows. A terminal of 25 lines or
// more shows the screen as it is. One of 24 lines (the usual default) shows rows 1 to 23, the
// caller's window, and the status row 25 on its last line: only the banner row 24 goes. A
// smaller one keeps the status row on its last line and gives the line above it to a notice
// naming what is cut, so the sysop always sees the caller's name, the time left and the hang-up
// and chat messages.
struct ConsoleLayout {
    int lines = 0;       // terminal lines in use (at most 25, or 26 with a notice below)
    int cols = 0;        // terminal columns in use (at most 80)
    int windowRows = 0;  // rows 1..windowRows shown on the lines of the same number
    bool notice = false;

    static ConsoleLayout For(int termLines, int termCols) {
        ConsoleLayout l;
        l.cols = std::clamp(termCols, 0, kScreenCols);
        const bool narrow = termCols < kScreenCols;
        if (termLines >= kScreenRows + (narrow ? 1 : 0)) {
            l.windowRows = kScreenRows - 1;  // rows 1..24 as they are, row 25 below them
            l.notice = narrow;
            l.lines = kScreenRows + (narrow ? 1 : 0);
            return l;
        }
        l.lines = std::max(termLines, 0);
        l.notice = narrow || termLines < kScreenRows - 1;
        l.windowRows = std::clamp(l.lines - 1 - (l.notice ? 1 : 0), 0, kScreenRows - 2);
        if (l.lines < 2) l.notice = false;  // one line: the status row alone
        return l;
    }

    // The screen row on terminal line `line` (1-based); 0 for the notice.
    int RowOn(int line) const {
        if (line <= windowRows) return line;
        if (line == StatusLine()) return kScreenRows;
        return 0;
    }
    int StatusLine() const { return windowRows == kScreenRows - 1 ? kScreenRows : lines; }

    // The cursor stays in the window; past its end, on the window's last line.
    int LineOfCursor(int row) const {
        if (windowRows == 0) return std::max(lines, 1);
        return std::clamp(row, 1, windowRows);
    }

    std::string Notice() const {
        std::string cut;
        if (windowRows < kScreenRows - 1) {
            const int first = windowRows + 1;
            const int last = kScreenRows - 1;
            cut = first == last ? "row " + std::to_string(first)
                                : "rows " + std::to_string(first) + "-" + std::to_string(last);
        }
        if (cols < kScreenCols) {
            if (!cut.empty()) cut += ", ";
            cut += "columns " + std::to_string(cols + 1) + "-" + std::to_string(kScreenCols);
        }
        return "Not shown: " + cut;
    }
};

constexpr uint8_t kNoticeAttr = 0x70;  // black on grey, apart from the caller's colours

class CursesConsole final : public Console {
public:
    explicit CursesConsole(const CursesLibrary& lib) : lib_(lib) {}
    ~CursesConsole() override { Close(); }

    bool Open(const std::string& tty, std::string* error) {
        if (!OpenTerminal(tty, error)) return false;
        ::tcgetattr(inFd_, &savedModes_);
        utf8_ = ChooseUtf8Locale();
        InstallRestoreHandlers();

        const char* term = std::getenv("TERM");
        if (term == nullptr || *term == '\0') term = "xterm";
        screen_ = lib_.newterm(term, out_, in_);
        // A terminal type this system has no description of (Synchronet hands its doors "pc3",
        // which Debian keeps only in ncurses-term) is driven as a plain ANSI terminal, which is
        // what every BBS terminal understands; the call goes on rather than stopping.
        for (const char* fallback : {"ansi", "vt100"}) {
            if (screen_ != nullptr) break;
            screen_ = lib_.newterm(fallback, out_, in_);
            if (screen_ != nullptr && error) {
                *error =
                    "no terminal description for TERM=" + std::string(term) + "; the console is driven as " + fallback;
            }
        }
        if (screen_ == nullptr) {
            if (error) *error = "the console cannot drive a terminal of type \"" + std::string(term) + "\"";
            RemoveRestoreHandlers();
            CloseFiles();
            return false;
        }
        lib_.set_term(screen_);
        PrepareCrashRestore(lib_, outFd_, savedModes_);
        lib_.raw();  // ^C, ^S, ^Z are keys for the door, not signals
        lib_.noecho();
        lib_.nonl();
        lib_.keypad(*lib_.stdscr, TRUE);
        lib_.nodelay(*lib_.stdscr, TRUE);
        lib_.set_escdelay(50);  // a lone ESC is known as such after 50 ms
        SetUpColours();
        lib_.werase(*lib_.stdscr);
        lib_.wrefresh(*lib_.stdscr);
        return true;
    }

    void Present(const ScreenBuffer& screen) override {
        latest_ = screen;
        haveLatest_ = true;
        if (suspended_) return;
        Draw(screen);
    }

    std::optional<LocalKey> PeekKey() override {
        if (!suspended_) ReadPendingKeys();
        if (keys_.empty()) return std::nullopt;
        return keys_.front();
    }

    void DropKey() override {
        if (!keys_.empty()) keys_.pop_front();
    }

    void Bell() override {
        if (suspended_) return;
        lib_.set_term(screen_);
        lib_.beep();
    }

    void Suspend() override {
        if (suspended_) return;
        lib_.set_term(screen_);
        lib_.def_prog_mode();
        lib_.endwin();
        crashRestore.armed = 0;  // the terminal is in its own modes now
        suspended_ = true;
    }

    void Resume() override {
        if (!suspended_) return;
        lib_.set_term(screen_);
        lib_.reset_prog_mode();
        suspended_ = false;
        crashRestore.armed = 1;
        Redraw();
    }

    void Redraw() override {
        if (suspended_) return;
        lib_.set_term(screen_);
        drawnValid_ = false;
        lib_.clearok(*lib_.curscr, TRUE);
        if (haveLatest_) {
            Draw(latest_);
        } else {
            lib_.wrefresh(*lib_.stdscr);
        }
    }

    int PollFd() const override { return inFd_; }

    // A terminal that has gone shows as a hang-up or an error in poll(), or as readable with
    // nothing to read (its end of file); each of them would wake every wait at once for the rest
    // of the call. Keys are read before the look, so a readable terminal with nothing waiting
    // is at its end.
    bool HungUp() override {
        if (inFd_ < 0) return false;
        pollfd look{inFd_, POLLIN, 0};
        if (::poll(&look, 1, 0) <= 0) return false;
        if (look.revents & (POLLHUP | POLLERR | POLLNVAL)) return true;
        if (!(look.revents & POLLIN)) return false;
        if (!suspended_) ReadPendingKeys();
        int waiting = 0;
        if (::ioctl(inFd_, FIONREAD, &waiting) != 0) return false;
        return waiting == 0 && !suspended_;
    }

    // Lines written while the console owns the terminal would be drawn over at once; they are
    // kept and written to the terminal as soon as it is given back (suspend or end).
    void Message(std::string_view line) override {
        if (suspended_ || screen_ == nullptr) {
            WriteLine(line);
        } else {
            messages_.emplace_back(line);
        }
    }

private:
    bool OpenTerminal(const std::string& tty, std::string* error) {
        if (tty.empty()) {
            if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
                if (error) *error = "the console needs a terminal on standard input and output";
                return false;
            }
            in_ = stdin;
            out_ = stdout;
            inFd_ = STDIN_FILENO;
            outFd_ = STDOUT_FILENO;
            ownsFiles_ = false;
            return true;
        }
        const int fd = ::open(tty.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            if (error) *error = "cannot open the console terminal " + tty + ": " + std::strerror(errno);
            return false;
        }
        if (!::isatty(fd)) {
            ::close(fd);
            if (error) *error = tty + " is not a terminal";
            return false;
        }
        const int outFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        in_ = ::fdopen(fd, "r");
        out_ = outFd < 0 ? nullptr : ::fdopen(outFd, "w");
        if (in_ == nullptr || out_ == nullptr) {
            if (in_ != nullptr)
                std::fclose(in_);
            else
                ::close(fd);
            if (out_ != nullptr)
                std::fclose(out_);
            else if (outFd >= 0)
                ::close(outFd);
            in_ = out_ = nullptr;
            if (error) *error = "cannot open the console terminal " + tty + ": " + std::strerror(errno);
            return false;
        }
        inFd_ = fd;
        outFd_ = outFd;
        ownsFiles_ = true;
        return true;
    }

    // The glyphs need a UTF-8 character type; the rest of the program's locale stays "C".
    static bool ChooseUtf8Locale() {
        auto isUtf8 = [] {
            const char* codeset = ::nl_langinfo(CODESET);
            return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
        };
        if (isUtf8()) return true;
        if (std::setlocale(LC_CTYPE, "") != nullptr && isUtf8()) return true;
        if (std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr && isUtf8()) return true;
        std::setlocale(LC_CTYPE, "C");
        return false;
    }

    void SetUpColours() {
        colourMode_ = ColourMode::None;
        if (!lib_.has_colors() || lib_.start_color() == ERR) return;
        const bool sixteen = *lib_.colors >= 16 && *lib_.colorPairs >= 128;
        if (!sixteen && *lib_.colorPairs < 64) return;
        colourMode_ = sixteen ? ColourMode::Sixteen : ColourMode::Eight;
        colours_ = sixteen ? 16 : 8;
        avoidPairZero_ = *lib_.colorPairs > colours_ * 8;
        if (!avoidPairZero_) lib_.assume_default_colors(COLOR_WHITE, COLOR_BLACK);
        for (int bg = 0; bg < 8; ++bg) {
            for (int fg = 0; fg < colours_; ++fg) {
                const short pair = PairFor(fg, bg, colours_, avoidPairZero_);
                if (pair == 0) continue;
                const short cursesFg = static_cast<short>(kPcToCurses[fg & 7] + (fg & 8));
                lib_.init_pair(pair, cursesFg, kPcToCurses[bg]);
            }
        }
    }

    void CellStyle(uint8_t attr, attr_t* attrs, short* pair) const {
        const int fg = attr & 0x0F;
        const int bg = (attr >> 4) & 0x07;
        *attrs = (attr & 0x80) ? A_BLINK : A_NORMAL;
        *pair = 0;
        switch (colourMode_) {
            case ColourMode::Sixteen: *pair = PairFor(fg, bg, colours_, avoidPairZero_); break;
            case ColourMode::Eight:
                *pair = PairFor(fg & 7, bg, colours_, avoidPairZero_);
                if (fg & 8) *attrs |= A_BOLD;
                break;
            case ColourMode::None:
                if (fg & 8) *attrs |= A_BOLD;
                if (bg != 0) *attrs |= A_REVERSE;
                break;
        }
    }

    void DrawCell(int row, int col, const Cell& cell) {
        attr_t attrs = A_NORMAL;
        short pair = 0;
        CellStyle(cell.attr, &attrs, &pair);
        wchar_t text[2] = {L' ', L'\0'};
        text[0] = utf8_ ? static_cast<wchar_t>(common::Cp437ToUnicode(cell.ch))
                        : static_cast<wchar_t>(static_cast<unsigned char>(AsciiFallback(cell.ch)));
        cchar_t glyph{};
        lib_.setcchar(&glyph, text, attrs, pair, nullptr);
        // The bottom-right cell reports an error (the cursor cannot move past it) but is drawn.
        lib_.mvwadd_wch(*lib_.stdscr, row, col, &glyph);
    }

    // Draws the screen through the layout that fits the terminal (ConsoleLayout).
    void Draw(const ScreenBuffer& screen) {
        lib_.set_term(screen_);
        const ConsoleLayout layout = ConsoleLayout::For(*lib_.lines, *lib_.cols);
        if (layout.lines != drawnLayout_.lines || layout.cols != drawnLayout_.cols) {
            drawnValid_ = false;
            drawnLayout_ = layout;
        }
        bool changed = !drawnValid_;
        for (int line = 1; line <= layout.lines; ++line) {
            const int row = layout.RowOn(line);
            if (row == 0) {
                if (!drawnValid_) DrawNotice(line, layout);
                continue;
            }
            for (int c = 0; c < layout.cols; ++c) {
                const Cell& cell = screen.cells[row - 1][c];
                if (drawnValid_ && drawn_.cells[row - 1][c] == cell) continue;
                DrawCell(line - 1, c, cell);
                changed = true;
            }
        }
        const int cursorRow = layout.LineOfCursor(screen.cursorRow) - 1;
        const int cursorCol = std::clamp(screen.cursorCol, 1, std::max(layout.cols, 1)) - 1;
        if (changed || cursorRow != drawnCursorRow_ || cursorCol != drawnCursorCol_) {
            lib_.wmove(*lib_.stdscr, cursorRow, cursorCol);
            lib_.wrefresh(*lib_.stdscr);
        }
        drawn_ = screen;
        drawnValid_ = true;
        drawnCursorRow_ = cursorRow;
        drawnCursorCol_ = cursorCol;
    }

    void DrawNotice(int line, const ConsoleLayout& layout) {
        std::string text = layout.Notice();
        text.resize(static_cast<size_t>(layout.cols), ' ');
        for (int c = 0; c < layout.cols; ++c)
            DrawCell(line - 1, c, Cell{static_cast<uint8_t>(text[static_cast<size_t>(c)]), kNoticeAttr});
    }

    void ReadPendingKeys() {
        lib_.set_term(screen_);
        for (int n = 0; n < kMaxKeysPerRead; ++n) {
            wint_t wc = 0;
            const int rc = lib_.wget_wch(*lib_.stdscr, &wc);
            if (rc == ERR) return;
            if (rc == KEY_CODE_YES) {
                KeyCode(static_cast<int>(wc), false);
            } else if (wc == 27) {
                AfterEscape();
            } else {
                Character(wc, false);
            }
        }
    }

    // ESC followed at once by another key is that key with Alt held (terminals send Alt-x as
    // ESC x). curses has already waited the escape delay for the second byte.
    void AfterEscape() {
        wint_t wc = 0;
        const int rc = lib_.wget_wch(*lib_.stdscr, &wc);
        if (rc == ERR) {
            keys_.push_back(LocalKey{"\x1b", false});
        } else if (rc == KEY_CODE_YES) {
            KeyCode(static_cast<int>(wc), true);
        } else if (wc == 27) {
            keys_.push_back(LocalKey{"\x1b", false});
            lib_.unget_wch(static_cast<wchar_t>(wc));  // the second ESC starts afresh
        } else if (wc == '[' || wc == 'O') {
            KeySequence(static_cast<char>(wc));
        } else {
            AltCharacter(wc);
        }
    }

    // A key sequence curses did not match against the terminal description (a terminal that
    // ignores keypad mode sends ESC [ A where ESC O A was expected, for instance): the common
    // VT forms are taken, anything else is dropped whole rather than arriving as odd keys.
    void KeySequence(char introducer) {
        std::string params;
        for (int n = 0; n < 16; ++n) {
            wint_t wc = 0;
            if (lib_.wget_wch(*lib_.stdscr, &wc) != OK) return;
            if (wc >= 0x40 && wc <= 0x7E) {
                if (const int scan = VtKeyScanCode(introducer, params, static_cast<char>(wc)); scan > 0)
                    keys_.push_back(Extended(static_cast<uint8_t>(scan), false));
                return;
            }
            params += static_cast<char>(wc);
        }
    }

    static int VtKeyScanCode(char introducer, const std::string& params, char final) {
        if (params.empty() || params == "1") {
            switch (final) {
                case 'A': return 72;
                case 'B': return 80;
                case 'C': return 77;
                case 'D': return 75;
                case 'H': return 71;
                case 'F': return 79;
                default: break;
            }
            if (introducer == 'O' && final >= 'P' && final <= 'S') return 59 + (final - 'P');
            return 0;
        }
        if (final != '~') return 0;
        static constexpr std::pair<int, int> kTildeKeys[] = {
            {1, 71},  {7, 71},  {4, 79},  {8, 79},  {2, 82},  {3, 83},  {5, 73},  {6, 81},  {11, 59},
            {12, 60}, {13, 61}, {14, 62}, {15, 63}, {17, 64}, {18, 65}, {19, 66}, {20, 67}, {21, 68},
        };
        const int number = std::atoi(params.c_str());
        for (const auto& [code, scan] : kTildeKeys) {
            if (code == number) return scan;
        }
        return 0;
    }

    void AltCharacter(wint_t wc) {
        if (wc >= 'a' && wc <= 'z') {
            keys_.push_back(Extended(kLetterScanCodes[wc - 'a'], true));
        } else if (wc >= 'A' && wc <= 'Z') {
            keys_.push_back(Extended(kLetterScanCodes[wc - 'A'], true));
        } else if (wc >= '1' && wc <= '9') {
            keys_.push_back(Extended(static_cast<uint8_t>(120 + (wc - '1')), true));
        } else if (wc == '0') {
            keys_.push_back(Extended(129, true));
        } else if (wc == '-') {
            keys_.push_back(Extended(130, true));
        } else if (wc == '=') {
            keys_.push_back(Extended(131, true));
        } else {
            Character(wc, true);
        }
    }

    void Character(wint_t wc, bool alt) {
        if (wc == '\r' || wc == '\n') {
            keys_.push_back(LocalKey{"\r", alt});
        } else if (wc == 127 || wc == 8) {
            keys_.push_back(LocalKey{"\b", alt});
        } else if (const uint8_t byte = TypedCp437(wc); byte != 0) {
            keys_.push_back(LocalKey{std::string(1, static_cast<char>(byte)), alt});
        }
    }

    void KeyCode(int code, bool alt) {
        static constexpr std::pair<int, uint8_t> kScanCodes[] = {
            {KEY_UP, 72},  {KEY_DOWN, 80},  {KEY_LEFT, 75},  {KEY_RIGHT, 77}, {KEY_HOME, 71},
            {KEY_END, 79}, {KEY_PPAGE, 73}, {KEY_NPAGE, 81}, {KEY_IC, 82},    {KEY_DC, 83},
        };
        if (code == KEY_ENTER) {
            keys_.push_back(LocalKey{"\r", alt});
            return;
        }
        if (code == KEY_BACKSPACE) {
            keys_.push_back(LocalKey{"\b", alt});
            return;
        }
        if (code == KEY_RESIZE) {
            drawnValid_ = false;
            lib_.werase(*lib_.stdscr);
            if (haveLatest_) Draw(latest_);
            return;
        }
        if (code >= KEY_F(1) && code <= KEY_F(10)) {
            keys_.push_back(Extended(static_cast<uint8_t>(59 + (code - KEY_F(1))), alt));
            return;
        }
        for (const auto& [key, scan] : kScanCodes) {
            if (key == code) {
                keys_.push_back(Extended(scan, alt));
                return;
            }
        }
    }

    void WriteLine(std::string_view line) {
        std::string text(line);
        text += '\n';
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(outFd_ >= 0 ? outFd_ : STDERR_FILENO, text.data() + done, text.size() - done);
            if (n <= 0) {
                if (n < 0 && errno == EINTR) continue;
                return;
            }
            done += static_cast<size_t>(n);
        }
    }

    void Close() {
        if (screen_ != nullptr) {
            lib_.set_term(screen_);
            if (!suspended_) lib_.endwin();
            RemoveRestoreHandlers();
            std::fflush(out_);
            suspended_ = true;
            for (const std::string& line : messages_) WriteLine(line);
            messages_.clear();
            lib_.delscreen(screen_);
            screen_ = nullptr;
        }
        CloseFiles();
    }

    void CloseFiles() {
        if (ownsFiles_) {
            if (in_ != nullptr) std::fclose(in_);
            if (out_ != nullptr) std::fclose(out_);
        }
        in_ = out_ = nullptr;
        inFd_ = outFd_ = -1;
        ownsFiles_ = false;
    }

    const CursesLibrary& lib_;
    SCREEN* screen_ = nullptr;
    FILE* in_ = nullptr;
    FILE* out_ = nullptr;
    int inFd_ = -1;
    int outFd_ = -1;
    bool ownsFiles_ = false;
    termios savedModes_{};
    bool utf8_ = true;
    ColourMode colourMode_ = ColourMode::None;
    int colours_ = 8;
    bool avoidPairZero_ = false;
    bool suspended_ = false;

    ScreenBuffer drawn_;  // what the terminal shows
    ConsoleLayout drawnLayout_{};
    bool drawnValid_ = false;
    int drawnCursorRow_ = -1;
    int drawnCursorCol_ = -1;
    ScreenBuffer latest_;  // the last screen handed in, for redraws
    bool haveLatest_ = false;

    std::deque<LocalKey> keys_;
    std::vector<std::string> messages_;
};

}  // namespace

std::unique_ptr<Console> MakeCursesConsole(const std::string& tty, std::string* error) {
    const CursesLibrary* lib = LoadCurses(error);
    if (lib == nullptr) return nullptr;
    auto console = std::make_unique<CursesConsole>(*lib);
    if (!console->Open(tty, error)) return nullptr;
    return console;
}

}  // namespace doorkit
