// doorkit/screen.cpp — the local screen's cell array.
#include "doorkit/screen.h"

#include <string>

namespace doorkit {

ScreenBuffer& LocalScreen() {
    static ScreenBuffer screen;
    return screen;
}

std::string_view ScreenBuffer::RowText(int row) const {
    // One scratch row per screen row, so two RowText results can be compared side by side.
    static thread_local std::array<std::string, kScreenRows> scratch;
    std::string& text = scratch[row - 1];
    text.assign(kScreenCols, ' ');
    for (int c = 0; c < kScreenCols; ++c) text[c] = static_cast<char>(cells[row - 1][c].ch);
    return text;
}

void ScreenBuffer::Clear(uint8_t attr) {
    for (auto& row : cells) row.fill(Cell{' ', attr});
    cursorRow = cursorCol = 1;
    ++generation;
}

void ScreenWriteRaw(int row, int col, std::string_view text, uint8_t attr) {
    if (row < 1 || row > kScreenRows) return;
    ScreenBuffer& screen = LocalScreen();
    for (char ch : text) {
        if (col < 1 || col > kScreenCols) break;
        screen.at(row, col++) = Cell{static_cast<uint8_t>(ch), attr};
    }
    ++screen.generation;
}

}  // namespace doorkit
