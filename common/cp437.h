// common/cp437.h — code page 437, in which the door keeps its texts, as Unicode and back: the
// console draws with it, a UTF-8 caller's line and the sysop's terminal convert through it.
#pragma once
#include <cstdint>
#include <optional>

namespace common {

// The glyph of a CP437 byte as the PC shows it (0..31 and 127 as their pictures: 1 is a smiley).
char32_t Cp437ToUnicode(std::uint8_t byte);
// The CP437 byte that shows `c`: below 128 the byte of that value, above it the byte 128..255
// whose glyph `c` is; none when the code page has no such glyph. What stands in for a missing
// one ("?", nothing, a refusal) is the caller's to choose.
std::optional<std::uint8_t> UnicodeToCp437(char32_t c);

}  // namespace common
