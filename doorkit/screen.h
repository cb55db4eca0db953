// doorkit/screen.h — the sysop's local screen as an 80 x 25 array of cells.
// Rows and columns count from 1. The emulator writes the caller's window into it, the status
// writer the rows below; the console renderer only reads it.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace doorkit {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCols = 80;

struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 7;
    bool operator==(const Cell&) const = default;
};

struct ScreenBuffer {
    std::array<std::array<Cell, kScreenCols>, kScreenRows> cells{};
    // Hardware cursor, 1-based; moved once per LocalWrite.
    int cursorRow = 1;
    int cursorCol = 1;
    // Raised on every change so a renderer can skip unchanged frames.
    uint64_t generation = 0;

    Cell& at(int row, int col) { return cells[row - 1][col - 1]; }
    const Cell& at(int row, int col) const { return cells[row - 1][col - 1]; }
    // The characters of one row, for tests and logs.
    std::string_view RowText(int row) const;
    void Clear(uint8_t attr = 7);
};

// The one local screen of the program.
ScreenBuffer& LocalScreen();

// Writes text straight into cells (status line, banner): no cursor move, no interpretation,
// clipped at the right edge.
void ScreenWriteRaw(int row, int col, std::string_view text, uint8_t attr);

}  // namespace doorkit
