// sysop/terminaltext.cpp — CP437 names to and from the sysop's terminal.
#include "sysop/terminaltext.h"

#include <langinfo.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

#include "common/cp437.h"
#include "common/plaintext.h"

namespace sysop {
namespace {

// Gives a byte as four visible characters, 7 as \x07. The parameter is unsigned so that bytes from
// 128 up do not turn negative and print as more digits.
std::string Escape(unsigned char byte) {
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02X", byte);
    return text;
}

// The CP437 byte that shows `c`; none below 32 or at 127, whose pictures are control bytes.
std::optional<std::uint8_t> Cp437Byte(char32_t c) {
    if (c < 32 || c == 127) return std::nullopt;
    return common::UnicodeToCp437(c);
}

// Four digits at least, more when needed: U+20AC, U+1F600.
std::string CodePoint(char32_t c) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    return text;
}

}  // namespace

bool TerminalIsUtf8() {
    // Without this call the process stays in the "C" locale, and the codeset asked for next would
    // not be the terminal's.
    std::setlocale(LC_CTYPE, "");
    const char* codeset = ::nl_langinfo(CODESET);
    return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

std::string ShownName(std::string_view cp437) {
    const bool utf8 = TerminalIsUtf8();
    std::string out;
    for (char c : cp437) {
        const auto byte = static_cast<unsigned char>(c);
        // Control bytes are never sent raw, as the terminal would act on them. Byte 0x81 appears
        // as ü on a UTF-8 terminal and as \x81 on any other.
        if (common::IsControlByte(byte) || (byte >= 128 && !utf8)) {
            out += Escape(byte);
        } else if (byte >= 128) {
            common::AppendUtf8(out, common::Cp437ToUnicode(byte));
        } else {
            out += c;
        }
    }
    return out;
}

bool TypedName(std::string_view typed, std::string& cp437, std::string* error) {
    cp437.clear();
    if (!TerminalIsUtf8()) {
        // With any other codeset the bytes are taken as they were typed, with no conversion and no
        // refusal.
        cp437 = typed;
        return true;
    }
    // The whole name or nothing: a broken sequence anywhere, or one cut short at the end, refuses it.
    const auto notUtf8 = [error] {
        if (error) *error = "the name is not UTF-8 text, as the terminal's locale says it should be";
        return false;
    };
    // On a refusal `cp437` may already hold the characters before the bad one, so a caller may use
    // it only after true.
    common::Utf8Decoder decoder;
    for (const char typedByte : typed) {
        const auto step = decoder.Take(static_cast<unsigned char>(typedByte));
        if (step == common::Utf8Decoder::Step::More) continue;
        if (step != common::Utf8Decoder::Step::Character) return notUtf8();
        const char32_t c = decoder.Character();
        const auto byte = Cp437Byte(c);
        if (!byte) {
            std::string shown;
            // C1 controls and the marks that steer text direction are named by number only, since
            // printing them could garble the message.
            if (c >= 32 && c != 127 && !(c >= 0x80 && c < 0xA0) && !(c >= 0x200E && c <= 0x200F) &&
                !(c >= 0x202A && c <= 0x202E) && !(c >= 0x2066 && c <= 0x2069)) {
                common::AppendUtf8(shown, c);
                shown = "\"" + shown + "\" (" + CodePoint(c) + ")";
            } else {
                shown = CodePoint(c);
            }
            if (error)
                *error = "the character " + shown + " has no place in code page 437, in which the door keeps names";
            return false;
        }
        cp437 += static_cast<char>(*byte);
    }
    // A sequence still open here was cut short, such as a lone 0xC3 as the last byte.
    if (decoder.Pending()) return notUtf8();
    return true;
}

}  // namespace sysop
