// doorkit/cp437.h — code page 437 as Unicode, for the console and for callers whose terminal
// speaks UTF-8.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace doorkit {

// The glyph of a CP437 byte as the PC shows it (0..31 and 127 as their pictures: 1 is a smiley).
char32_t Cp437ToUnicode(uint8_t byte);
// For a UTF-8 caller: the text as UTF-8. Control bytes that a terminal acts on (BEL, BS, TAB,
// LF, FF, CR, ESC) and the bytes of ANSI and AVATAR sequences pass through unchanged.
std::string Cp437ToUtf8(std::string_view text);

}  // namespace doorkit
