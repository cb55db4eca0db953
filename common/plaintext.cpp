// common/plaintext.cpp — the small rules of the door's texts.
#include "common/plaintext.h"

#include <algorithm>

namespace common {

std::string WithoutControlBytes(std::string_view text) {
    std::string clean;
    for (char c : text) {
        if (!IsControlByte(static_cast<unsigned char>(c))) clean.push_back(c);
    }
    return clean;
}

// Only spaces at the end go: leading blanks and tabs stay, and a field of nothing but blanks gives
// an empty string.
std::string WithoutPadding(std::string_view field) {
    const size_t end = field.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string() : std::string(field.substr(0, end + 1));
}

// Width counts bytes, so "Ann" at width 5 becomes "Ann" and two blanks.
std::string FitField(std::string_view text, size_t width) {
    std::string field(text.substr(0, std::min(text.size(), width)));
    field.resize(width, ' ');
    return field;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // U+00E9 takes this branch: E9 >> 6 is 3, giving C3, and its low six bits, 29, give A9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// From here until Take returns Character, code_ holds only part of a character.
Utf8Decoder::Step Utf8Decoder::Begin(char32_t bits, int more, char32_t least) {
    code_ = bits;
    pending_ = more;
    least_ = least;
    return Step::More;
}

Utf8Decoder::Step Utf8Decoder::Take(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0xBF) {
        if (pending_ == 0) return Step::Broken;
        code_ = (code_ << 6) | (byte & 0x3Fu);
        if (--pending_ != 0) return Step::More;
        // Checked only once the last byte is in: E0 80 B3 adds up to 33 hex, below least_ 800, so
        // it is Broken.
        if (code_ < least_ || (code_ >= 0xD800 && code_ <= 0xDFFF) || code_ > 0x10FFFF) return Step::Broken;
        return Step::Character;
    }
    if (pending_ != 0) {
        // Cleared first, so the same byte given again is read as a fresh start instead of being
        // cut short forever.
        pending_ = 0;
        return Step::CutShort;
    }
    if (byte < 0x80) {
        code_ = byte;
        return Step::Character;
    }
    // C0 and C1 could begin only overlong forms, so they fall through to Broken.
    if (byte >= 0xC2 && byte <= 0xDF) return Begin(byte & 0x1Fu, 1, 0x80);
    if (byte >= 0xE0 && byte <= 0xEF) return Begin(byte & 0x0Fu, 2, 0x800);
    if (byte >= 0xF0 && byte <= 0xF4) return Begin(byte & 0x07u, 3, 0x10000);
    return Step::Broken;
}

}  // namespace common
