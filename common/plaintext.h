// common/plaintext.h — the small rules of the door's texts, each kept once for every room: the
// width of a player's name, control bytes, the blanks that pad a field, and UTF-8.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace common {

// A player's name as the player file holds it, the call compares it and the screens show it.
inline constexpr size_t kNameWidth = 25;

// 0..31 and 127: bytes that move the cursor or change colours wherever a text is shown.
inline bool IsControlByte(unsigned char b) { return b < 32 || b == 127; }

// The text with its control bytes dropped.
std::string WithoutControlBytes(std::string_view text);

// A field's text without the blanks that fill it on the right ("Ann Ray   " gives "Ann Ray"), as
// the log and the sysop's notes show names; a drop file's fields lose theirs the same way.
std::string WithoutPadding(std::string_view field);

// `text` cut or blank-filled on the right to `width` characters, as the player file's text
// fields are.
std::string FitField(std::string_view text, size_t width);

// `c` written as UTF-8 at the end of `out`.
void AppendUtf8(std::string& out, char32_t c);

// UTF-8 read one byte at a time, as it arrives from a caller's line or lies in a typed text.
// Strict: an overlong form (E0 80 B3 for "3"), a surrogate or a code point beyond U+10FFFF is
// no character, so a byte string that dodges a filter can never pass for a plain character. What
// becomes of a broken sequence (a "?" or a refusal) is the reader's to decide.
class Utf8Decoder {
public:
    enum class Step {
        More,       // the byte began or went on with a character
        Character,  // the byte ended a character: Character() holds it
        Broken,     // the byte ended a sequence that is no character, or is none of its own
        CutShort,   // the sequence so far was cut short; the byte was not taken: give it again
    };
    Step Take(unsigned char byte);
    char32_t Character() const { return code_; }
    // A character begun and not yet ended: at the end of a text, a sequence cut short.
    bool Pending() const { return pending_ != 0; }
    void Reset() { pending_ = 0; }

private:
    Step Begin(char32_t bits, int more, char32_t least);
    char32_t code_ = 0;
    char32_t least_ = 0;  // the smallest code point that needs this many bytes
    int pending_ = 0;
};

}  // namespace common
