// tools/bench/play_screen_stream.h — ANSI output shaped like the game's play screen (clear,
// framed title, a 6 x 6 grid of letters placed with cursor moves, colour changes as the door kit
// encodes them, text lines ending in CR LF, lines that wrap at column 80, scrolling at the bottom
// of the 23-row window). Used by the emulator benchmark and by the cross-check against pyte.
//
// The stream avoids the two spots where terminals legitimately differ from the PC console: it
// never stops right after filling column 80 (a VT-style terminal holds the wrap back until the
// next character) and it always places the cursor after clearing the screen.
#pragma once
#include <cstdint>
#include <random>
#include <string>

namespace benchstream {

// Colour changes as the door kit sends them: bright on/off with ESC[1m / ESC[0m, then the
// foreground and, when it changed (or the reset cleared it), the background.
class AnsiColors {
public:
    std::string Change(int fg, int bg) {
        static const char* const kFg[8] = {"30", "34", "32", "36", "31", "35", "33", "37"};
        static const char* const kBg[8] = {"40", "44", "42", "46", "41", "45", "43", "47"};
        std::string out;
        int currentBg = bg_;
        if (fg != fg_) {
            if (fg_ < 8 && fg >= 8) out += "\x1b[1m";
            if (fg_ >= 8 && fg < 8) {
                out += "\x1b[0m";
                currentBg = 0;
            }
            out += std::string("\x1b[") + kFg[fg % 8] + "m";
        }
        if (bg % 8 != currentBg % 8) out += std::string("\x1b[") + kBg[bg % 8] + "m";
        fg_ = fg;
        bg_ = bg % 8;
        return out;
    }
    std::string Reset() {
        fg_ = 7;
        bg_ = 0;
        return "\x1b[0m";
    }

private:
    int fg_ = 7;
    int bg_ = 0;
};

inline std::string MoveTo(int row, int col) { return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H"; }

// One play screen; `seed` varies the letters, colours and text.
inline std::string PlayScreenStream(uint32_t seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
    AnsiColors color;
    std::string out;

    out += color.Reset() + "\x1b[2J" + MoveTo(1, 1);

    // Title frame.
    out += color.Change(14, 1) + MoveTo(1, 20) + "\xc9" + std::string(38, '\xcd') + "\xbb";
    out += MoveTo(2, 20) + "\xba" + color.Change(15, 1) + "   V E X L O   -   Daily Word Game    " +
           color.Change(14, 1) + "\xba";
    out += MoveTo(3, 20) + "\xc8" + std::string(38, '\xcd') + "\xbc";

    // The grid: frame lines and letters at their cells.
    for (int r = 0; r < 6; ++r) {
        out += color.Change(11, 0) + MoveTo(5 + r * 2, 4) + "\xc3";
        for (int c = 0; c < 6; ++c) out += "\xc4\xc4\xc4\xc5";
        for (int c = 0; c < 6; ++c) {
            const int fg = 8 + pick(8);
            out += color.Change(fg, pick(3) == 0 ? 4 : 0) + MoveTo(6 + r * 2, 6 + c * 4) +
                   static_cast<char>('A' + pick(26));
        }
    }

    // Side panel: score lines with right-aligned numbers.
    for (int i = 0; i < 6; ++i) {
        out +=
            color.Change(7, 0) + MoveTo(6 + i * 2, 40) + "Word " + std::to_string(i + 1) + ": " + color.Change(10, 0);
        for (int k = 0; k < 6; ++k) out += static_cast<char>('A' + pick(26));
        out += color.Change(15, 0) + "  " + std::to_string(10 * (1 + pick(10)));
        out += "\x1b[K";
    }

    // Prompt line with a rub-out, a cursor nudge and a tab.
    out += color.Change(14, 0) + MoveTo(19, 1) + "Your letter is " + color.Change(15, 4) +
           static_cast<char>('A' + pick(26)) + color.Change(7, 0) + "  Place it (1-36): 1\b \b";
    out += "\x1b[2C" + std::string("\x1b[1D") + "\t" + color.Change(12, 0) + "*";

    // Text running off the window: CR LF lines near the bottom, one longer than a row.
    out += MoveTo(20, 1);
    for (int line = 0; line < 5 + pick(4); ++line) {
        int length = 20 + pick(130);
        if (length % 80 == 0) ++length;
        out += color.Change(pick(16), 0);
        for (int k = 0; k < length; ++k) out += static_cast<char>(pick(5) == 0 ? ' ' : 'a' + pick(26));
        out += "\r\n";
    }
    out += color.Change(11, 0) + "\xfe Press any key " + "\xb0\xb1\xb2\xdb";
    out += MoveTo(22, 70);
    return out;
}

}  // namespace benchstream
