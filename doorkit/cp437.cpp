// doorkit/cp437.cpp — STUB: ASCII only. Replaced by the full code page.
#include "doorkit/cp437.h"

namespace doorkit {
char32_t Cp437ToUnicode(uint8_t byte) { return byte < 128 ? byte : U'?'; }
std::string Cp437ToUtf8(std::string_view text) { return std::string(text); }
}  // namespace doorkit
