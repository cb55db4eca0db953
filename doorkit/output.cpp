// doorkit/output.cpp — STUB: just enough output for other modules to link. Replaced.
#include <cctype>

#include "doorkit/doorkit.h"
#include "doorkit/emulator.h"
#include "doorkit/platform/platform.h"
#include "doorkit/screen.h"

namespace doorkit {

void LocalWrite(std::string_view text) {
    EmulatorWrite(text);
    LocalScreen().cursorRow = EmulatorRow();
    LocalScreen().cursorCol = EmulatorCol();
}
void DoorPrintNoCheck(std::string_view text) {
    if (ThePlatform().channel) ThePlatform().channel->Send(text);
    LocalWrite(text);
}
void DoorPrint(std::string_view text) { DoorPrintNoCheck(text); DoorCheckTime(0); }
void DoorPrintLine(std::string_view text) { DoorPrint(std::string(text) + "\r\n"); }
void DoorNewLines(int n) { for (int i = 0; i < n; ++i) DoorPrint("\r\n"); }
void DoorBackspaces(int n) { for (int i = 0; i < n; ++i) DoorPrint("\b \b"); }
void DoorBeep() { if (ThePlatform().channel) ThePlatform().channel->Send("\a"); }
void DoorClearScreen() { DoorPrint("\x1b[0m\x1b[2J"); EmulatorClearWindow(); DoorRedrawStatus(); }
std::string ColorSequence(int, int) { return {}; }
void DoorSetColor(int fg, int bg) { DoorPrint(ColorSequence(fg, bg)); }
void DoorMoveCursor(int row, int col) {
    DoorPrint("\x1b[" + NumText(row) + ";" + NumText(col) + "H");
    EmulatorMoveTo(row, col);
}
void DoorPrintAt(std::string_view text, int row, int col, int fg, int bg) {
    DoorSetColor(fg, bg);
    DoorMoveCursor(row, col);
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '@') { if (i + 1 < text.size() && text[i + 1] == 'X') i += 3; continue; }
        plain.push_back(text[i]);
    }
    DoorPrint(plain);
}
std::string ProperName(std::string_view name) { return std::string(name); }
std::string AddBackslash(std::string_view path) {
    std::string p(path);
    if (p.empty() || p.back() != '/') p.push_back('/');
    return p;
}
std::string NumText(long n) { return std::to_string(n); }
std::string SignedNumText(long n) { return n < 0 ? std::to_string(n) : " " + std::to_string(n); }

}  // namespace doorkit
