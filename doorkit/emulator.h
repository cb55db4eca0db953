// doorkit/emulator.h — the local terminal emulator: interprets the ANSI and AVATAR bytes that go
// to the caller and writes the result into the local screen's window. Rows and columns from 1.
#pragma once
#include <cstdint>
#include <string_view>

namespace doorkit {

// Attribute 7, ground state, window (with fall-back to 1..80 x 1..25), cursor at its top-left.
void EmulatorReset(int left, int top, int right, int bottom);
// Whether ^V and ^Y are taken as AVATAR commands (setting 19).
void EmulatorSetAvatar(bool on);
void EmulatorPutChar(uint8_t byte);
void EmulatorWrite(std::string_view bytes);

int EmulatorRow();
int EmulatorCol();
void EmulatorMoveTo(int row, int col);  // clamped to the window
void EmulatorClearWindow();             // in CurrentAttr, cursor to the window's top-left
uint8_t CurrentAttr();
void SetCurrentAttr(uint8_t attr);

}  // namespace doorkit
