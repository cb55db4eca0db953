// publish/boxdraw.h — the CP437 box of the bulletins and score screens: its characters, its rules
// and the frame of the score screen (rows 1..20, the five columns 27, 12, 9, 8 and 8 wide). The
// top-twelve screen and the league's screens share it, so they look alike.
#pragma once
#include <string>

#include "doorkit/doorkit.h"

namespace publish::box {

inline constexpr char kTopLeft = '\xDA';
inline constexpr char kTopRight = '\xBF';
inline constexpr char kBottomLeft = '\xC0';
inline constexpr char kBottomRight = '\xD9';
inline constexpr char kLeftTee = '\xC3';
inline constexpr char kRightTee = '\xB4';
inline constexpr char kDownTee = '\xC2';
inline constexpr char kUpTee = '\xC1';
inline constexpr char kCross = '\xC5';
inline constexpr char kVertical = '\xB3';
inline constexpr char kHorizontal = '\xC4';

inline constexpr int kInside = 68;
inline constexpr const char* kEol = "\r\n";
inline constexpr const char* kMargin = "    ";

inline std::string Dashes(int n) { return std::string(n, kHorizontal); }
inline std::string Blanks(size_t n) { return std::string(n, ' '); }
// `text` cut to `width` and centred in it by blanks.
inline std::string Centered(const std::string& text, size_t width) {
    const std::string cut = text.substr(0, width);
    const size_t left = (width - cut.size()) / 2;
    return Blanks(left) + cut + Blanks(width - cut.size() - left);
}

// A full-width rule: left end, 68 dashes, right end.
inline std::string Rule(char left, char right) { return kMargin + (left + Dashes(kInside) + right); }

// The rule that carries the five table columns (27, 12, 9, 8, 8 wide).
inline std::string ColumnRule(char left, char joint, char right) {
    return kMargin +
           (left + Dashes(27) + joint + Dashes(12) + joint + Dashes(9) + joint + Dashes(8) + joint + Dashes(8) + right);
}

// A number with its leading blank, right-aligned in `width` by blanks in front.
inline std::string NumberField(long n, size_t width) {
    const std::string text = doorkit::SignedNumText(n);
    return text.size() < width ? Blanks(width - text.size()) + text : text;
}

// The blanks of a number field, then a colour code, then the number: the @X bulletins' form.
inline std::string ColouredNumberField(long n, size_t width, const char* code) {
    const std::string text = doorkit::SignedNumText(n);
    const std::string pad = text.size() < width ? Blanks(width - text.size()) : std::string();
    return pad + code + text;
}

inline void PrintAt(int fg, int row, int col, const std::string& text) {
    doorkit::DoorSetColor(fg, 0);
    doorkit::DoorMoveCursor(row, col);
    doorkit::DoorPrint(text);
}

// The score screen's frame in colour 6: title band (row 2), a line of text (row 4), headings
// (row 6) and twelve table rows (8..19). Clears the screen first.
inline void DrawScoreFrame() {
    doorkit::DoorClearScreen();
    const std::string bar(1, kVertical);
    const std::string columns =
        kMargin + bar + Blanks(27) + bar + Blanks(12) + bar + Blanks(9) + bar + Blanks(8) + bar + Blanks(8) + bar;
    for (int row = 1; row <= 20; ++row) {
        std::string text;
        if (row == 1)
            text = Rule(kTopLeft, kTopRight);
        else if (row == 2 || row == 4)
            text = kMargin + bar + Blanks(kInside) + bar;
        else if (row == 3)
            text = Rule(kLeftTee, kRightTee);
        else if (row == 5)
            text = ColumnRule(kLeftTee, kDownTee, kRightTee);
        else if (row == 7)
            text = ColumnRule(kLeftTee, kCross, kRightTee);
        else if (row == 20)
            text = ColumnRule(kBottomLeft, kUpTee, kBottomRight);
        else
            text = columns;
        PrintAt(6, row, 1, text);
    }
}

}  // namespace publish::box
