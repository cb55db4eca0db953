// doorkit/avatar.h — the AVATAR commands as bytes on the line: which command a ^V sequence
// names and how many data bytes follow it. The local screen emulator acts on them, the UTF-8
// converter of the outgoing stream steps over them; both count the bytes here, so a command's
// data is never taken for text by one and for a command by the other.
#pragma once
#include <cstdint>

namespace doorkit::avatar {

inline constexpr std::uint8_t kPrefix = 22;  // ^V starts a command
inline constexpr std::uint8_t kRepeat = 25;  // ^Y char count, on its own; ^V^Y repeats a pattern

// The ^V commands by their second byte (^V^A .. ^V^N, ^V^Y), and ^Y outside ^V.
enum Command : int {
    kSetAttr = 1,         // ^V^A attr
    kBlinkOn = 2,         // ^V^B
    kCursorUp = 3,        // ^V^C
    kCursorDown = 4,      // ^V^D
    kCursorLeft = 5,      // ^V^E
    kCursorRight = 6,     // ^V^F
    kClearToEol = 7,      // ^V^G
    kGoTo = 8,            // ^V^H row col
    kInsertOn = 9,        // ^V^I
    kScrollUp = 10,       // ^V^J lines top left bottom right
    kScrollDown = 11,     // ^V^K lines top left bottom right
    kClearArea = 12,      // ^V^L attr lines cols
    kFillArea = 13,       // ^V^M attr char lines cols
    kDeleteChar = 14,     // ^V^N
    kRepeatPattern = 25,  // ^V^Y length pattern count
    kPlainRepeat = 256,   // ^Y char count, outside ^V
};

// The data bytes a command takes; ^V^Y starts with its length, which tells the rest (the
// pattern and the count: RepeatPatternRest).
constexpr int DataLength(int command) {
    switch (command) {
        case kSetAttr: return 1;
        case kGoTo: return 2;
        case kScrollUp:
        case kScrollDown: return 5;
        case kClearArea: return 3;
        case kFillArea: return 4;
        case kRepeatPattern: return 1;
        case kPlainRepeat: return 2;
        default: return 0;
    }
}

// What follows the length byte of ^V^Y: `length` pattern bytes and the count.
constexpr int RepeatPatternRest(std::uint8_t length) { return length + 1; }

}  // namespace doorkit::avatar
