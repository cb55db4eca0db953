// doorkit/output.cpp — everything the door shows: the same bytes go to the caller's line and
// through the local emulator onto the sysop's screen, so both always show the same. Colours and
// cursor moves are encoded for the caller's emulation (ANSI, AVATAR or none for plain ASCII),
// and @X colour codes inside texts become colour changes. Rows and columns count from 1.
#include <array>
#include <string>

#include "doorkit/avatar.h"
#include "doorkit/cp437.h"
#include "doorkit/doorkit.h"
#include "common/textnumber.h"
#include "doorkit/emulator.h"
#include "doorkit/platform/platform.h"
#include "doorkit/screen.h"

namespace doorkit {
namespace {

constexpr char kEsc = 27;
constexpr char kAvatarPrefix = static_cast<char>(avatar::kPrefix);    // ^V
constexpr char kAvatarSetAttr = static_cast<char>(avatar::kSetAttr);  // ^V ^A attr
constexpr char kAvatarGoto = static_cast<char>(avatar::kGoTo);        // ^V ^H row col
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kBell = "\a";
constexpr std::string_view kFormFeed = "\f";
constexpr std::string_view kRubOut = "\b \b";
constexpr std::string_view kAnsiBrightOn = "\x1b[1m";
constexpr std::string_view kAnsiReset = "\x1b[0m";
constexpr std::string_view kAnsiClear = "\x1b[2J";

// ANSI colour numbers in PC colour order (black, blue, green, cyan, red, magenta, brown, grey).
constexpr std::array<std::string_view, 8> kAnsiForeground = {"\x1b[30m", "\x1b[34m", "\x1b[32m", "\x1b[36m",
                                                             "\x1b[31m", "\x1b[35m", "\x1b[33m", "\x1b[37m"};
constexpr std::array<std::string_view, 8> kAnsiBackground = {"\x1b[40m", "\x1b[44m", "\x1b[42m", "\x1b[46m",
                                                             "\x1b[41m", "\x1b[45m", "\x1b[43m", "\x1b[47m"};

enum class Terminal { Ascii, Ansi, Avatar };

Terminal CallerTerminal() {
    if (kit.Emulation == 1) return Terminal::Ansi;
    if (kit.Emulation >= 2) return Terminal::Avatar;
    return Terminal::Ascii;
}

// Colour 0..7 of the tables; also keeps a stray out-of-range colour inside them.
size_t BaseColour(int colour) { return static_cast<size_t>(((colour % 8) + 8) % 8); }

bool IsBright(int colour) { return colour >= 8 && colour <= 15; }
bool IsDark(int colour) { return colour >= 0 && colour <= 7; }

std::string AnsiColourChange(int fg, int bg) {
    const int attr = CurrentAttr();
    const int currentFg = attr % 16;
    const int currentBg = attr / 16;
    std::string sequence;
    bool wasReset = false;
    if (fg != currentFg) {
        if (IsDark(currentFg) && IsBright(fg)) {
            sequence += kAnsiBrightOn;
        } else if (IsBright(currentFg) && IsDark(fg)) {
            sequence += kAnsiReset;  // the only way back to dark; it also leaves a black background
            wasReset = true;
        }
        sequence += kAnsiForeground[BaseColour(fg)];
    }
    if (bg != (wasReset ? 0 : currentBg)) sequence += kAnsiBackground[BaseColour(bg)];
    return sequence;
}

std::string AvatarColourChange(int fg, int bg) {
    const int attr = bg * 16 + fg;
    if (attr == CurrentAttr()) return {};
    return {kAvatarPrefix, kAvatarSetAttr, static_cast<char>(attr & 0xFF)};
}

void SendToCaller(std::string_view text) {
    if (kit.LocalMode || text.empty()) return;
    CallerChannel* channel = ThePlatform().channel.get();
    if (!channel) return;
    if (kit.utf8Caller) {
        channel->Send(Cp437ToUtf8(text));
    } else {
        channel->Send(text);
    }
}

// A plain ASCII terminal has no cursor addressing: line ends to go down, then blanks to go
// right. It cannot go up or left, and it lands one column right of the addressed column.
void AsciiMoveCursor(int row, int col) {
    DoorNewLines(row - EmulatorRow());
    const int blanks = col - EmulatorCol() + 1;
    if (blanks > 0) DoorPrint(std::string(static_cast<size_t>(blanks), ' '));
}

// The value of the two bytes after "@X": background one decimal digit (anything else 0),
// foreground one hexadecimal digit in capitals.
int ColourCodeBackground(char b) { return (b >= '0' && b <= '9') ? b - '0' : 0; }
int ColourCodeForeground(char f) {
    if (f >= '0' && f <= '9') return f - '0';
    if (static_cast<uint8_t>(f) < ':') return 0;
    return static_cast<uint8_t>(f) - 55;  // "A".."F" give 10..15
}

// True for letters that start a word in a name: the first one and those after ', blank, - or .
bool StartsNamePart(char previous) { return previous == '\'' || previous == ' ' || previous == '-' || previous == '.'; }

}  // namespace

void LocalWrite(std::string_view text) {
    EmulatorWrite(text);
    ScreenBuffer& screen = LocalScreen();
    screen.cursorRow = EmulatorRow();
    screen.cursorCol = EmulatorCol();
    if (Console* console = ThePlatform().console.get()) console->Present(screen);
}

void DoorPrintNoCheck(std::string_view text) {
    SendToCaller(text);
    LocalWrite(text);
}

void DoorPrint(std::string_view text) {
    DoorPrintNoCheck(text);
    DoorCheckTime();
}

void DoorPrintLine(std::string_view text) {
    std::string line(text);
    line += kLineEnd;
    DoorPrint(line);
}

void DoorNewLines(int n) {
    for (int i = 0; i < n; ++i) DoorPrint(kLineEnd);
}

void DoorBackspaces(int n) {
    for (int i = 0; i < n; ++i) DoorPrint(kRubOut);
}

// The caller's terminal rings; the sysop's screen stays silent.
void DoorBeep() { SendToCaller(kBell); }

void DoorClearScreen() {
    if (CallerTerminal() == Terminal::Ansi) {
        std::string clear(kAnsiReset);
        clear += kAnsiClear;
        DoorPrintNoCheck(clear);
    } else {
        DoorPrintNoCheck(kFormFeed);
    }
    DoorCheckTime();
    DoorRedrawStatus();
}

std::string ColorSequence(int fg, int bg) {
    switch (CallerTerminal()) {
        case Terminal::Ansi: return AnsiColourChange(fg, bg);
        case Terminal::Avatar: return AvatarColourChange(fg, bg);
        case Terminal::Ascii: break;
    }
    return {};
}

void DoorSetColor(int fg, int bg) { DoorPrint(ColorSequence(fg, bg)); }

void DoorMoveCursor(int row, int col) {
    switch (CallerTerminal()) {
        case Terminal::Avatar:
            DoorPrint(
                std::string{kAvatarPrefix, kAvatarGoto, static_cast<char>(row & 0xFF), static_cast<char>(col & 0xFF)});
            return;
        case Terminal::Ansi: DoorPrint(std::string(1, kEsc) + "[" + NumText(row) + ";" + NumText(col) + "H"); return;
        case Terminal::Ascii: AsciiMoveCursor(row, col); return;
    }
}

// Plain text between colour codes travels as one DoorPrint. An "@" is never shown: "@X" plus two
// bytes is a colour code, any other "@" is dropped. A code cut short by the end of the text is
// dropped as well.
void DoorPrintAt(std::string_view text, int row, int col, int fg, int bg) {
    DoorSetColor(fg, bg);
    DoorMoveCursor(row, col);
    std::string run;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '@') {
            run.push_back(text[i++]);
            continue;
        }
        if (!run.empty()) {
            DoorPrint(run);
            run.clear();
        }
        if (i + 1 < text.size() && text[i + 1] == 'X') {
            if (i + 3 >= text.size()) return;
            DoorSetColor(ColourCodeForeground(text[i + 3]), ColourCodeBackground(text[i + 2]));
            i += 4;
        } else {
            ++i;
        }
    }
    if (!run.empty()) DoorPrint(run);
}

std::string ProperName(std::string_view name) {
    std::string proper(name);
    for (size_t i = 0; i < proper.size(); ++i) {
        const bool wordStart = i == 0 || StartsNamePart(proper[i - 1]);
        proper[i] = wordStart ? common::UpperAscii(proper[i]) : common::LowerAscii(proper[i]);
    }
    return proper;
}

std::string NumText(long n) { return std::to_string(n); }

}  // namespace doorkit
