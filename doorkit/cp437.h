// doorkit/cp437.h — the outgoing stream in UTF-8, for callers whose terminal speaks it (the code
// page itself is common/cp437.h).
#pragma once
#include <string>
#include <string_view>

namespace doorkit {

// For a UTF-8 caller: the text as UTF-8. Control bytes that a terminal acts on (BEL, BS, TAB,
// LF, FF, CR, ESC) and the bytes of ANSI and AVATAR sequences pass through unchanged.
std::string Cp437ToUtf8(std::string_view text);

}  // namespace doorkit
