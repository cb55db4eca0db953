// tests/emulator_test.cpp — the local terminal emulator.
//
// Cases are small scripts: the bytes fed in, then lines of expectations checked against the
// local screen afterwards:
//   cursor R,C        the emulator's cursor
//   attr N            CurrentAttr (decimal or 0x..)
//   row R "text"      the row's characters, trailing blanks ignored
//   cell R,C CH A     one cell; CH is 'x' or a byte number, A the attribute
// Every case is also fed split in two at every byte offset, and one byte at a time: a line
// delivers arbitrary chunks and a sequence must continue where it stopped. Rows 24 and 25 (the
// status rows) are filled with a marker before each run and must come out untouched.
// At the end, streams shaped like the game's screens are rendered by pyte, an independent
// terminal emulator, and compared cell by cell with this one.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/cp437.h"
#include "doorkit/cp437.h"
#include "doorkit/emulator.h"
#include "doorkit/screen.h"
#include "tools/bench/play_screen_stream.h"

namespace {

using doorkit::Cell;
using doorkit::LocalScreen;
using doorkit::ScreenBuffer;
using namespace std::string_literals;

// The marker differs from a blank cell, which carries attribute 7, in both character and
// attribute. A stray write, clear or scroll that reaches the status rows therefore shows up when
// CheckStatusRows compares them.
constexpr uint8_t kStatusMarker = '#';
constexpr uint8_t kStatusAttr = 31;

// Holds a copy of the cells, so a result outlives the next run on the shared screen. The defaulted
// comparison covers cursor and attribute as well as the picture: two runs that look alike but
// leave the cursor elsewhere count as different.
struct Snapshot {
    decltype(ScreenBuffer::cells) cells;
    int row;
    int col;
    uint8_t attr;
    bool operator==(const Snapshot&) const = default;
};

// The input is a std::string because scripts may contain zero bytes. The last two fields have
// defaults, so a case names them only when it turns AVATAR off or uses another window height.
struct ScriptCase {
    const char* name;
    std::string input;
    std::string expect;
    bool avatar = true;
    int bottom = 23;  // last window row
};

// Screen and emulator as DoorOpen leaves them, with the status rows marked.
void StartScreen(const ScriptCase& c) {
    ScreenBuffer& screen = LocalScreen();
    screen = ScreenBuffer{};
    // With a bottom of 23 this marks rows 24 and 25. With a bottom of 25 the loop has nothing to
    // do, and CheckStatusRows likewise has nothing to check.
    for (int r = c.bottom + 1; r <= doorkit::kScreenRows; ++r)
        for (int col = 1; col <= doorkit::kScreenCols; ++col) screen.at(r, col) = Cell{kStatusMarker, kStatusAttr};
    // Screen and emulator are global, so every run has to start from the same state. The reset
    // also ends a sequence the previous run left half read and sets the attribute back to 7; the
    // EmulatorKitHooks tests check both.
    doorkit::EmulatorReset(1, 1, 80, c.bottom);
    // Set on each run, so a case with AVATAR off does not carry over into the next one.
    doorkit::EmulatorSetAvatar(c.avatar);
}

Snapshot Take() {
    return Snapshot{LocalScreen().cells, doorkit::EmulatorRow(), doorkit::EmulatorCol(), doorkit::CurrentAttr()};
}

// The reference run: its snapshot is checked against the script, and the split and bytewise runs
// are then compared with it.
Snapshot RunWhole(const ScriptCase& c) {
    StartScreen(c);
    doorkit::EmulatorWrite(c.input);
    return Take();
}

// The offset may be anything from 0 to the input size, both included; at the ends one of the two
// chunks is empty, which must make no difference. A larger offset would make substr throw.
Snapshot RunSplit(const ScriptCase& c, size_t at) {
    StartScreen(c);
    doorkit::EmulatorWrite(std::string_view(c.input).substr(0, at));
    doorkit::EmulatorWrite(std::string_view(c.input).substr(at));
    return Take();
}

Snapshot RunBytewise(const ScriptCase& c) {
    StartScreen(c);
    // Goes through EmulatorPutChar instead of EmulatorWrite, so both entry points are held to the
    // same result. The cast keeps bytes from 0x80 up in 128..255 where char is signed.
    for (char ch : c.input) doorkit::EmulatorPutChar(static_cast<uint8_t>(ch));
    return Take();
}

// Base 0 lets the prefix decide: "0x17" gives 23 and "30" gives 30, but a leading zero means
// octal, so "010" would give 8. Text without a number throws, which fails the test.
int ParseNumber(const std::string& text) { return std::stoi(text, nullptr, 0); }

// The quoted form is recognised by its exact length of three, so '7' in quotes is the digit
// character (55) while a bare 7 is byte 7.
uint8_t ParseChar(const std::string& text) {
    if (text.size() == 3 && text.front() == '\'' && text.back() == '\'') return static_cast<uint8_t>(text[1]);
    return static_cast<uint8_t>(ParseNumber(text));
}

// "25,1" splits at index 2 into 25 and 1. Without a comma, find returns npos and npos + 1 wraps to
// 0, so both numbers come from the whole text.
std::pair<int, int> ParsePosition(const std::string& text) {
    const auto comma = text.find(',');
    return {ParseNumber(text.substr(0, comma)), ParseNumber(text.substr(comma + 1))};
}

// Only the screen's row is trimmed, not the quoted text it is compared with. An expectation must
// therefore not end in a blank, and an empty row is written as "".
std::string TrimRight(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Reads the script line by line and looks only at the snapshot, not at the live screen, so it may
// be called after other runs have changed that screen.
void CheckExpectations(const ScriptCase& c, const Snapshot& got) {
    std::istringstream lines(c.expect);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string verb;
        if (!(words >> verb)) continue;
        // Adds the script line to every failure reported below, since the comparisons themselves
        // show only bare numbers.
        SCOPED_TRACE(line);
        if (verb == "cursor") {
            std::string pos;
            words >> pos;
            const auto [row, col] = ParsePosition(pos);
            EXPECT_EQ(got.row, row);
            EXPECT_EQ(got.col, col);
        } else if (verb == "attr") {
            std::string value;
            words >> value;
            EXPECT_EQ(got.attr, ParseNumber(value));
        } else if (verb == "row") {
            int row = 0;
            words >> row;
            // The text is cut from the raw line, between its first and last quote, because reading
            // by words would lose its blanks. With no quote or just one, both searches give the
            // same position and the assertion stops the check.
            const auto open = line.find('"');
            const auto close = line.rfind('"');
            ASSERT_NE(open, close) << "row expectation needs a quoted text";
            std::string text;
            for (const Cell& cell : got.cells[row - 1]) text += static_cast<char>(cell.ch);
            EXPECT_EQ(TrimRight(text), line.substr(open + 1, close - open - 1));
        } else if (verb == "cell") {
            std::string pos, ch, attr;
            // Skipping the blanks here matters: peek would otherwise see the separator and not the
            // quote that selects the quoted form.
            words >> pos >> std::ws;
            if (words.peek() == '\'') {
                // read writes into existing storage, so the string needs its three bytes
                // beforehand.
                ch.resize(3);
                words.read(ch.data(), 3);  // a quoted character, which may be a blank
            } else {
                words >> ch;
            }
            words >> attr;
            const auto [row, col] = ParsePosition(pos);
            const Cell& cell = got.cells[row - 1][col - 1];
            EXPECT_EQ(cell.ch, ParseChar(ch));
            EXPECT_EQ(cell.attr, ParseNumber(attr));
        } else {
            // A mistyped verb must fail; skipped silently, it would leave the case checking less
            // than it seems to.
            ADD_FAILURE() << "unknown expectation " << verb;
        }
    }
}

// ASSERT leaves this function at the first bad cell, so a scroll that drags the status rows along
// gives one message and not up to 160. It returns only from here; the caller goes on.
void CheckStatusRows(const ScriptCase& c, const Snapshot& got) {
    for (int r = c.bottom + 1; r <= doorkit::kScreenRows; ++r)
        for (int col = 1; col <= doorkit::kScreenCols; ++col)
            ASSERT_EQ(got.cells[r - 1][col - 1], (Cell{kStatusMarker, kStatusAttr}))
                << "status row " << r << " column " << col << " was touched";
}

// Repeats the alphabet, so a cell's letter tells its index in the text: the 80th letter has index
// 79, 79 % 26 = 1, hence 'B', and the 81st is 'C'.
std::string Letters(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += static_cast<char>('A' + i % 26);
    return text;
}

// One full row of 80 letters as it stands after a wrap on row 23 has scrolled it up by one.
const char* const kLettersOnRow22 =
    "row 22 \"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZAB\"";

// Inputs with a zero byte need the s suffix; a plain literal would end at that byte. Literals are
// split where a letter such as A would be read as another hex digit. Attributes are foreground in
// bits 0-2, bright in bit 3, background in bits 4-6 and blink in bit 7, so blue behind grey is
// 0x17. The digit cases expect another digit to be accepted only while the value is below 199: in
// 99999A the value reaches 999 after three digits, so the sequence breaks and "99A" is printed.
const ScriptCase kCases[] = {
    // Plain text and single control bytes.
    {"text moves the cursor", "Hello", "row 1 \"Hello\"\ncursor 1,6\ncell 1,1 'H' 7"},
    {"carriage return and line feed", "ab\r\ncd", "row 1 \"ab\"\nrow 2 \"cd\"\ncursor 2,3"},
    {"line feed keeps the column", "ab\ncd", "row 1 \"ab\"\nrow 2 \"  cd\""},
    {"backspace erases in the current attribute", "\x1b[44mabc\b\b",
     "row 1 \"a\"\ncursor 1,2\ncell 1,2 ' ' 0x17\ncell 1,3 ' ' 0x17"},
    {"backspace stops at the left edge", "\b\bX", "row 1 \"X\"\ncursor 1,2"},
    {"tab goes to the next stop of eight", "\tA\tB", "cell 1,9 'A' 7\ncell 1,17 'B' 7\ncursor 1,18"},
    {"tab stops at the right edge", "\x1b[1;79H\tZ", "cell 1,80 'Z' 7\ncursor 2,1"},
    {"bell and other control bytes show as glyphs", "\a\x01\x7f",
     "cell 1,1 7 7\ncell 1,2 1 7\ncell 1,3 127 7\ncursor 1,4"},
    {"the 80th character wraps to the next row", Letters(80),
     "row 1 \"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZAB\"\n"
     "cursor 2,1"},
    {"a wrap on the last window row scrolls only the window", "top\x1b[23;1H" + Letters(81),
     "row 1 \"\"\ncursor 23,2\ncell 23,1 'C' 7\n"s + kLettersOnRow22},
    {"a line feed on the last row scrolls the window", "first\x1b[23;1Hlast\r\n",
     "row 22 \"last\"\nrow 23 \"\"\nrow 1 \"\"\ncursor 23,1"},
    {"form feed clears in cyan and leaves cyan", "\x1b[1;37;44mjunk\x0c",
     "attr 3\ncursor 1,1\ncell 1,1 ' ' 3\ncell 23,80 ' ' 3\nrow 1 \"\""},
    {"a lone ESC before another byte is dropped", "\x1bxy", "row 1 \"xy\"\ncursor 1,3"},
    {"ESC ESC [ still starts a sequence", "\x1b\x1b[2;2HQ", "cell 2,2 'Q' 7"},

    // Cursor movement.
    {"cursor position 2;5", "\x1b[2;5H", "cursor 2,5"},
    {"cursor position 25;1 lands on the last window row", "\x1b[25;1H", "cursor 23,1"},
    {"cursor position with f and no parameters", "abc\x1b[f", "cursor 1,1"},
    {"cursor position 0;0 means 1;1", "\x1b[5;5H\x1b[0;0H", "cursor 1,1"},
    {"an empty first parameter keeps its default", "\x1b[;5H", "cursor 1,5"},
    {"column beyond 80 is limited", "\x1b[3;200H", "cursor 3,80"},
    {"up stops at the top", "\x1b[3;3H\x1b[9A", "cursor 1,3"},
    {"up, down, right and left by n", "\x1b[10;10H\x1b[2A\x1b[3B\x1b[4C\x1b[5D", "cursor 11,9"},
    {"a count of 0 moves by one", "\x1b[5;5H\x1b[0A\x1b[0C", "cursor 4,6"},
    {"down stops at the last window row", "\x1b[30B", "cursor 23,1"},
    {"right stops at the right edge", "\x1b[150C", "cursor 1,80"},
    {"left stops at the left edge", "\x1b[1;4H\x1b[9D", "cursor 1,1"},
    {"save and restore the cursor", "\x1b[4;7H\x1b[s\x1b[20;1H\x1b[u", "cursor 4,7"},
    {"restore without a save goes to the top left", "\x1b[9;9H\x1b[u", "cursor 1,1"},

    // Clearing.
    {"clear window in the current attribute, cursor home", "abc\x1b[41m\x1b[2J",
     "row 1 \"\"\ncell 1,1 ' ' 0x47\ncell 23,80 ' ' 0x47\ncursor 1,1"},
    {"J clears the whole window whatever its parameter", "\x1b[5;1Hx\x1b[5;5H\x1b[0J", "row 5 \"\"\ncursor 1,1"},
    {"reset then clear as the kit sends it", "\x1b[1;33;44mX\x1b[0m\x1b[2J", "attr 7\ncell 1,1 ' ' 7\ncursor 1,1"},
    {"K clears to the right edge, cursor stays", "abcdef\x1b[1;3H\x1b[44m\x1b[K",
     "row 1 \"ab\"\ncell 1,3 ' ' 0x17\ncell 1,80 ' ' 0x17\ncursor 1,3"},

    // Colours.
    {"m with 1, 33, 44 gives bright yellow on blue", "\x1b[1;33;44m", "attr 30"},
    {"m without parameters resets to 7", "\x1b[1;31;42m\x1b[m", "attr 7"},
    {"m with 7 on bright white on blue", "\x1b[1;37;44m\x1b[7m", "attr 0x79"},
    {"blink is bit 7 and backgrounds keep it", "\x1b[5m\x1b[41m", "attr 0xC7"},
    {"foregrounds keep the bright bit", "\x1b[1m\x1b[32m", "attr 10"},
    {"colours map from ANSI to PC order", "\x1b[34mB\x1b[31mR\x1b[36mC",
     "cell 1,1 'B' 1\ncell 1,2 'R' 4\ncell 1,3 'C' 3"},
    {"unknown m parameters are ignored", "\x1b[1;22;39;49m", "attr 15"},
    {"an empty m parameter counts as 0", "\x1b[1;31m\x1b[;32m", "attr 2"},
    {"the tenth parameter still counts", "\x1b[0;0;0;0;0;0;0;0;0;31m", "attr 4"},
    {"parameters past the tenth are dropped", "\x1b[0;0;0;0;0;0;0;0;0;0;31m", "attr 7"},
    {"n is ignored", "\x1b[6nX", "row 1 \"X\""},

    // Broken and unknown sequences.
    {"five nines and A: the fourth digit breaks the sequence", "\x1b[99999A", "row 1 \"99A\"\ncursor 1,4"},
    {"199 is still taken, the next digit is not", "\x1b[1991A", "row 1 \"1A\""},
    {"198 is still a value", "\x1b[1981C", "cursor 1,80"},
    {"an unknown final is printed", "\x1b[z", "row 1 \"z\"\ncursor 1,2"},
    {"an unknown final after parameters is printed", "\x1b[12;4zQ", "row 1 \"zQ\""},
    {"a control byte inside a sequence ends it", "\x1b[3\r\nX", "row 2 \"X\""},

    // ANSI music is swallowed.
    {"music up to ^N is swallowed", "\x1b[MFT120L8CDEFG\x0eok", "row 1 \"ok\"\ncursor 1,3"},
    {"M without F: the next byte is printed", "\x1b[MXY", "row 1 \"XY\""},
    {"ESC inside music starts a new sequence", "\x1b[MFabc\x1b[2;2HZ", "cell 2,2 'Z' 7\nrow 1 \"\""},
    {"music after parameters", "\x1b[2MFCDE\x0e!", "row 1 \"!\""},

    // AVATAR.
    {"^V^A sets the attribute",
     "\x16\x01\x1e"
     "A",
     "attr 0x1E\ncell 1,1 'A' 0x1E"},
    {"^V^A takes ESC as its data byte",
     "\x16\x01\x1b"
     "A",
     "attr 27\ncell 1,1 'A' 27"},
    {"^V^A with AVATAR off: ^V dropped, ^A printed",
     "\x16\x01"
     "A",
     "attr 7\ncell 1,1 1 7\ncell 1,2 'A' 7", false},
    {"^Y with AVATAR off is dropped",
     "\x19"
     "A\x03",
     "cell 1,1 'A' 7\ncell 1,2 3 7", false},
    {"^V^B sets blink", "\x16\x01\x1f\x16\x02", "attr 0x9F"},
    {"^V^C..^V^F move by one and stop at the edges", "\x16\x03\x16\x05\x16\x04\x16\x04\x16\x06\x16\x06\x16\x05",
     "cursor 3,2"},
    {"^V^G clears to the right edge", "abcdef\x16\x08\x01\x03\x16\x07", "row 1 \"ab\"\ncursor 1,3"},
    {"^V^H moves absolutely", "\x16\x08\x05\x0a*", "cell 5,10 '*' 7"},
    {"^V^H is limited to the window", "\x16\x08\x1e\x5a", "cursor 23,80"},
    {"^V^I inserts, pushing the row right", "ABC\r\x16\x09XY", "row 1 \"XYABC\"\ncursor 1,3"},
    {"insert mode loses the last cell of the row", "\x1b[1;79HPQ\x1b[1;1H\x16\x09Z", "cell 1,80 'P' 7\ncell 1,1 'Z' 7"},
    {"other commands end insert mode", "ABC\r\x16\x09X\x16\x06Y", "row 1 \"XAYC\""},
    {"^V^N deletes at the cursor", "ABCD\x16\x08\x01\x02\x16\x0e", "row 1 \"ACD\"\ncell 1,80 ' ' 7"},
    {"^V^J scrolls an area up", "\x1b[2;2HAB\x1b[3;2HCD\x1b[4;2HEF\x16\x0a\x01\x02\x02\x04\x03",
     "row 2 \" CD\"\nrow 3 \" EF\"\nrow 4 \"\""},
    {"^V^K scrolls an area down", "\x1b[2;2HAB\x1b[3;2HCD\x16\x0b\x01\x02\x02\x03\x03Z",
     "row 2 \"\"\nrow 3 \" ABZ\"\ncursor 3,5"},
    {"^V^J with 0 lines clears the area", "\x1b[2;1HABC\x16\x0a\x00\x01\x01\x17\x50"s, "row 2 \"\""},
    {"^V^J corners are limited to the window", "\x1b[23;1HZZ\x16\x0a\x01\x16\x01\x30\x60",
     "row 22 \"ZZ\"\nrow 23 \"\""},
    {"^V^L clears lines by columns from the cursor", "abcde\r\nfghij\x16\x08\x01\x02\x16\x0c\x4f\x02\x03",
     "row 1 \"a   e\"\nrow 2 \"f   j\"\ncell 1,2 ' ' 0x4F\nattr 7\ncursor 1,2"},
    {"^V^M fills lines by columns from the cursor", "\x16\x08\x17\x4f\x16\x0d\x1f*\x05\x05",
     "cell 23,79 '*' 0x1F\ncell 23,80 '*' 0x1F\ncell 23,78 ' ' 7\nrow 22 \"\""},
    {"an unknown ^V command prints its byte", "\x16QR", "row 1 \"QR\""},
    {"^Y repeats a character", "\x19=\x05", "row 1 \"=====\"\ncursor 1,6"},
    {"^Y wraps past the right edge", "\x1b[1;78H\x19-\x04", "row 2 \"-\"\ncell 1,78 '-' 7\ncell 1,80 '-' 7"},
    {"^Y with count 0 writes nothing",
     "\x19X\x00"
     "Y"s,
     "row 1 \"Y\""},
    {"^V^Y repeats a pattern",
     "\x16\x19\x02"
     "ab\x03",
     "row 1 \"ababab\""},
    {"^V^Y pattern may hold sequences", "\x16\x19\x06\x1b[31mx\x02", "row 1 \"xx\"\ncell 1,2 'x' 4"},
    {"^V^Y inside a pattern repeats in place", "\x16\x19\x05\x16\x19\x01x\x02\x03", "row 1 \"xxxxxx\""},
    {"^V^Y with an empty pattern", "\x16\x19\x00\x05Q"s, "row 1 \"Q\""},

    // A window without status rows.
    {"window of 25 rows scrolls row 25", "\x1b[25;1Hend\r\n", "row 24 \"end\"\ncursor 25,1", true, 25},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ScriptCase. Without it, the parameter would be printed as raw bytes.
void PrintTo(const ScriptCase& c, std::ostream* out) { *out << c.name; }

class EmulatorScript : public ::testing::TestWithParam<ScriptCase> {};

// The script is checked against the whole run only; the other runs must equal that snapshot, which
// is stricter because it covers cells the script does not mention. An input of n bytes is run n +
// 3 times, so "Hello" takes eight runs.
TEST_P(EmulatorScript, WholeSplitAndBytewiseAgree) {
    const ScriptCase& c = GetParam();
    const Snapshot whole = RunWhole(c);
    CheckExpectations(c, whole);
    CheckStatusRows(c, whole);
    // The upper bound is inclusive, so the split after the last byte, with an empty second chunk,
    // is tried too.
    for (size_t at = 0; at <= c.input.size(); ++at) {
        ASSERT_TRUE(RunSplit(c, at) == whole) << "split at byte " << at << " differs";
    }
    ASSERT_TRUE(RunBytewise(c) == whole) << "byte-at-a-time feeding differs";
}

// Test names may hold only letters, digits and underscores and must be unique. "cursor position
// 2;5" becomes "cursor_position_2_5" plus its index, which keeps names apart that become equal
// once punctuation is replaced.
std::string CaseName(const ::testing::TestParamInfo<ScriptCase>& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p) {
        const char ch = *p;
        // isalnum is undefined for negative values, which a plain char can have.
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    }
    return name + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Cases, EmulatorScript, ::testing::ValuesIn(kCases), CaseName);

// ---------------------------------------------------------------------------------------------

TEST(EmulatorWindow, BadWindowsFallBackToTheWholeScreen) {
    struct Bad {
        int left, top, right, bottom;
    };
    // Each entry breaks one rule: left below 1, top below 1, right beyond 80, bottom beyond 25,
    // left after right, top after bottom.
    for (const Bad& w : {Bad{0, 1, 80, 23}, Bad{1, 0, 80, 23}, Bad{1, 1, 81, 23}, Bad{1, 1, 80, 26}, Bad{50, 1, 40, 23},
                         Bad{1, 20, 80, 10}}) {
        doorkit::EmulatorReset(w.left, w.top, w.right, w.bottom);
        // The position is limited to the window, so asking for 99;99 reveals its bottom right
        // corner. A result of 25,80 means the whole screen is in use.
        doorkit::EmulatorWrite("\x1b[99;99H");
        EXPECT_EQ(doorkit::EmulatorRow(), 25);
        EXPECT_EQ(doorkit::EmulatorCol(), 80);
    }
}

TEST(EmulatorWindow, AnInnerWindowIsRelativeForAnsiAndAbsoluteForAvatar) {
    LocalScreen() = ScreenBuffer{};
    doorkit::EmulatorReset(11, 3, 70, 20);
    doorkit::EmulatorSetAvatar(true);
    EXPECT_EQ(doorkit::EmulatorRow(), 3);
    EXPECT_EQ(doorkit::EmulatorCol(), 11);
    // Position 2;2 counts from the window's corner at row 3, column 11, which gives screen row 3 +
    // 1 = 4 and column 11 + 1 = 12.
    doorkit::EmulatorWrite("\x1b[2;2HA");
    EXPECT_EQ(LocalScreen().at(4, 12).ch, 'A');
    // The AVATAR move carries 5 and 15 as plain bytes and means screen positions, so the window's
    // corner is not added. The literal is split because B would be taken as part of the hex
    // escape.
    doorkit::EmulatorWrite(
        "\x16\x08\x05\x0f"
        "B");
    EXPECT_EQ(LocalScreen().at(5, 15).ch, 'B');
    doorkit::EmulatorWrite("\r");
    EXPECT_EQ(doorkit::EmulatorCol(), 11);
    // Wrapping and scrolling stay inside columns 11..70 and rows 3..20.
    doorkit::EmulatorWrite("\x1b[18;1H" + Letters(60 * 3));
    EXPECT_EQ(doorkit::EmulatorRow(), 20);
    EXPECT_EQ(doorkit::EmulatorCol(), 11);
    EXPECT_EQ(LocalScreen().at(17, 11).ch, 'A');
    EXPECT_EQ(LocalScreen().at(19, 11).ch, 'Q');
    EXPECT_EQ(LocalScreen().at(20, 11).ch, ' ');
    EXPECT_EQ(LocalScreen().at(2, 11).ch, ' ');
    // Columns 10 and 71 are the neighbours just outside the window.
    EXPECT_EQ(LocalScreen().at(19, 10).ch, ' ');
    EXPECT_EQ(LocalScreen().at(19, 71).ch, ' ');
    doorkit::EmulatorWrite("\x1b[2J");
    EXPECT_EQ(doorkit::EmulatorRow(), 3);
    EXPECT_EQ(doorkit::EmulatorCol(), 11);
    // Other tests in this process share the emulator, so the usual 23-row window is put back.
    doorkit::EmulatorReset(1, 1, 80, 23);
}

TEST(EmulatorKitHooks, MoveToClearAndAttribute) {
    LocalScreen() = ScreenBuffer{};
    doorkit::EmulatorReset(1, 1, 80, 23);
    // The arguments are row, then column. 30 is limited to the last window row and 0 is raised to
    // column 1.
    doorkit::EmulatorMoveTo(30, 0);
    EXPECT_EQ(doorkit::EmulatorRow(), 23);
    EXPECT_EQ(doorkit::EmulatorCol(), 1);
    doorkit::SetCurrentAttr(0x1F);
    EXPECT_EQ(doorkit::CurrentAttr(), 0x1F);
    doorkit::EmulatorWrite("x");
    // Taken after the write, so the increase checked below can only come from the clear.
    const uint64_t before = LocalScreen().generation;
    doorkit::EmulatorClearWindow();
    EXPECT_GT(LocalScreen().generation, before);
    EXPECT_EQ(LocalScreen().at(23, 1), (Cell{' ', 0x1F}));
    // Row 24 lies outside the window and keeps the blank in attribute 7 from the fresh screen,
    // while the row above has taken the current attribute.
    EXPECT_EQ(LocalScreen().at(24, 1), (Cell{' ', 7}));
    EXPECT_EQ(doorkit::EmulatorRow(), 1);
    EXPECT_EQ(doorkit::EmulatorCol(), 1);
    doorkit::EmulatorReset(1, 1, 80, 23);
    EXPECT_EQ(doorkit::CurrentAttr(), 7);
}

TEST(EmulatorKitHooks, EveryCellChangeRaisesTheGeneration) {
    doorkit::EmulatorReset(1, 1, 80, 23);
    for (const char* bytes : {"a", "\x1b[K", "\x1b[2J", "\x0c", "\b"}) {
        // Moves the cursor off the left edge, so that the backspace has a character to rub out.
        // The generation is read only afterwards, so this write does not count as the change under
        // test.
        doorkit::EmulatorWrite("zz");
        const uint64_t before = LocalScreen().generation;
        doorkit::EmulatorWrite(bytes);
        EXPECT_GT(LocalScreen().generation, before) << bytes;
    }
}

TEST(EmulatorKitHooks, ResetEndsAHalfReadSequence) {
    doorkit::EmulatorReset(1, 1, 80, 23);
    doorkit::EmulatorWrite("\x1b[12");
    // Clears the screen so that the H found below can only come from the last write. Had the reset
    // kept the half-read sequence, H would have completed a move to row 12 and printed nothing.
    LocalScreen() = ScreenBuffer{};
    doorkit::EmulatorReset(1, 1, 80, 23);
    doorkit::EmulatorWrite("H");
    EXPECT_EQ(LocalScreen().at(1, 1).ch, 'H');
}

// Repeats nested as deep as a pattern allows, each with the largest count: the work must stay
// bounded (no multiplying out) and the screen outside the window untouched.
TEST(EmulatorRepeat, NestedRepeatsAreBounded) {
    ScriptCase c{"nested", "", "", true, 23};
    StartScreen(c);
    // Innermost: ^V^Y 1 'x' 255; each level wraps the previous one in ^V^Y len ... 255.
    std::string pattern = "\x16\x19\x01x\xff";
    while (pattern.size() + 4 <= 255) pattern = "\x16\x19"s + static_cast<char>(pattern.size()) + pattern + "\xff";
    doorkit::EmulatorWrite(pattern);
    // An absolute move makes the result independent of how many characters the repeats wrote. That
    // END appears at the top left also shows that the emulator has returned to reading ordinary
    // input.
    doorkit::EmulatorWrite("\x1b[1;1HEND");
    const Snapshot got = Take();
    CheckStatusRows(c, got);
    EXPECT_EQ(got.cells[0][0].ch, 'E');
    EXPECT_EQ(got.row, 1);
    EXPECT_EQ(got.col, 4);
}

// Random bytes, rich in sequence starters, in random chunks: the cursor stays inside the window
// and the status rows are never written.
TEST(EmulatorFuzz, CursorStaysInsideAndStatusRowsStay) {
    // The seed is fixed and mt19937 is fully specified by the standard, so a failing round can be
    // repeated.
    std::mt19937 rng(20240623);
    // Uniformly random bytes would seldom form a sequence. This list favours ESC, brackets,
    // digits, final letters and the AVATAR control bytes.
    const char alphabet[] = "\x1b[;0123456789HfABCDsuJKmnMF\x0e\x16\x19\x01\x08\x09\x0a\x0b\x0c\x0d\x0e\r\n aZ\xdb\xff";
    for (int round = 0; round < 40; ++round) {
        // Every fourth round uses all 25 rows and the others end at row 19 to 23: round 9 gives 23
        // - 4 = 19. AVATAR is off in every third round, so the two settings combine in different
        // ways.
        const int bottom = round % 4 == 0 ? 25 : 23 - round % 5;
        ScriptCase c{"fuzz", "", "", round % 3 != 0, bottom};
        // Called once per round and not per chunk, so that sequences continue across chunk
        // borders.
        StartScreen(c);
        for (int chunk = 0; chunk < 200; ++chunk) {
            // Lengths run from 0 to 63, so empty chunks occur as well.
            std::string bytes(rng() % 64, '\0');
            for (char& ch : bytes) {
                // One byte in four is drawn from all 256 values, the rest from the list. sizeof
                // includes the literal's closing zero, hence the minus one.
                ch = rng() % 4 == 0 ? static_cast<char>(rng() % 256) : alphabet[rng() % (sizeof alphabet - 1)];
            }
            doorkit::EmulatorWrite(bytes);
            const Snapshot got = Take();
            ASSERT_GE(got.row, 1);
            ASSERT_LE(got.row, bottom);
            ASSERT_GE(got.col, 1);
            ASSERT_LE(got.col, 80);
            CheckStatusRows(c, got);
        }
    }
    // The last round leaves its own window height and AVATAR setting behind; this restores the
    // usual ones for whatever runs next.
    doorkit::EmulatorReset(1, 1, 80, 23);
    doorkit::EmulatorSetAvatar(true);
}

// ---------------------------------------------------------------------------------------------
// Cross-check with pyte: what the caller's ANSI terminal shows is what the sysop sees.

struct PyteCell {
    char32_t ch = U' ';
    // A negative colour stands for the terminal's default; CompareWithPyte reads it as 7 for the
    // foreground and 0 for the background.
    int fg = -1, bg = -1, bold = 0;
};

struct PyteScreen {
    int row = 0, col = 0;
    std::vector<PyteCell> cells;  // row-major, 80 x 23
};

// Also passed to the renderer as its screen height, so both emulators scroll at the same row.
constexpr int kWindowRows = 23;
constexpr const char* kPython = "/usr/bin/python3";

// A missing interpreter and a missing module both give a nonzero status, and in either case the
// comparison is skipped rather than failed.
bool PythonHasPyte() {
    const std::string command = std::string(kPython) + " -c 'import pyte' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Hands the bytes over in a temporary file and reads the result from the script's output: one
// cursor line, then one line per cell. An empty optional means that the script could not be
// started, failed or gave incomplete output.
std::optional<PyteScreen> RenderWithPyte(const std::string& bytes) {
    static int serial = 0;
    // The process id separates test processes running at the same time, the serial number the
    // calls within one process.
    const auto path = std::filesystem::temp_directory_path() /
                      ("vexlo_pyte_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the script is started. Binary mode keeps carriage returns and line feeds as they are.
    std::ofstream(path, std::ios::binary) << bytes;
    const std::string command = std::string(kPython) + " " VEXLO_SOURCE_DIR "/tests/tools/pyte_render.py " +
                                path.string() + " 80 " + std::to_string(kWindowRows);
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    PyteScreen screen;
    screen.cells.resize(80 * kWindowRows);
    char line[128];
    if (std::fgets(line, sizeof line, pipe) == nullptr ||
        std::sscanf(line, "cursor %d %d", &screen.row, &screen.col) != 2) {
        ::pclose(pipe);
        return std::nullopt;
    }
    int cellsRead = 0;
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        int r = 0, c = 0, fg = 0, bg = 0, bold = 0;
        unsigned long ch = 0;
        if (std::sscanf(line, "%d %d %lu %d %d %d", &r, &c, &ch, &fg, &bg, &bold) != 6) continue;
        // Positions count from 1; the check keeps the index computed below inside the vector. Row
        // 2, column 3 goes to index 80 + 2 = 82.
        if (r < 1 || r > kWindowRows || c < 1 || c > 80) continue;
        screen.cells[static_cast<size_t>((r - 1) * 80 + (c - 1))] = PyteCell{static_cast<char32_t>(ch), fg, bg, bold};
        ++cellsRead;
    }
    // pclose waits for the script to end, so the file is no longer being read when it is removed.
    const int status = ::pclose(pipe);
    std::filesystem::remove(path);
    // Requires all 80 x 23 = 1840 cell lines. Lines skipped above are not counted, so damaged or
    // cut-off output is rejected and default cells are not compared as if pyte had drawn them.
    if (status != 0 || cellsRead != 80 * kWindowRows) return std::nullopt;
    return screen;
}

// PC colour -> ANSI colour number, the inverse of the emulator's map.
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Returns an empty string when both screens agree. The caller compares the result with "", so on
// failure the list of differences is what gets printed.
std::string CompareWithPyte(const PyteScreen& pyte) {
    std::ostringstream diff;
    int differences = 0;
    auto note = [&](int r, int c, const std::string& what) {
        // All differences are counted but only the first 12 are written out, which keeps the
        // message readable when a whole screen is shifted.
        if (++differences <= 12) diff << "  row " << r << " col " << c << ": " << what << "\n";
    };
    for (int r = 1; r <= kWindowRows; ++r) {
        for (int c = 1; c <= 80; ++c) {
            const Cell& ours = LocalScreen().at(r, c);
            const PyteCell& theirs = pyte.cells[static_cast<size_t>((r - 1) * 80 + (c - 1))];
            // The local screen stores code page 437 bytes and pyte stores Unicode, so 0xC9 has to
            // become U+2554 before the two can be compared.
            const char32_t glyph = common::Cp437ToUnicode(ours.ch);
            if (glyph != theirs.ch) {
                char text[64];
                std::snprintf(text, sizeof text, "character U+%04X here, U+%04X in pyte", static_cast<unsigned>(glyph),
                              static_cast<unsigned>(theirs.ch));
                note(r, c, text);
                continue;
            }
            if (glyph == U' ') continue;  // blanks: only the character must agree
            // Attribute 30 is 0x1E: the low bits 6 become ANSI 3 (yellow), the background 1
            // becomes 4 (blue), and bit 3 gives bright. The blink bit is masked out and not
            // compared.
            const int fg = kPcToAnsi[ours.attr & 7];
            const int bg = kPcToAnsi[(ours.attr >> 4) & 7];
            const int bright = (ours.attr & 8) != 0;
            if (fg != (theirs.fg < 0 ? 7 : theirs.fg) || bg != (theirs.bg < 0 ? 0 : theirs.bg) ||
                bright != theirs.bold) {
                note(r, c,
                     "attribute " + std::to_string(ours.attr) + " here, fg " + std::to_string(theirs.fg) + " bg " +
                         std::to_string(theirs.bg) + " bold " + std::to_string(theirs.bold) + " in pyte");
            }
        }
    }
    if (pyte.row != doorkit::EmulatorRow() || pyte.col != doorkit::EmulatorCol()) {
        // Written directly and not through note, so a wrong cursor is reported even when the cells
        // have used up the 12 lines.
        diff << "  cursor " << doorkit::EmulatorRow() << "," << doorkit::EmulatorCol() << " here, " << pyte.row << ","
             << pyte.col << " in pyte\n";
        ++differences;
    }
    if (differences == 0) return {};
    return std::to_string(differences) + " differences:\n" + diff.str();
}

struct PyteStream {
    std::string name;
    std::string bytes;
};

// In the hand-written streams no run of letters ends exactly at column 80. There this emulator has
// already moved to the next row, while pyte waits for another character, and the cursors would
// differ. The 95 letters from column 70, for example, fill 11 + 80 + 4 columns and end at column
// 4.
std::vector<PyteStream> PyteStreams() {
    std::vector<PyteStream> streams = {
        {"positions and colours",
         "\x1b[0m\x1b[2J\x1b[1;1H\x1b[1m\x1b[33m\x1b[44mTitle\x1b[0m\x1b[37m\x1b[5;10HGrid"
         "\x1b[1m\x1b[36m\xc9\xcd\xcd\xbb\x1b[6;10H\xba  \xba\x1b[7;10H\xc8\xcd\xcd\xbc\x1b[3;3H"},
        {"wraps within the window", "\x1b[2J\x1b[10;70H" + Letters(95) + "\r\n" + Letters(170) + "\x1b[1;1H"},
        {"scrolls at the last window row", "\x1b[2J\x1b[1;1Hfirst line\r\n\x1b[21;1H" + Letters(30) + "\r\n" +
                                               Letters(40) + "\r\n\x1b[31m" + Letters(85) + "\r\n" + Letters(81) +
                                               "\r\nlast\x1b[12;40H"},
        {"relative moves, erase to end of line, rub-out",
         "\x1b[2J\x1b[5;5Habcdefgh\x1b[3D\x1b[K\x1b[2A\x1b[4Cxy\x1b[1B\x1b[2Dz\b \bq\tT"},
    };
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        streams.push_back({"play screen " + std::to_string(seed), benchstream::PlayScreenStream(seed)});
    }
    // The screen is not restarted between the two, so the second is drawn over the picture,
    // attribute and cursor the first one left.
    streams.push_back(
        {"two play screens back to back", benchstream::PlayScreenStream(7) + benchstream::PlayScreenStream(8)});
    return streams;
}

TEST(EmulatorAgainstPyte, GameLikeStreamsLookTheSame) {
    if (!PythonHasPyte()) GTEST_SKIP() << kPython << " has no pyte module";
    for (const PyteStream& stream : PyteStreams()) {
        SCOPED_TRACE(stream.name);
        const auto pyte = RenderWithPyte(stream.bytes);
        ASSERT_TRUE(pyte.has_value()) << "pyte_render.py failed";
        // Each stream gets a new pyte screen, so the local one has to start afresh too; leftovers
        // from the previous stream would otherwise be reported as differences.
        StartScreen(ScriptCase{"pyte", "", "", true, kWindowRows});
        doorkit::EmulatorWrite(stream.bytes);
        EXPECT_EQ(CompareWithPyte(*pyte), "");
    }
}

}  // namespace
