// doorkit/emulator.cpp — the local terminal emulator. Every byte that goes to the caller comes
// through here too, so the sysop's screen shows what the caller sees.
//
// Two layers:
//   - the parser: one state machine, written as a table of {first byte, last byte, action, next
//     state} rows per state, that recognises ANSI (ESC [ ... final, the ANSI music sequence) and
//     AVATAR (^V commands with their data bytes, ^Y repeat) and calls screen operations;
//   - the screen layer: window, cursor, attribute and insert mode; the only code that changes
//     cells of LocalScreen() and the one place where the cursor is clamped to the window.
// Rows and columns count from 1; the window never includes the status rows below it.
//
// AVATAR area commands, as this emulator does them (the game itself never sends them):
//   ^V^L attr lines cols        blanks in `attr`, `lines` rows by `cols` columns from the cursor,
//                               cut off at the window's edges; CurrentAttr and cursor stay.
//   ^V^M attr char lines cols   the same, filled with `char`.
//   ^V^J/^V^K lines t l b r     scroll the area up/down, corners limited to the window; the lines
//                               that come in are blank in CurrentAttr; 0 lines clears it.
// A ^V^Y repeat runs its pattern through the parser again; a ^V^Y inside a pattern repeats in
// turn, up to kMaxRepeatDepth levels, and one repeat never feeds more than kMaxRepeatBytes bytes.
#include "doorkit/emulator.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "doorkit/avatar.h"
#include "doorkit/screen.h"

namespace doorkit {
namespace {

constexpr uint8_t kBackspace = 8;
constexpr uint8_t kTab = 9;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kFormFeed = 12;
constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kMusicEnd = 14;  // ^N ends an ANSI music string
constexpr uint8_t kAvatarPrefix = avatar::kPrefix;
constexpr uint8_t kRepeatChar = avatar::kRepeat;
constexpr uint8_t kEscape = 27;

constexpr uint8_t kDefaultAttr = 7;   // light grey on black
constexpr uint8_t kFormFeedAttr = 3;  // AVATAR: a clear screen leaves cyan on black
constexpr uint8_t kBrightBit = 0x08;
constexpr uint8_t kBlinkBit = 0x80;

constexpr int kMaxParams = 10;
constexpr int kParamValueLimit = 198;        // a digit arriving after a larger value breaks off
constexpr int kEmptyParam = -1;              // a slot skipped with ";"
constexpr int kMaxAvatarData = 1 + 255 + 1;  // ^V^Y: length, pattern, count
constexpr int kMaxRepeatDepth = 4;
constexpr int kMaxRepeatBytes = 64 * 1024;
using namespace avatar;  // the ^V commands by name

// ANSI colour number -> PC colour number (ANSI counts red before blue).
constexpr std::array<uint8_t, 8> kAnsiToPc = {0, 4, 2, 6, 1, 5, 3, 7};

struct Window {
    int left = 1, top = 1, right = kScreenCols, bottom = kScreenRows;
};

// ---------------------------------------------------------------------------------------------
// Screen layer

class ScreenLayer {
public:
    void Reset(Window window) {
        window_ = window;
        attr = kDefaultAttr;
        insertMode = false;
        row_ = savedRow_ = window.top;
        col_ = savedCol_ = window.left;
    }

    int Row() const { return row_; }
    int Col() const { return col_; }
    const Window& window() const { return window_; }

    // The one place the cursor is limited to the window.
    void MoveTo(int row, int col) {
        row_ = std::clamp(row, window_.top, window_.bottom);
        col_ = std::clamp(col, window_.left, window_.right);
    }
    void MoveBy(int rows, int cols) { MoveTo(row_ + rows, col_ + cols); }
    void SaveCursor() {
        savedRow_ = row_;
        savedCol_ = col_;
    }
    void RestoreCursor() { MoveTo(savedRow_, savedCol_); }

    // A character in the cursor's cell; past the right edge the cursor wraps at once to the next
    // row, scrolling the window on the last one.
    void Print(uint8_t ch) {
        ScreenBuffer& screen = *screen_;
        auto& line = screen.cells[row_ - 1];
        if (insertMode) {
            for (int c = window_.right - 1; c > col_ - 1; --c) line[c] = line[c - 1];
        }
        line[col_ - 1] = Cell{ch, attr};
        ++screen.generation;
        if (++col_ > window_.right) {
            col_ = window_.left;
            LineFeed();
        }
    }

    void CarriageReturn() { col_ = window_.left; }

    void LineFeed() {
        if (row_ < window_.bottom) {
            ++row_;
        } else {
            ScrollUp(window_, 1);
        }
    }

    // Destructive, as the PC's own console was.
    void Backspace() {
        if (col_ <= window_.left) return;
        --col_;
        SetCell(row_, col_, Cell{' ', attr});
    }

    // Tab stops every eight columns: 9, 17, 25, ...
    void Tab() { MoveTo(row_, (col_ - 1) / 8 * 8 + 9); }

    void ClearWindow() {
        FillRect(window_, Cell{' ', attr});
        row_ = window_.top;
        col_ = window_.left;
    }

    void ClearToEndOfLine() { FillRect(Window{col_, row_, window_.right, row_}, Cell{' ', attr}); }

    // AVATAR ^V^N: the rest of the row moves one cell left.
    void DeleteChar() {
        ScreenBuffer& screen = *screen_;
        auto& line = screen.cells[row_ - 1];
        for (int c = col_ - 1; c < window_.right - 1; ++c) line[c] = line[c + 1];
        line[window_.right - 1] = Cell{' ', attr};
        ++screen.generation;
    }

    // `lines` rows from the cursor by `cols` columns, cut off at the window.
    void FillFromCursor(int lines, int cols, Cell fill) {
        if (lines <= 0 || cols <= 0) return;
        FillRect(
            Window{col_, row_, std::min(col_ + cols - 1, window_.right), std::min(row_ + lines - 1, window_.bottom)},
            fill);
    }

    // The area's corners are limited to the window; an area that is empty then does nothing.
    void ScrollArea(Window area, int lines, bool up) {
        area.left = std::clamp(area.left, window_.left, window_.right);
        area.right = std::clamp(area.right, window_.left, window_.right);
        area.top = std::clamp(area.top, window_.top, window_.bottom);
        area.bottom = std::clamp(area.bottom, window_.top, window_.bottom);
        if (area.left > area.right || area.top > area.bottom) return;
        if (up) {
            ScrollUp(area, lines);
        } else {
            ScrollDown(area, lines);
        }
    }

    uint8_t attr = kDefaultAttr;
    bool insertMode = false;

private:
    void SetCell(int row, int col, Cell cell) {
        ScreenBuffer& screen = *screen_;
        screen.at(row, col) = cell;
        ++screen.generation;
    }

    void FillRect(const Window& area, Cell fill) {
        ScreenBuffer& screen = *screen_;
        for (int r = area.top; r <= area.bottom; ++r) {
            auto& line = screen.cells[r - 1];
            std::fill(line.begin() + (area.left - 1), line.begin() + area.right, fill);
        }
        ++screen.generation;
    }

    void CopyRowPart(int fromRow, int toRow, const Window& area) {
        auto& cells = screen_->cells;
        std::copy(cells[fromRow - 1].begin() + (area.left - 1), cells[fromRow - 1].begin() + area.right,
                  cells[toRow - 1].begin() + (area.left - 1));
    }

    // The blank lines that come in take CurrentAttr, as the video BIOS does.
    void ScrollUp(const Window& area, int lines) {
        const int height = area.bottom - area.top + 1;
        if (lines <= 0 || lines >= height) {
            FillRect(area, Cell{' ', attr});
            return;
        }
        for (int r = area.top; r + lines <= area.bottom; ++r) CopyRowPart(r + lines, r, area);
        FillRect(Window{area.left, area.bottom - lines + 1, area.right, area.bottom}, Cell{' ', attr});
    }

    void ScrollDown(const Window& area, int lines) {
        const int height = area.bottom - area.top + 1;
        if (lines <= 0 || lines >= height) {
            FillRect(area, Cell{' ', attr});
            return;
        }
        for (int r = area.bottom; r - lines >= area.top; --r) CopyRowPart(r - lines, r, area);
        FillRect(Window{area.left, area.top, area.right, area.top + lines - 1}, Cell{' ', attr});
    }

    // The one local screen; its address never changes, so it is looked up once.
    ScreenBuffer* screen_ = &LocalScreen();
    Window window_;
    int row_ = 1, col_ = 1;
    int savedRow_ = 1, savedCol_ = 1;
};

// ---------------------------------------------------------------------------------------------
// Parser tables

enum class State : uint8_t {
    Ground,         // text and single control bytes
    Escape,         // after ESC
    Csi,            // after ESC [: parameters and the final byte
    MusicStart,     // after ESC [ ... M: an "F" makes it music
    Music,          // inside ESC [ M F ... ^N: swallowed
    AvatarCommand,  // after ^V: the command byte
    AvatarData,     // data bytes of a ^V command or of ^Y
    kCount
};

enum class Action : uint8_t {
    Print,  // the byte as a character
    Ignore,
    Reprocess,  // leave the sequence and take the byte as in Ground
    CarriageReturn,
    LineFeed,
    Backspace,
    Tab,
    FormFeed,
    EscapeStart,
    CsiStart,
    CsiDigit,
    CsiSeparator,
    CsiFinal,
    AvatarStart,    // ^V
    RepeatStart,    // ^Y outside ^V
    AvatarCommand,  // the byte after ^V
    AvatarData,
};

struct Transition {
    uint8_t first;
    uint8_t last;
    Action action;
    State next;
};

struct Step {
    Action action = Action::Print;
    State next = State::Ground;
};

// The first row of each state covers every byte; the rows after it take precedence.
constexpr Transition kGroundRows[] = {
    {0x00, 0xFF, Action::Print, State::Ground},
    {kBackspace, kBackspace, Action::Backspace, State::Ground},
    {kTab, kTab, Action::Tab, State::Ground},
    {kLineFeed, kLineFeed, Action::LineFeed, State::Ground},
    {kFormFeed, kFormFeed, Action::FormFeed, State::Ground},
    {kCarriageReturn, kCarriageReturn, Action::CarriageReturn, State::Ground},
    {kAvatarPrefix, kAvatarPrefix, Action::AvatarStart, State::AvatarCommand},
    {kRepeatChar, kRepeatChar, Action::RepeatStart, State::AvatarData},
    {kEscape, kEscape, Action::EscapeStart, State::Escape},
};

constexpr Transition kEscapeRows[] = {
    {0x00, 0xFF, Action::Reprocess, State::Ground},  // the ESC itself is dropped
    {'[', '[', Action::CsiStart, State::Csi},
};

constexpr Transition kCsiRows[] = {
    {0x00, 0xFF, Action::Reprocess, State::Ground},  // no meaning here: printed
    {'0', '9', Action::CsiDigit, State::Csi},       {';', ';', Action::CsiSeparator, State::Csi},
    {'M', 'M', Action::Ignore, State::MusicStart},  {'A', 'D', Action::CsiFinal, State::Ground},
    {'H', 'H', Action::CsiFinal, State::Ground},    {'J', 'K', Action::CsiFinal, State::Ground},
    {'f', 'f', Action::CsiFinal, State::Ground},    {'m', 'n', Action::CsiFinal, State::Ground},
    {'s', 's', Action::CsiFinal, State::Ground},    {'u', 'u', Action::CsiFinal, State::Ground},
};

constexpr Transition kMusicStartRows[] = {
    {0x00, 0xFF, Action::Reprocess, State::Ground},
    {'F', 'F', Action::Ignore, State::Music},
};

constexpr Transition kMusicRows[] = {
    {0x00, 0xFF, Action::Ignore, State::Music},
    {kMusicEnd, kMusicEnd, Action::Ignore, State::Ground},
    {kEscape, kEscape, Action::EscapeStart, State::Escape},
};

constexpr Transition kAvatarCommandRows[] = {
    {0x00, 0xFF, Action::Reprocess, State::Ground},  // not a command: the ^V is dropped
    {1, 14, Action::AvatarCommand, State::AvatarData},
    {kRepeatChar, kRepeatChar, Action::AvatarCommand, State::AvatarData},
};

constexpr Transition kAvatarDataRows[] = {
    {0x00, 0xFF, Action::AvatarData, State::AvatarData},
};

using StepTable = std::array<std::array<Step, 256>, static_cast<size_t>(State::kCount)>;

template <size_t N>
constexpr void AddRows(StepTable& table, State state, const Transition (&rows)[N]) {
    for (const Transition& row : rows) {
        for (int b = row.first; b <= row.last; ++b) {
            table[static_cast<size_t>(state)][static_cast<size_t>(b)] = Step{row.action, row.next};
        }
    }
}

// Row lists expanded into one lookup per state and byte.
constexpr StepTable BuildStepTable() {
    StepTable table{};
    AddRows(table, State::Ground, kGroundRows);
    AddRows(table, State::Escape, kEscapeRows);
    AddRows(table, State::Csi, kCsiRows);
    AddRows(table, State::MusicStart, kMusicStartRows);
    AddRows(table, State::Music, kMusicRows);
    AddRows(table, State::AvatarCommand, kAvatarCommandRows);
    AddRows(table, State::AvatarData, kAvatarDataRows);
    return table;
}

constexpr StepTable kSteps = BuildStepTable();

// ---------------------------------------------------------------------------------------------
// Parser

class Emulator {
public:
    void Reset(Window window) {
        screen_.Reset(window);
        state_ = State::Ground;
        ClearParams();
        command_ = 0;
        dataLength_ = dataNeeded_ = 0;
        repeatDepth_ = 0;
    }

    void Feed(uint8_t byte) {
        const Step& step = kSteps[static_cast<size_t>(state_)][byte];
        state_ = step.next;
        Run(step.action, byte);
    }

    ScreenLayer& screen() { return screen_; }
    bool avatar = true;

private:
    void Run(Action action, uint8_t byte) {
        switch (action) {
            case Action::Print: screen_.Print(byte); break;
            case Action::Ignore: break;
            case Action::Reprocess:
                state_ = State::Ground;
                Feed(byte);  // Ground never reprocesses, so this goes one level deep
                break;
            case Action::CarriageReturn: screen_.CarriageReturn(); break;
            case Action::LineFeed: screen_.LineFeed(); break;
            case Action::Backspace: screen_.Backspace(); break;
            case Action::Tab: screen_.Tab(); break;
            case Action::FormFeed:
                screen_.attr = kFormFeedAttr;
                screen_.ClearWindow();
                break;
            case Action::EscapeStart: break;
            case Action::CsiStart: ClearParams(); break;
            case Action::CsiDigit: CsiDigit(byte); break;
            case Action::CsiSeparator: StoreParam(); break;
            case Action::CsiFinal:
                if (digitSeen_) StoreParam();
                RunCsi(byte);
                break;
            case Action::AvatarStart:
                if (!avatar) state_ = State::Ground;  // dropped when the flag is off
                break;
            case Action::RepeatStart:
                if (!avatar) {
                    state_ = State::Ground;
                } else {
                    BeginAvatar(kPlainRepeat);
                }
                break;
            case Action::AvatarCommand: BeginAvatar(byte); break;
            case Action::AvatarData: AvatarData(byte); break;
        }
    }

    // -- ANSI -----------------------------------------------------------------------------

    void ClearParams() {
        paramCount_ = 0;
        value_ = 0;
        digitSeen_ = false;
    }

    void CsiDigit(uint8_t byte) {
        if (value_ > kParamValueLimit) {
            // Too long to be a real parameter: the sequence is given up and the digit shown.
            state_ = State::Ground;
            screen_.Print(byte);
            return;
        }
        value_ = value_ * 10 + (byte - '0');
        digitSeen_ = true;
    }

    // A ";" without digits leaves its slot empty; the next value goes to the slot after it.
    void StoreParam() {
        if (paramCount_ < kMaxParams) params_[paramCount_++] = digitSeen_ ? value_ : kEmptyParam;
        value_ = 0;
        digitSeen_ = false;
    }

    // A count or position parameter: missing, empty or 0 all mean 1.
    int CountParam(int index) const {
        if (index >= paramCount_ || params_[index] <= 0) return 1;
        return params_[index];
    }

    void RunCsi(uint8_t final) {
        const Window& w = screen_.window();
        switch (final) {
            case 'H':  // CUP: row;col inside the window
            case 'f':  // HVP
                screen_.MoveTo(CountParam(0) + w.top - 1, CountParam(1) + w.left - 1);
                break;
            case 'A': screen_.MoveBy(-CountParam(0), 0); break;  // CUU
            case 'B': screen_.MoveBy(CountParam(0), 0); break;   // CUD
            case 'C': screen_.MoveBy(0, CountParam(0)); break;   // CUF
            case 'D': screen_.MoveBy(0, -CountParam(0)); break;  // CUB
            case 's': screen_.SaveCursor(); break;
            case 'u': screen_.RestoreCursor(); break;
            case 'J': screen_.ClearWindow(); break;       // ED: the whole window, whatever the mode
            case 'K': screen_.ClearToEndOfLine(); break;  // EL
            case 'm': SelectGraphicRendition(); break;    // SGR
            case 'n': break;                              // DSR: the caller's terminal answers, not this screen
            default: break;
        }
    }

    void SelectGraphicRendition() {
        if (paramCount_ == 0) {
            ApplySgr(0);
            return;
        }
        for (int i = 0; i < paramCount_; ++i) ApplySgr(params_[i] == kEmptyParam ? 0 : params_[i]);
    }

    void ApplySgr(int code) {
        uint8_t& attr = screen_.attr;
        if (code == 0) {
            attr = kDefaultAttr;
        } else if (code == 1) {
            attr |= kBrightBit;
        } else if (code == 5) {
            attr |= kBlinkBit;
        } else if (code == 7) {
            // Reverse: the colours swap; bright stays with the foreground, blink with the cell.
            const int fg = attr & 0x07;
            const int bg = (attr >> 4) & 0x07;
            attr = static_cast<uint8_t>((attr & (kBrightBit | kBlinkBit)) | (fg << 4) | bg);
        } else if (code >= 30 && code <= 37) {
            attr = static_cast<uint8_t>((attr & ~0x07) | kAnsiToPc[code - 30]);
        } else if (code >= 40 && code <= 47) {
            attr = static_cast<uint8_t>((attr & ~0x70) | (kAnsiToPc[code - 40] << 4));
        }
    }

    // -- AVATAR ---------------------------------------------------------------------------

    void BeginAvatar(int command) {
        command_ = command;
        dataLength_ = 0;
        dataNeeded_ = DataLength(command);
        if (dataNeeded_ == 0) {
            state_ = State::Ground;
            RunAvatar();
        }
    }

    void AvatarData(uint8_t byte) {
        data_[dataLength_++] = byte;
        if (command_ == kRepeatPattern && dataLength_ == 1) dataNeeded_ = 1 + RepeatPatternRest(byte);
        if (dataLength_ < dataNeeded_) return;
        state_ = State::Ground;
        RunAvatar();
    }

    void RunAvatar() {
        if (command_ != kInsertOn && command_ != kRepeatPattern && command_ != kPlainRepeat) {
            screen_.insertMode = false;
        }
        const uint8_t* d = data_.data();
        switch (command_) {
            case kSetAttr: screen_.attr = d[0]; break;
            case kBlinkOn: screen_.attr |= kBlinkBit; break;
            case kCursorUp: screen_.MoveBy(-1, 0); break;
            case kCursorDown: screen_.MoveBy(1, 0); break;
            case kCursorLeft: screen_.MoveBy(0, -1); break;
            case kCursorRight: screen_.MoveBy(0, 1); break;
            case kClearToEol: screen_.ClearToEndOfLine(); break;
            case kGoTo: screen_.MoveTo(d[0], d[1]); break;  // absolute row, column
            case kInsertOn: screen_.insertMode = true; break;
            case kScrollUp:
            case kScrollDown: {
                const int lines = d[0] == 0 ? screen_.window().bottom : d[0];
                screen_.ScrollArea(Window{d[2], d[1], d[4], d[3]}, lines, command_ == kScrollUp);
                break;
            }
            case kClearArea: screen_.FillFromCursor(d[1], d[2], Cell{' ', d[0]}); break;
            case kFillArea: screen_.FillFromCursor(d[2], d[3], Cell{d[1], d[0]}); break;
            case kDeleteChar: screen_.DeleteChar(); break;
            case kRepeatPattern: RepeatPattern(d + 1, d[0], d[1 + d[0]]); break;
            case kPlainRepeat:
                for (int i = 0; i < d[1]; ++i) screen_.Print(d[0]);
                break;
            default: break;
        }
    }

    // The pattern goes through the parser `count` times, so it may hold any sequence, another
    // ^V^Y among them. Depth and volume are bounded so that nested repeats cannot multiply.
    void RepeatPattern(const uint8_t* pattern, int length, int count) {
        if (repeatDepth_ >= kMaxRepeatDepth) return;
        if (repeatDepth_ == 0) repeatBudget_ = kMaxRepeatBytes;
        std::array<uint8_t, 255> copy{};  // data_ is reused by sequences inside the pattern
        std::memcpy(copy.data(), pattern, static_cast<size_t>(length));
        ++repeatDepth_;
        for (int i = 0; i < count; ++i) {
            for (int k = 0; k < length; ++k) {
                if (repeatBudget_ <= 0) break;
                --repeatBudget_;
                Feed(copy[static_cast<size_t>(k)]);
            }
        }
        --repeatDepth_;
        // A repeat cut short may stop inside a sequence; what follows it starts afresh.
        if (repeatDepth_ == 0 && repeatBudget_ <= 0) state_ = State::Ground;
    }

    ScreenLayer screen_;
    State state_ = State::Ground;

    std::array<int, kMaxParams> params_{};
    int paramCount_ = 0;
    int value_ = 0;
    bool digitSeen_ = false;

    int command_ = 0;
    std::array<uint8_t, kMaxAvatarData> data_{};
    int dataLength_ = 0;
    int dataNeeded_ = 0;
    int repeatDepth_ = 0;
    int repeatBudget_ = 0;
};

Emulator& TheEmulator() {
    static Emulator emulator;
    return emulator;
}

Window ValidWindow(int left, int top, int right, int bottom) {
    const bool inside = left >= 1 && top >= 1 && right <= kScreenCols && bottom <= kScreenRows;
    if (!inside || left > right || top > bottom) return Window{};
    return Window{left, top, right, bottom};
}

}  // namespace

void EmulatorReset(int left, int top, int right, int bottom) {
    TheEmulator().Reset(ValidWindow(left, top, right, bottom));
}

void EmulatorSetAvatar(bool on) { TheEmulator().avatar = on; }

void EmulatorPutChar(uint8_t byte) { TheEmulator().Feed(byte); }

void EmulatorWrite(std::string_view bytes) {
    Emulator& emulator = TheEmulator();
    for (char ch : bytes) emulator.Feed(static_cast<uint8_t>(ch));
}

int EmulatorRow() { return TheEmulator().screen().Row(); }
int EmulatorCol() { return TheEmulator().screen().Col(); }
void EmulatorMoveTo(int row, int col) { TheEmulator().screen().MoveTo(row, col); }
void EmulatorClearWindow() { TheEmulator().screen().ClearWindow(); }
uint8_t CurrentAttr() { return TheEmulator().screen().attr; }
void SetCurrentAttr(uint8_t attr) { TheEmulator().screen().attr = attr; }

}  // namespace doorkit
