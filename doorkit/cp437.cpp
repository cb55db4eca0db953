// doorkit/cp437.cpp — the conversion of an outgoing byte stream for a caller whose terminal
// speaks UTF-8.
#include "doorkit/cp437.h"

#include "common/cp437.h"
#include "common/plaintext.h"
#include "doorkit/avatar.h"

namespace doorkit {
namespace {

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
            common::AppendUtf8(out, common::Cp437ToUnicode(byte));
        } else {
            out += ch;
        }
    }
    return out;
}

}  // namespace doorkit
