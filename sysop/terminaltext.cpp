// sysop/terminaltext.cpp — CP437 names to and from the sysop's terminal.
#include "sysop/terminaltext.h"

#include <langinfo.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <optional>

#include "doorkit/cp437.h"

namespace sysop {
namespace {

std::string Escape(unsigned char byte) {
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02X", byte);
    return text;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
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

// One character of UTF-8 from `text` at `at`, moving `at` past it; nothing for a broken sequence.
std::optional<char32_t> NextCharacter(std::string_view text, size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || at + static_cast<size_t>(length) > text.size()) return std::nullopt;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + static_cast<size_t>(i)]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (next & 0x3F);
    }
    const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    at += static_cast<size_t>(length);
    return c;
}

// The CP437 byte that shows `c`; none below 32 or at 127, whose pictures are control bytes.
std::optional<unsigned char> Cp437Byte(char32_t c) {
    if (c >= 32 && c < 127) return static_cast<unsigned char>(c);
    for (int byte = 128; byte < 256; ++byte) {
        if (doorkit::Cp437ToUnicode(static_cast<uint8_t>(byte)) == c) return static_cast<unsigned char>(byte);
    }
    return std::nullopt;
}

std::string CodePoint(char32_t c) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    return text;
}

}  // namespace

bool TerminalIsUtf8() {
    std::setlocale(LC_CTYPE, "");
    const char* codeset = ::nl_langinfo(CODESET);
    return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

std::string ShownName(std::string_view cp437) {
    const bool utf8 = TerminalIsUtf8();
    std::string out;
    for (char c : cp437) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127 || (byte >= 128 && !utf8)) {
            out += Escape(byte);
        } else if (byte >= 128) {
            AppendUtf8(out, doorkit::Cp437ToUnicode(byte));
        } else {
            out += c;
        }
    }
    return out;
}

bool TypedName(std::string_view typed, std::string& cp437, std::string* error) {
    cp437.clear();
    if (!TerminalIsUtf8()) {
        cp437 = typed;
        return true;
    }
    for (size_t at = 0; at < typed.size();) {
        const auto c = NextCharacter(typed, at);
        if (!c) {
            if (error) *error = "the name is not UTF-8 text, as the terminal's locale says it should be";
            return false;
        }
        const auto byte = Cp437Byte(*c);
        if (!byte) {
            std::string shown;
            if (*c >= 32 && *c != 127 && !(*c >= 0x80 && *c < 0xA0) && !(*c >= 0x200E && *c <= 0x200F) &&
                !(*c >= 0x202A && *c <= 0x202E) && !(*c >= 0x2066 && *c <= 0x2069)) {
                AppendUtf8(shown, *c);
                shown = "\"" + shown + "\" (" + CodePoint(*c) + ")";
            } else {
                shown = CodePoint(*c);
            }
            if (error)
                *error = "the character " + shown + " has no place in code page 437, in which the door keeps names";
            return false;
        }
        cp437 += static_cast<char>(*byte);
    }
    return true;
}

}  // namespace sysop
