// doorkit/callerkeys.cpp — the caller's key decoder: a small state machine over the bytes of the
// line, after telnet and UTF-8 have been taken off. Bytes outside a sequence are keys as they
// are; a byte that cannot continue a sequence ends it and is a key of its own, so a CR or an
// ESC after a broken sequence still counts. Nothing of a sequence is stored, only counted, so
// no flood of sequences can grow the decoder.
//
// Bytes 0x80..0x9F are letters here (CP437's accented capitals and currency signs, which a CP437
// caller types), never C1 controls; a UTF-8 caller's C1 controls reach the decoder in their
// 7-bit form (ESC and a letter), turned so by the UTF-8 channel.
#include "doorkit/callerkeys.h"

#include "doorkit/kitinternal.h"

namespace doorkit {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kBel = 0x07;

bool IsCsiParameterOrIntermediate(uint8_t byte) { return byte >= 0x20 && byte <= 0x3F; }
bool IsCsiFinal(uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }
bool IsSs3Final(uint8_t byte) { return byte >= 0x20 && byte <= 0x7E; }
// ESC and one of these opens a control string: OSC, DCS, SOS, PM, APC.
bool OpensString(uint8_t byte) { return byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_'; }

constexpr size_t kMouseReportBytes = 3;

}  // namespace

void CallerKeyDecoder::Emit(std::string key) { keys_.push_back(std::move(key)); }

void CallerKeyDecoder::Enter(State state, int32_t now) {
    state_ = state;
    lastByteTick_ = now;
    length_ = 0;
}

void CallerKeyDecoder::Feed(uint8_t byte, int32_t now) {
    Expire(now);
    switch (state_) {
        case State::kGround: Ground(byte, now); return;
        case State::kEscape:
            if (byte == '[') {
                Enter(State::kCsi, now);
                return;
            }
            if (byte == 'O') {
                Enter(State::kSs3, now);
                return;
            }
            if (OpensString(byte)) {
                Enter(State::kString, now);
                return;
            }
            // ESC and something else (many terminals send Alt-x so): the ESC key, then that byte
            // as a key of its own.
            Emit(std::string(1, static_cast<char>(kEsc)));
            state_ = State::kGround;
            Ground(byte, now);
            return;
        case State::kCsi:
            if (length_ == 0 && byte == '[') {  // ESC [ [: the Linux console's F1..F5
                Enter(State::kLinuxFunction, now);
                return;
            }
            if (length_ == 0 && byte == 'M') {  // ESC [ M: an X10 mouse report's three bytes follow
                Enter(State::kMouseX10, now);
                return;
            }
            if (IsCsiParameterOrIntermediate(byte)) {
                // However many there are, they are passed over up to the final byte: a sequence
                // given up part-way would hand its tail ("3~", "1Z") to the prompts as keys.
                lastByteTick_ = now;
                ++length_;
                return;
            }
            state_ = State::kGround;
            if (IsCsiFinal(byte)) {
                Emit(kIgnoredKey);
                return;
            }
            Ground(byte, now);  // cut short by a control byte: that byte is a key
            return;
        case State::kSs3:
        case State::kLinuxFunction:
            state_ = State::kGround;
            if (IsSs3Final(byte)) {
                Emit(kIgnoredKey);
                return;
            }
            Ground(byte, now);
            return;
        case State::kMouseX10:
            // Button and position are any bytes (32 + the value, which may pass 127).
            lastByteTick_ = now;
            if (++length_ == kMouseReportBytes) {
                state_ = State::kGround;
                Emit(kIgnoredKey);
            }
            return;
        case State::kString:
            lastByteTick_ = now;
            if (byte == kBel) {
                state_ = State::kGround;
                Emit(kIgnoredKey);
            } else if (byte == kEsc) {
                state_ = State::kStringEscape;
            }
            return;
        case State::kStringEscape:
            // ESC "\" is the string terminator; an ESC before anything else ends the string and
            // begins a sequence of its own.
            state_ = State::kGround;
            Emit(kIgnoredKey);
            if (byte == '\\') return;
            Enter(State::kEscape, now);
            Feed(byte, now);
            return;
    }
}

void CallerKeyDecoder::Ground(uint8_t byte, int32_t now) {
    // A terminal or a line that ends a line with CR LF (or CR NUL, as telnet does) presses Enter
    // once: the LF must not reach the next line field as a letter.
    if (afterCr_ && (byte == '\n' || byte == '\0')) {
        afterCr_ = false;
        return;
    }
    afterCr_ = byte == '\r';
    if (byte == kEsc) {
        Enter(State::kEscape, now);
        return;
    }
    Emit(std::string(1, static_cast<char>(byte)));
}

void CallerKeyDecoder::Expire(int32_t now) {
    if (state_ == State::kGround || TicksBetween(lastByteTick_, now) < kEscapeTimeoutTicks) return;
    if (state_ == State::kEscape) Emit(std::string(1, static_cast<char>(kEsc)));
    state_ = State::kGround;
}

std::optional<int32_t> CallerKeyDecoder::TicksUntilDue(int32_t now) const {
    if (state_ == State::kGround) return std::nullopt;
    const int32_t passed = TicksBetween(lastByteTick_, now);
    return passed >= kEscapeTimeoutTicks ? 0 : kEscapeTimeoutTicks - passed;
}

std::string CallerKeyDecoder::TakeKey() {
    if (keys_.empty()) return {};
    std::string key = std::move(keys_.front());
    keys_.pop_front();
    return key;
}

void CallerKeyDecoder::Reset() {
    state_ = State::kGround;
    length_ = 0;
    afterCr_ = false;
    keys_.clear();
}

}  // namespace doorkit
