// doorkit/callerkeys.cpp — the caller's key decoder: a small state machine over the bytes of the
// line, after telnet and UTF-8 have been taken off. Bytes outside a sequence are keys as they
// are; a byte that cannot continue a sequence ends it and is a key of its own, so a CR or an
// ESC after a broken sequence still counts.
#include "doorkit/callerkeys.h"

#include "doorkit/kitinternal.h"

namespace doorkit {
namespace {

constexpr uint8_t kEsc = 0x1B;

bool IsCsiParameterOrIntermediate(uint8_t byte) { return byte >= 0x20 && byte <= 0x3F; }
bool IsCsiFinal(uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }
bool IsSs3Final(uint8_t byte) { return byte >= 0x20 && byte <= 0x7E; }

}  // namespace

void CallerKeyDecoder::Enter(State state, int32_t now) {
    state_ = state;
    lastByteTick_ = now;
    length_ = 0;
}

void CallerKeyDecoder::Feed(uint8_t byte, int32_t now) {
    Expire(now);
    switch (state_) {
    case State::kGround:
        break;
    case State::kEscape:
        if (byte == '[') {
            Enter(State::kCsi, now);
            return;
        }
        if (byte == 'O') {
            Enter(State::kSs3, now);
            return;
        }
        // ESC and something else (many terminals send Alt-x so): the ESC key, then that byte
        // as a key of its own below.
        Emit(std::string(1, static_cast<char>(kEsc)));
        state_ = State::kGround;
        break;
    case State::kCsi:
        if (IsCsiParameterOrIntermediate(byte)) {
            lastByteTick_ = now;
            if (++length_ > kMaxSequenceBytes) state_ = State::kGround;  // given up
            return;
        }
        state_ = State::kGround;
        if (IsCsiFinal(byte)) {
            Emit(kIgnoredKey);
            return;
        }
        break;  // cut short by a control byte: that byte is a key
    case State::kSs3:
        state_ = State::kGround;
        if (IsSs3Final(byte)) {
            Emit(kIgnoredKey);
            return;
        }
        break;
    }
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
    keys_.clear();
}

}  // namespace doorkit
