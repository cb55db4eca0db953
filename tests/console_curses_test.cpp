// tests/console_curses_test.cpp — the ncurses console, driven through a pseudo-terminal: keys
// typed on the master side come back in BIOS form, what Present() draws is rendered by pyte and
// compared with the cells, and the terminal modes come back on every way out, a crash included.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/cp437.h"
#include "doorkit/cp437.h"
#include "doorkit/platform/platform.h"
#include "doorkit/screen.h"

namespace {

using doorkit::Cell;
using doorkit::LocalKey;
using doorkit::ScreenBuffer;
using namespace std::string_literals;

// A pseudo-terminal pair; the test plays the terminal on the master side. A thread reads the
// master all the time, as a terminal would, so the program's writes never wait on the test.
class Pty {
public:
    // Each failing step returns early and leaves the later members at their defaults. The thread
    // starts last, so a joinable reader_ means the master and the stop pipe are there. A failed
    // open of the slave does not stop the constructor, which is why ok() tests slave_ as well.
    Pty(int cols, int rows) {
        // O_NOCTTY keeps the pair from becoming the controlling terminal of the test process, and
        // O_CLOEXEC keeps the descriptor out of the programs that popen() and system() start.
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
        // ptsname() may return a static buffer that a later call overwrites, so the name is copied
        // here.
        name_ = ::ptsname(master_);
        winsize size{};
        size.ws_col = static_cast<unsigned short>(cols);
        size.ws_row = static_cast<unsigned short>(rows);
        ::ioctl(master_, TIOCSWINSZ, &size);
        // Held open so the slave's modes can be read and it never hangs up between uses.
        slave_ = ::open(name_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (::pipe(stopPipe_) != 0) return;
        std::promise<void> running;
        std::future<void> started = running.get_future();
        reader_ = std::thread([this, &running] {
            running.set_value();
            ReadLoop();
        });
        // A test that forks next must not fork while the new thread is still being set up: the
        // sanitizer build's allocator lock would stay taken in the child for ever.
        started.wait();
    }
    // The byte in the stop pipe wakes the poll() in ReadLoop(), which has no timeout. The join
    // must come before the closes, or the thread could go on polling descriptor numbers that are
    // closed or already reused.
    ~Pty() {
        if (reader_.joinable()) {
            ssize_t n = ::write(stopPipe_[1], "x", 1);
            (void)n;
            reader_.join();
        }
        for (int fd : {stopPipe_[0], stopPipe_[1], slave_, master_})
            if (fd >= 0) ::close(fd);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool ok() const { return master_ >= 0 && slave_ >= 0 && reader_.joinable(); }
    const std::string& name() const { return name_; }
    int slave() const { return slave_; }

    // What is written to the master arrives as keyboard input on the slave. The whole string goes
    // out in one write, so the bytes of a key sequence follow each other without a pause.
    void Type(const std::string& bytes) const {
        ssize_t n = ::write(master_, bytes.data(), bytes.size());
        (void)n;
    }

    // Everything the program wrote so far, once it has been quiet for `quietMs`.
    std::string Drain(int quietMs = 150) {
        // Sleeps in steps of `quietMs` until a whole step adds nothing, so a call takes at least
        // one step even when nothing was written. A program that pauses for longer than a step in
        // the middle of its output would be cut off there.
        size_t seen = Size();
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(quietMs));
            const size_t now = Size();
            if (now == seen) break;
            seen = now;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        std::string out;
        // The swap also empties received_, so the next Drain() returns just what came after this
        // one.
        out.swap(received_);
        return out;
    }

private:
    size_t Size() {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_.size();
    }

    void ReadLoop() {
        char buffer[4096];
        for (;;) {
            // The wait has no time limit; the second descriptor is what lets the destructor end
            // it.
            pollfd p[2] = {{master_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
            if (::poll(p, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (p[1].revents != 0) return;
            // On a hangup poll() returns at once without POLLIN, so the loop would spin at full
            // speed if it did not sleep here.
            if ((p[0].revents & POLLIN) == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));  // hung up for now
                continue;
            }
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) continue;
            // The lock is taken after the read, so a reader waiting for output never holds up
            // Size() or Drain().
            std::lock_guard<std::mutex> lock(mutex_);
            received_.append(buffer, static_cast<size_t>(n));
        }
    }

    int master_ = -1;
    int slave_ = -1;
    // -1 marks a descriptor that was never opened, and the destructor closes just those that are 0
    // or above.
    int stopPipe_[2] = {-1, -1};
    std::string name_;
    std::thread reader_;
    std::mutex mutex_;
    std::string received_;
};

// TERM for the console under test; screen-256color has 16 colours and nothing pyte lacks.
class ScopedTerm {
public:
    explicit ScopedTerm(const char* term) {
        // The old value is copied because setenv() may invalidate the pointer from getenv(). The
        // optional tells a TERM that was not set, which is removed again, from one that was set
        // but empty.
        if (const char* old = std::getenv("TERM")) old_ = old;
        ::setenv("TERM", term, 1);
    }
    ~ScopedTerm() {
        if (old_) {
            ::setenv("TERM", old_->c_str(), 1);
        } else {
            ::unsetenv("TERM");
        }
    }

private:
    std::optional<std::string> old_;
};

// The order of the members matters: they are destroyed from the last to the first, so the console
// gives the terminal back while the pseudo-terminal still exists and its reader still runs.
struct Opened {
    std::unique_ptr<Pty> pty;
    std::unique_ptr<doorkit::Console> console;
    std::string error;
};

// Without a console the reason is in `error` and `console` is null. The short Drain() throws away
// what the console sends while it starts, so a later Drain() in a test holds the output of that
// test's own calls.
Opened OpenConsole(int cols = 80, int rows = 25) {
    Opened o;
    o.pty = std::make_unique<Pty>(cols, rows);
    if (!o.pty->ok()) {
        o.error = "no pseudo-terminal";
        return o;
    }
    o.console = doorkit::MakeCursesConsole(o.pty->name(), &o.error);
    o.pty->Drain(50);
    return o;
}

// A macro and not a function, because GTEST_SKIP() returns from the function it stands in, which
// has to be the test body. With no further arguments OpenConsole() takes its default of 80 by 25.
#define OPEN_OR_SKIP(var, ...)             \
    Opened var = OpenConsole(__VA_ARGS__); \
    if (!var.console) GTEST_SKIP() << "console not available: " << var.error

// Gives up after 20 polls of 50 ms, about a second. PeekKey() is asked after each poll whatever
// its result, so a key that the console has already read into its queue is found though the
// descriptor has nothing left.
std::optional<LocalKey> WaitForKey(Opened& o) {
    for (int tries = 0; tries < 20; ++tries) {
        pollfd p{o.console->PollFd(), POLLIN, 0};
        ::poll(&p, 1, 50);
        if (auto key = o.console->PeekKey()) return key;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Keys

struct KeyCase {
    const char* name;
    std::string typed;
    std::string bytes;
    bool alt;
};

// A plain "\0" would convert to an empty string; the s suffix keeps the NUL, so the result is two
// bytes long. Codes above 127 keep their bit pattern in the char: Scan(130) ends in the byte 0x82.
std::string Scan(int code) { return "\0"s + static_cast<char>(code); }

// An ESC before a character stands for Alt. Some literals are split because a hex escape takes in
// all hex digits that follow: "\x1bc" would be a single escape with the value 0x1bc, while "\x1bx"
// ends by itself before the x. A key without a scan code keeps its own character and just has
// `alt` set.
const KeyCase kKeyCases[] = {
    {"letter", "a", "a", false},
    {"enter", "\r", "\r", false},
    {"delete key as backspace", "\x7f", "\b", false},
    {"control-H as backspace", "\x08", "\b", false},
    {"UTF-8 e-acute as CP437", "\xc3\xa9", "\x82", false},
    {"UTF-8 block as CP437", "\xe2\x96\x88", "\xdb", false},
    {"Alt-X", "\x1bx", Scan(45), true},
    {"Alt-R", "\x1br", Scan(19), true},
    {"Alt-H upper case", "\x1bH", Scan(35), true},
    {"Alt-J", "\x1bj", Scan(36), true},
    {"Alt-C",
     "\x1b"
     "c",
     Scan(46), true},
    {"Alt-Q", "\x1bq", Scan(16), true},
    {"Alt-M", "\x1bm", Scan(50), true},
    {"Alt-minus", "\x1b-", Scan(130), true},
    {"Alt-equals", "\x1b=", Scan(131), true},
    {"Alt-1",
     "\x1b"
     "1",
     Scan(120), true},
    {"Alt-0",
     "\x1b"
     "0",
     Scan(129), true},
    {"Alt with a key that has no scan code", "\x1b!", "!", true},
    {"cursor up", "\x1b[A", Scan(72), false},
    {"cursor left", "\x1b[D", Scan(75), false},
    {"cursor down in keypad mode", "\x1bOB", Scan(80), false},
    {"home", "\x1b[1~", Scan(71), false},
    {"F5", "\x1b[15~", Scan(63), false},
    {"page down", "\x1b[6~", Scan(81), false},
    {"delete", "\x1b[3~", Scan(83), false},
    {"F1", "\x1bOP", Scan(59), false},
    {"F10", "\x1b[21~", Scan(68), false},
};

class ConsoleKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ConsoleKeys, ComeBackInBiosForm) {
    ScopedTerm term("screen-256color");
    OPEN_OR_SKIP(o);
    o.pty->Type(GetParam().typed);
    const auto key = WaitForKey(o);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->bytes, GetParam().bytes);
    EXPECT_EQ(key->alt, GetParam().alt);
    // If a sequence were taken in only partly, its tail would show up here as more keys, for
    // instance "[A" left over from cursor up.
    o.console->DropKey();
    EXPECT_FALSE(o.console->PeekKey().has_value()) << "one key typed, one key read";
}

// GoogleTest finds this through the namespace of KeyCase and prints the name of the case in its
// messages instead of a dump of the object's bytes.
void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(Cases, ConsoleKeys, ::testing::ValuesIn(kKeyCases));

TEST(ConsoleKeyQueue, PeekShowsTheSameKeyUntilDropped) {
    ScopedTerm term("screen-256color");
    OPEN_OR_SKIP(o);
    o.pty->Type("ab");
    ASSERT_TRUE(WaitForKey(o).has_value());
    EXPECT_EQ(o.console->PeekKey()->bytes, "a");
    EXPECT_EQ(o.console->PeekKey()->bytes, "a");
    o.console->DropKey();
    // Both letters came in one write, so "b" is expected at once, without another wait.
    EXPECT_EQ(o.console->PeekKey()->bytes, "b");
    o.console->DropKey();
    EXPECT_FALSE(o.console->PeekKey().has_value());
}

// ESC is also the first byte of Alt keys and cursor keys, so the console can tell a lone one just
// by nothing following it. WaitForKey() allows about a second for that.
TEST(ConsoleKeyQueue, ALoneEscapeStaysEscape) {
    ScopedTerm term("screen-256color");
    OPEN_OR_SKIP(o);
    o.pty->Type("\x1b");
    const auto key = WaitForKey(o);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->bytes, "\x1b");
    EXPECT_FALSE(key->alt);
}

// The first ESC is a key of its own and the second belongs to the letter, which makes Alt-X with
// scan code 45. Pairing the two ESCs would leave a plain "x" behind.
TEST(ConsoleKeyQueue, TwoEscapesThenALetter) {
    ScopedTerm term("screen-256color");
    OPEN_OR_SKIP(o);
    o.pty->Type("\x1b\x1bx");
    const auto first = WaitForKey(o);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->bytes, "\x1b");
    o.console->DropKey();
    const auto second = WaitForKey(o);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->bytes, Scan(45));
    EXPECT_TRUE(second->alt);
}

// The "q" must be the first key to come out. Giving up in the middle of the sequence would deliver
// its "[" or a digit as typed text before it.
TEST(ConsoleKeyQueue, UnknownKeySequencesAreDroppedWhole) {
    ScopedTerm term("screen-256color");
    OPEN_OR_SKIP(o);
    o.pty->Type("\x1b[1;9Zq");  // not a key this terminal type knows
    const auto key = WaitForKey(o);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->bytes, "q");
    EXPECT_FALSE(key->alt);
}

// ---------------------------------------------------------------------------------------------
// Drawing, checked by rendering the terminal output with pyte.

struct RenderedCell {
    // A cell that no line of the renderer's output fills keeps -1 for its colours. No PC colour
    // maps to -1, so Compare() counts such a cell as different unless the caller has replaced the
    // value.
    char32_t ch = U' ';
    int fg = -1, bg = -1, bold = 0, blink = 0;
};

struct Rendered {
    int row = 0, col = 0;
    int cols = 0;
    std::vector<RenderedCell> cells;
    // Rows and columns count from 1, as in ScreenBuffer: with 80 columns, row 2 column 1 is index
    // 80.
    const RenderedCell& at(int r, int c) const { return cells[static_cast<size_t>((r - 1) * cols + c - 1)]; }
};

// Feeds the bytes to a fresh pyte terminal of the given size and reads the cells back as text.
// Returns nullopt when python3 cannot import pyte or the pipe cannot be opened, and the tests then
// skip their checks of the picture.
std::optional<Rendered> RenderUtf8WithPyte(const std::string& bytes, int cols, int rows) {
    if (std::system("/usr/bin/python3 -c 'import pyte' >/dev/null 2>&1") != 0) return std::nullopt;
    // The process id in the name keeps test processes that run side by side from overwriting each
    // other's file.
    const auto path = std::filesystem::temp_directory_path() / ("vexlo_console_" + std::to_string(::getpid()));
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the script opens the file.
    std::ofstream(path, std::ios::binary) << bytes;
    const std::string command = "/usr/bin/python3 " VEXLO_SOURCE_DIR "/tests/tools/pyte_render.py " + path.string() +
                                " " + std::to_string(cols) + " " + std::to_string(rows) + " --utf8";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    Rendered out;
    out.cols = cols;
    out.cells.resize(static_cast<size_t>(cols * rows));
    char line[128];
    // The first line carries the cursor; each line after it holds seven numbers for one cell.
    // Lines that do not parse completely are passed over, and the range check below keeps a stray
    // position from writing outside the vector.
    if (std::fgets(line, sizeof line, pipe) != nullptr) std::sscanf(line, "cursor %d %d", &out.row, &out.col);
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        int r, c, fg, bg, bold, blink;
        unsigned long ch;
        if (std::sscanf(line, "%d %d %lu %d %d %d %d", &r, &c, &ch, &fg, &bg, &bold, &blink) != 7) continue;
        if (r >= 1 && r <= rows && c >= 1 && c <= cols)
            out.cells[static_cast<size_t>((r - 1) * cols + c - 1)] =
                RenderedCell{static_cast<char32_t>(ch), fg, bg, bold, blink};
    }
    ::pclose(pipe);
    std::filesystem::remove(path);
    return out;
}

// PC attributes have blue in bit 0 and red in bit 2, ANSI numbers have them the other way round,
// and green is bit 1 in both. PC 1 (blue) becomes 4, and PC 6 (binary 110) becomes 3 (binary 011).
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Every byte value somewhere on the screen, in many attributes.
ScreenBuffer SampleScreen() {
    ScreenBuffer screen;
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) {
            // n runs from 0 to 1999, so each byte value comes up at least seven times. As 7 is
            // odd, n * 7 also goes through all 256 attributes. Row 1 column 3 has n = 2, which
            // gives byte 2 with attribute 14.
            const int n = (r - 1) * 80 + (c - 1);
            screen.at(r, c) = Cell{static_cast<uint8_t>(n % 256), static_cast<uint8_t>((n * 7) % 256)};
        }
    screen.cursorRow = 12;
    screen.cursorCol = 34;
    return screen;
}

// pyte keeps the bold flag that ESC[9Xm (bright colours) sets even after a later ESC[3Xm, so
// brightness is compared only where it travels as bold (8-colour terminals).
enum class Bright { AsBold, NotCompared };

// Returns an empty string when all cells agree, so that comparing the result with "" prints the
// differences on failure. The expected glyph comes from Cp437ToUnicode(), so control bytes must be
// shown as their pictures.
std::string Compare(const ScreenBuffer& screen, const Rendered& shown, int rows, int cols,
                    Bright bright = Bright::NotCompared) {
    std::string diff;
    int count = 0;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            const Cell& cell = screen.at(r, c);
            const RenderedCell& got = shown.at(r, c);
            // Bits 0 to 2 are the foreground, bit 3 its brightness, bits 4 to 6 the background and
            // bit 7 blinking. 0x1E is therefore foreground 6 with brightness, ANSI 3, on
            // background 1, ANSI 4. A negative blink value is not compared.
            const int fg = cell.attr & 0x0F;
            const int bg = (cell.attr >> 4) & 7;
            const bool same = got.ch == common::Cp437ToUnicode(cell.ch) && got.fg == kPcToAnsi[fg & 7] &&
                              (bright == Bright::NotCompared || got.bold == ((fg & 8) != 0)) &&
                              got.bg == kPcToAnsi[bg] && (got.blink < 0 || got.blink == ((cell.attr & 0x80) != 0));
            // `count` goes up for each differing cell, but just the first eight are described, so
            // a wholly wrong screen still gives a readable message with the right total.
            if (!same && ++count <= 8) {
                diff += "row " + std::to_string(r) + " col " + std::to_string(c) + ": byte " + std::to_string(cell.ch) +
                        " attr " + std::to_string(cell.attr) + " shown as U+" + std::to_string(got.ch) + " fg " +
                        std::to_string(got.fg) + " bg " + std::to_string(got.bg) + " bold " + std::to_string(got.bold) +
                        " blink " + std::to_string(got.blink) + "\n";
            }
        }
    return count == 0 ? "" : std::to_string(count) + " cells differ:\n" + diff;
}

TEST(ConsoleDrawing, ShowsEveryGlyphAndAttribute) {
    ScopedTerm term("screen-256color");
    OPEN_OR_SKIP(o);
    const ScreenBuffer screen = SampleScreen();
    o.console->Present(screen);
    const auto shown = RenderUtf8WithPyte(o.pty->Drain(), 80, 25);
    if (!shown) GTEST_SKIP() << "no pyte";
    EXPECT_EQ(Compare(screen, *shown, 25, 80), "");
    EXPECT_EQ(shown->row, 12);
    EXPECT_EQ(shown->col, 34);
}

TEST(ConsoleDrawing, SixteenColourTerminalsGetBrightColours) {
    ScopedTerm term("screen-256color");
    OPEN_OR_SKIP(o);
    ScreenBuffer screen;
    screen.at(5, 5) = Cell{'Y', 0x0E};  // yellow
    screen.at(5, 6) = Cell{'b', 0x06};  // brown
    o.console->Present(screen);
    const std::string out = o.pty->Drain();
    // Attribute 0x0E is PC colour 6 with the bright bit. Colour 6 is ANSI 3, so the bright form is
    // 90 + 3 and the plain one, for 0x06, is 30 + 3.
    const auto yellow = out.find("\x1b[93m");
    const auto brown = out.find("\x1b[33m");
    EXPECT_NE(yellow, std::string::npos) << "bright colours as 90..97";
    EXPECT_NE(brown, std::string::npos);
    EXPECT_EQ(out.find("\x1b[1m"), std::string::npos) << "no bold needed";
    // The colour has to be sent before the glyph it applies to.
    EXPECT_LT(yellow, out.find('Y'));
    EXPECT_LT(brown, out.find('b'));
}

TEST(ConsoleDrawing, EightColourTerminalsUseBoldForBright) {
    ScopedTerm term("screen");
    OPEN_OR_SKIP(o);
    const ScreenBuffer screen = SampleScreen();
    o.console->Present(screen);
    const auto shown = RenderUtf8WithPyte(o.pty->Drain(), 80, 25);
    if (!shown) GTEST_SKIP() << "no pyte";
    // Pair 0 shows the terminal's default colours, which pyte reports as -1: grey on black.
    Rendered fixed = *shown;
    // After this a cell in default colours without bold compares equal to attribute 0x07.
    for (RenderedCell& cell : fixed.cells) {
        if (cell.fg == -1) cell.fg = 7;
        if (cell.bg == -1) cell.bg = 0;
    }
    EXPECT_EQ(Compare(screen, fixed, 25, 80, Bright::AsBold), "");
}

TEST(ConsoleDrawing, RedrawsOnlyWhatChanged) {
    ScopedTerm term("screen-256color");
    OPEN_OR_SKIP(o);
    ScreenBuffer screen = SampleScreen();
    o.console->Present(screen);
    // The output is collected in `all` because the later update makes sense only on top of the
    // first full screen; rendered alone it would leave the other cells blank.
    std::string all = o.pty->Drain();
    o.console->Present(screen);
    EXPECT_EQ(o.pty->Drain(50), "") << "nothing changed, nothing sent";
    screen.at(3, 3) = Cell{'Q', 0x1E};
    screen.cursorRow = 3;
    screen.cursorCol = 4;
    o.console->Present(screen);
    const std::string update = o.pty->Drain();
    // A cursor move, a colour change and one glyph fit in 40 bytes, while sending all 2000 cells
    // again would take at least one byte for each.
    EXPECT_LT(update.size(), 40u) << "one cell changed";
    all += update;
    const auto shown = RenderUtf8WithPyte(all, 80, 25);
    if (!shown) GTEST_SKIP() << "no pyte";
    EXPECT_EQ(Compare(screen, *shown, 25, 80), "");
    EXPECT_EQ(shown->row, 3);
    EXPECT_EQ(shown->col, 4);
}

// What a terminal of each size shows: the screen row on each of its lines (0: the notice line,
// with its text), and where the cursor of row 20, column 70 ends up.
struct SizeCase {
    const char* name;
    int cols, rows;
    std::vector<int> rowOnLine;
    std::string notice;
    int cursorLine, cursorCol;
};

// Appends `then` after the run of rows: Rows(1, 18, {0, 25}) gives rows 1 to 18, the notice and
// row 25, which are the 20 lines of the "shorter" case.
std::vector<int> Rows(int first, int last, std::vector<int> then) {
    std::vector<int> rows;
    for (int r = first; r <= last; ++r) rows.push_back(r);
    rows.insert(rows.end(), then.begin(), then.end());
    return rows;
}

const SizeCase kSizeCases[] = {
    {"full", 80, 25, Rows(1, 25, {}), "", 20, 70},
    {"wider and taller", 100, 30, Rows(1, 25, {}), "", 20, 70},
    // The usual default size: the caller's window and the status row; only the banner goes.
    {"default 80 x 24", 80, 24, Rows(1, 23, {25}), "", 20, 70},
    {"shorter", 80, 20, Rows(1, 18, {0, 25}), "Not shown: rows 19-24", 18, 70},
    {"narrower", 70, 25, Rows(1, 23, {0, 25}), "Not shown: row 24, columns 71-80", 20, 70},
    {"narrower with a line to spare", 70, 26, Rows(1, 25, {0}), "Not shown: columns 71-80", 20, 70},
    {"small", 40, 10, Rows(1, 8, {0, 25}), "Not shown: rows 9-24, columns 41-80", 8, 40},
    {"two lines", 80, 2, {0, 25}, "Not shown: rows 1-24", 2, 70},
};

class ConsoleSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ConsoleSizes, ShowTheStatusRowAndSayWhatIsCut) {
    const SizeCase& size = GetParam();
    ScopedTerm term("screen-256color");
    OPEN_OR_SKIP(o, size.cols, size.rows);
    ScreenBuffer screen = SampleScreen();
    screen.cursorRow = 20;
    screen.cursorCol = 70;
    o.console->Present(screen);
    const auto shown = RenderUtf8WithPyte(o.pty->Drain(), size.cols, size.rows);
    if (!shown) GTEST_SKIP() << "no pyte";
    // What the terminal should hold, as a screen of its own; a notice below row 25 (on a 26th
    // line) is checked by its text alone.
    ScreenBuffer expected;
    const int cols = std::min(size.cols, 80);
    std::string notice = size.notice;
    // Padded with blanks because the notice is expected in attribute 0x70 over the full width of
    // the line, not just under its text.
    notice.resize(static_cast<size_t>(cols), ' ');
    // `expected` is a ScreenBuffer and the tests use 25 rows of it, so a 26th line cannot be put
    // there. On the 30-line terminal the lines below row 25 are not compared.
    const int lines = std::min(static_cast<int>(size.rowOnLine.size()), 25);
    for (int line = 1; line <= lines; ++line) {
        const int row = size.rowOnLine[static_cast<size_t>(line - 1)];
        for (int c = 1; c <= cols; ++c) {
            expected.at(line, c) =
                row == 0 ? Cell{static_cast<uint8_t>(notice[static_cast<size_t>(c - 1)]), 0x70} : screen.at(row, c);
        }
    }
    EXPECT_EQ(Compare(expected, *shown, lines, cols), "");
    if (size.rowOnLine.size() == 26) {
        std::string text;
        for (int c = 1; c <= cols; ++c) text += static_cast<char>(shown->at(26, c).ch);
        EXPECT_EQ(text, notice);
    }
    EXPECT_EQ(shown->row, size.cursorLine);
    EXPECT_EQ(shown->col, size.cursorCol);
}

// GoogleTest accepts just letters, digits and underscores in these names and needs them to be
// unique: "default 80 x 24" becomes "default_80_x_24".
std::string SizeCaseName(const ::testing::TestParamInfo<SizeCase>& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, ConsoleSizes, ::testing::ValuesIn(kSizeCases), SizeCaseName);

// The letter generator writes over the console's screen while the console keeps the terminal.
TEST(ConsoleDrawing, RedrawCoversWhatAnotherProgramWrote) {
    ScopedTerm term("screen-256color");
    OPEN_OR_SKIP(o);
    const ScreenBuffer screen = SampleScreen();
    o.console->Present(screen);
    std::string all = o.pty->Drain();
    const std::string progress = "\x1b[2J\x1b[H\x1b[4;4HGenerating letters for Day 31\x1b[K\x1b[6;1H";
    // Writing straight to the slave goes round the console, which still believes that its last
    // picture is showing. Another Present() of the same screen would send nothing, so Redraw() has
    // to send it all.
    ssize_t n = ::write(o.pty->slave(), progress.data(), progress.size());
    (void)n;
    all += o.pty->Drain();
    o.console->Redraw();
    all += o.pty->Drain();
    const auto shown = RenderUtf8WithPyte(all, 80, 25);
    if (!shown) GTEST_SKIP() << "no pyte";
    EXPECT_EQ(Compare(screen, *shown, 25, 80), "");
    EXPECT_EQ(shown->row, 12);
    EXPECT_EQ(shown->col, 34);
}

TEST(ConsoleDrawing, ResumeRedrawsEverything) {
    ScopedTerm term("screen-256color");
    OPEN_OR_SKIP(o);
    ScreenBuffer screen = SampleScreen();
    o.console->Present(screen);
    o.pty->Drain();
    o.console->Suspend();
    screen.at(1, 1) = Cell{'Z', 0x4F};
    o.console->Present(screen);  // while suspended: drawn at resume
    o.pty->Drain();
    const std::string shell = "\x1b[2Jshell output\r\n";  // what a shell might leave
    ssize_t n = ::write(o.pty->slave(), shell.data(), shell.size());
    (void)n;
    o.console->Resume();
    // Just the output of Resume() is rendered, on a blank terminal, so a partial update would fail
    // here. The "Z" put in during the suspension must be part of it.
    const std::string redraw = o.pty->Drain();
    const auto shown = RenderUtf8WithPyte(redraw, 80, 25);
    if (!shown) GTEST_SKIP() << "no pyte";
    EXPECT_EQ(Compare(screen, *shown, 25, 80), "");
}

// ---------------------------------------------------------------------------------------------
// The terminal given back.

struct Modes {
    // Only these three flag words are compared; control characters and speeds are left out.
    tcflag_t lflag, iflag, oflag;
};

// The modes belong to the terminal and not to one descriptor, so what the console sets through its
// own descriptor can be read through the test's.
Modes ReadModes(int fd) {
    termios t{};
    ::tcgetattr(fd, &t);
    return Modes{t.c_lflag, t.c_iflag, t.c_oflag};
}

bool SameModes(const Modes& a, const Modes& b) {
    return a.lflag == b.lflag && a.iflag == b.iflag && a.oflag == b.oflag;
}

TEST(ConsoleRestore, DestructionGivesTheModesBackAndShowsMessages) {
    ScopedTerm term("screen-256color");
    Pty pty(80, 25);
    ASSERT_TRUE(pty.ok());
    // The modes have to be read before the console opens the terminal, which is why these tests
    // build their Pty themselves instead of calling OpenConsole().
    const Modes before = ReadModes(pty.slave());
    std::string error;
    auto console = doorkit::MakeCursesConsole(pty.name(), &error);
    if (!console) GTEST_SKIP() << error;
    EXPECT_FALSE(SameModes(ReadModes(pty.slave()), before)) << "curses should have the tty raw";
    // With the screen up the message is held back; it has to come out once the console has been
    // destroyed and the terminal is in its old modes again.
    console->Message("Drop file not found: DOOR.SYS");
    EXPECT_EQ(pty.Drain(50).find("Drop file not found"), std::string::npos) << "not drawn over by the screen";
    console.reset();
    EXPECT_TRUE(SameModes(ReadModes(pty.slave()), before));
    EXPECT_NE(pty.Drain().find("Drop file not found: DOOR.SYS"), std::string::npos);
}

TEST(ConsoleRestore, SuspendGivesTheModesBackAndResumeTakesThem) {
    ScopedTerm term("screen-256color");
    Pty pty(80, 25);
    ASSERT_TRUE(pty.ok());
    const Modes before = ReadModes(pty.slave());
    std::string error;
    auto console = doorkit::MakeCursesConsole(pty.name(), &error);
    if (!console) GTEST_SKIP() << error;
    // Kept for the end of the test: Resume() must bring back exactly the modes that the console
    // had set before Suspend().
    const Modes raw = ReadModes(pty.slave());
    console->Suspend();
    EXPECT_TRUE(SameModes(ReadModes(pty.slave()), before));
    console->Message("written at once while suspended");
    EXPECT_NE(pty.Drain().find("written at once while suspended"), std::string::npos);
    console->Resume();
    EXPECT_TRUE(SameModes(ReadModes(pty.slave()), raw));
}

TEST(ConsoleRestore, NoTerminalGivesAClearError) {
    std::string error;
    // /dev/null can be opened but is no terminal, while the second path cannot be opened at all;
    // both must give a null pointer and a reason, and the second reason must name the path.
    EXPECT_EQ(doorkit::MakeCursesConsole("/dev/null", &error), nullptr);
    EXPECT_NE(error.find("not a terminal"), std::string::npos) << error;
    EXPECT_EQ(doorkit::MakeCursesConsole("/nonexistent/tty", &error), nullptr);
    EXPECT_NE(error.find("/nonexistent/tty"), std::string::npos) << error;
}

// A child opens the console and then dies of a signal: the terminal must be usable afterwards
// and the child must still die of that signal.
struct SignalCase {
    const char* name;
    int sig;
};

class ConsoleCrash : public ::testing::TestWithParam<SignalCase> {};

TEST_P(ConsoleCrash, SignalRestoresTheTerminalAndStillKills) {
    ScopedTerm term("screen-256color");
    Pty pty(80, 25);
    ASSERT_TRUE(pty.ok());
    const Modes before = ReadModes(pty.slave());
    const int sig = GetParam().sig;
    // fork() copies only the calling thread, so the child has no reader of its own; the parent's
    // thread goes on emptying the master for both.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must end by a signal or _exit(). Returning from the test would run the rest of the
    // suite a second time, and ~Pty() would try to join a thread that does not exist in the child.
    if (child == 0) {
        ::signal(sig, SIG_DFL);  // as in a program that has no handler of its own for it
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        std::string error;
        auto console = doorkit::MakeCursesConsole(pty.name(), &error);
        if (!console) ::_exit(3);
#ifndef __SANITIZE_ADDRESS__
        // A real fault; the sanitizer build stops such a write itself, so there the signal is
        // raised as it is for the others.
        if (sig == SIGSEGV) {
            // The volatile access keeps the compiler from dropping the write, which has no other
            // visible effect.
            volatile int* nowhere = nullptr;
            *nowhere = 1;
        }
#endif
        ::raise(sig);
        ::_exit(4);  // not reached: the signal ends the child
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Status 3 is the child's sign that it got no console. Status 4, from a signal that did not
    // end it, falls through to the assertion below and fails there.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3) GTEST_SKIP() << "console not available";
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_TRUE(SameModes(ReadModes(pty.slave()), before));
    pty.Drain(50);
}

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(Signals, ConsoleCrash,
                         ::testing::Values(SignalCase{"abort", SIGABRT}, SignalCase{"segv", SIGSEGV},
                                           SignalCase{"term", SIGTERM}, SignalCase{"int", SIGINT}),
                         [](const ::testing::TestParamInfo<SignalCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
