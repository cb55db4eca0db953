// doorkit/cp437.cpp — code page 437 as Unicode: the table the console draws with, and the
// conversion of an outgoing byte stream for a caller whose terminal speaks UTF-8.
#include "doorkit/cp437.h"

#include <array>

#include "doorkit/avatar.h"

namespace doorkit {
namespace {

// Every byte as the PC's character generator shows it. 0 is a blank cell; 1..31 and 127 are the
// pictures the PC draws for them when they sit in video memory.
// The table keeps its rows: sixteen bytes a row, as a code page is printed.
// clang-format off
constexpr std::array<char32_t, 256> kCp437 = {
    // 0x00
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    // 0x10
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    // 0x20
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    // 0x30
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    // 0x40
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    // 0x50
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    // 0x60
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    // 0x70
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',
    // 0x80
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    // 0x90
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    // 0xA0
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    // 0xB0
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    // 0xC0
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    // 0xD0
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    // 0xE0
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    // 0xF0
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};
// clang-format on

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        // Every glyph of the code page lies in the basic multilingual plane.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Where the converter stands in the outgoing stream. It only has to know which bytes belong to a
// control sequence, so that their bytes (parameters, AVATAR data such as an attribute of 0xB1)
// are never taken for characters.
enum class Utf8State {
    Text,           // plain text: bytes >= 128 are converted
    Escape,         // after ESC: one more byte belongs to the escape
    Csi,            // inside ESC [ ... up to the final byte
    AvatarCommand,  // after ^V: the command byte
    AvatarData,     // data bytes of an AVATAR command, counted down
    RepeatLength,   // ^V^Y: the pattern length
};

constexpr uint8_t kEsc = 27;
constexpr uint8_t kAvatarPrefix = avatar::kPrefix;
constexpr uint8_t kRepeatChar = avatar::kRepeat;

}  // namespace

char32_t Cp437ToUnicode(uint8_t byte) { return kCp437[byte]; }

// Only bytes >= 128 outside control sequences are converted. Bytes below 32 stay as they are even
// when a PC would show them as pictures: a UTF-8 terminal acts on them, and the game sends none
// that it means as pictures. ^V commands and their data bytes, and ^Y with its character and
// count, pass through untouched (an AVATAR terminal speaks CP437 anyway).
std::string Cp437ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    Utf8State state = Utf8State::Text;
    int dataLeft = 0;
    for (char ch : text) {
        const auto byte = static_cast<uint8_t>(ch);
        switch (state) {
            case Utf8State::Text: break;
            case Utf8State::Escape:
                state = byte == '[' ? Utf8State::Csi : Utf8State::Text;
                out += ch;
                continue;
            case Utf8State::Csi:
                // Parameter and intermediate bytes continue the sequence, 0x40..0x7E ends it;
                // anything else breaks it off and is taken as text.
                if (byte >= 0x20 && byte <= 0x7E) {
                    if (byte >= 0x40) state = Utf8State::Text;
                    out += ch;
                    continue;
                }
                state = Utf8State::Text;
                break;
            case Utf8State::AvatarCommand:
                if (byte == kRepeatChar) {
                    state = Utf8State::RepeatLength;
                } else {
                    dataLeft = avatar::DataLength(byte);
                    state = dataLeft > 0 ? Utf8State::AvatarData : Utf8State::Text;
                }
                out += ch;
                continue;
            case Utf8State::RepeatLength:
                dataLeft = avatar::RepeatPatternRest(byte);
                state = Utf8State::AvatarData;
                out += ch;
                continue;
            case Utf8State::AvatarData:
                if (--dataLeft == 0) state = Utf8State::Text;
                out += ch;
                continue;
        }
        // Plain text.
        if (byte == kEsc) {
            state = Utf8State::Escape;
        } else if (byte == kAvatarPrefix) {
            state = Utf8State::AvatarCommand;
        } else if (byte == kRepeatChar) {
            state = Utf8State::AvatarData;
            dataLeft = avatar::DataLength(avatar::kPlainRepeat);
        }
        if (byte >= 0x80) {
            AppendUtf8(out, kCp437[byte]);
        } else {
            out += ch;
        }
    }
    return out;
}

}  // namespace doorkit
