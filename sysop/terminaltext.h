// sysop/terminaltext.h — names between the door's CP437 and the sysop's terminal. The player
// file holds CP437 bytes; a sysop at a UTF-8 terminal types and reads UTF-8. Names are shown in
// the terminal's encoding with control and bidirectional-control characters as escapes (a
// caller's bytes must never steer the sysop's terminal), and typed names are stored in CP437,
// refusing what CP437 cannot hold.
#pragma once
#include <string>
#include <string_view>

namespace sysop {

// Whether the terminal's locale (LC_ALL / LC_CTYPE / LANG) speaks UTF-8, as the environment
// says now.
bool TerminalIsUtf8();

// A CP437 name for the sysop's terminal: UTF-8 under a UTF-8 locale, else ASCII with the other
// bytes as \xNN; control bytes always as \xNN.
std::string ShownName(std::string_view cp437);

// A name the sysop typed, as CP437. Under a UTF-8 locale the text is decoded, and a character
// code page 437 lacks (or text that is no UTF-8) is refused with `error`; otherwise the bytes are
// taken as they are.
[[nodiscard]] bool TypedName(std::string_view typed, std::string& cp437, std::string* error);

}  // namespace sysop
