// doorkit/emulator.cpp — STUB: plain characters, CR, LF only. Replaced by the real emulator.
#include "doorkit/emulator.h"

#include "doorkit/screen.h"

namespace doorkit {
namespace {
struct Stub {
    int left = 1, top = 1, right = 80, bottom = 23, row = 1, col = 1;
    uint8_t attr = 7;
} emu;
}  // namespace

void EmulatorReset(int left, int top, int right, int bottom) {
    emu = Stub{left, top, right, bottom, top, left, 7};
}
void EmulatorSetAvatar(bool) {}
void EmulatorPutChar(uint8_t b) {
    auto& s = LocalScreen();
    if (b == 13) { emu.col = emu.left; return; }
    if (b == 10) { if (emu.row < emu.bottom) ++emu.row; return; }
    if (b == 12) { EmulatorClearWindow(); return; }
    if (b < 32) return;
    s.at(emu.row, emu.col) = Cell{b, emu.attr};
    if (++emu.col > emu.right) { emu.col = emu.left; if (emu.row < emu.bottom) ++emu.row; }
    ++s.generation;
}
void EmulatorWrite(std::string_view bytes) { for (char c : bytes) EmulatorPutChar(static_cast<uint8_t>(c)); }
int EmulatorRow() { return emu.row; }
int EmulatorCol() { return emu.col; }
void EmulatorMoveTo(int row, int col) { emu.row = row; emu.col = col; }
void EmulatorClearWindow() {
    for (int r = emu.top; r <= emu.bottom; ++r)
        for (int c = emu.left; c <= emu.right; ++c) LocalScreen().at(r, c) = Cell{' ', emu.attr};
    emu.row = emu.top; emu.col = emu.left;
}
uint8_t CurrentAttr() { return emu.attr; }
void SetCurrentAttr(uint8_t attr) { emu.attr = attr; }
int EmulatorWindowBottom() { return emu.bottom; }

}  // namespace doorkit
