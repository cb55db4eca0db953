// doorkit/callerkeys.h — the caller's keys out of the bytes of the line. A terminal sends its
// cursor, function and editing keys as escape sequences, and on its own accord mouse reports,
// answers and pasted-text markers: CSI (ESC "[" parameters final), SS3 (ESC "O" x), the Linux
// console's and PuTTY's function keys (ESC "[" "[" A..E), X10 mouse reports (ESC "[" "M" and
// three bytes) and control strings (OSC ESC "]", DCS ESC "P", SOS ESC "X", PM ESC "^", APC ESC
// "_", each up to BEL or ST = ESC "\"). None of them is a choice at any prompt, so each whole
// sequence becomes one ignored key (an extended key: NUL + 0) instead of an ESC and letters the
// prompts would take. A lone ESC is still the ESC key, once nothing has followed it for
// kEscapeTimeoutTicks. An Enter sent as CR LF or CR NUL is one CR, whatever the line.
// Time is the kit's tick count (1/18.2 s), passed in, so the decoder itself never reads a clock.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace doorkit {

// About half a second: a terminal sends a whole sequence at once, even across a slow line,
// while a person takes longer than that between ESC and the next key.
inline constexpr int32_t kEscapeTimeoutTicks = 9;
// Nothing of a sequence is held, only passed over, so no sequence has a length limit: a CSI
// ends at its final byte (or a control byte), a control string at its terminator, either when
// the line pauses.
// What a swallowed sequence becomes: an extended key, which every prompt passes over.
inline const std::string kIgnoredKey("\0\0", 2);

class CallerKeyDecoder {
public:
    enum class State {
        kGround,         // between keys
        kEscape,         // ESC seen: the start of a sequence, or the ESC key
        kCsi,            // ESC "[" and parameter or intermediate bytes so far
        kSs3,            // ESC "O": one more byte ends it
        kLinuxFunction,  // ESC "[" "[": one more byte (A..E for F1..F5) ends it
        kMouseX10,       // ESC "[" "M": three bytes of button and position follow
        kString,         // inside a control string, up to BEL or ST
        kStringEscape,   // ESC inside a control string: "\" makes it ST
    };

    // One byte from the line, read at tick `now`. A sequence left waiting for longer than the
    // time-out is settled first, so a key typed much later never completes it.
    void Feed(uint8_t byte, int32_t now);
    // Settles a sequence nothing has followed for kEscapeTimeoutTicks: a lone ESC becomes the
    // ESC key, a sequence cut short is dropped.
    void Expire(int32_t now);
    // Ticks until Expire has something to settle, or nothing when no sequence is open: a wait
    // for the caller's keys must not sleep past it.
    std::optional<int32_t> TicksUntilDue(int32_t now) const;

    bool KeyReady() const { return !keys_.empty(); }
    // The next key: one byte, or kIgnoredKey. Empty when none is ready.
    std::string TakeKey();
    // Forgets keys and any open sequence (input flushed, a new call).
    void Reset();

    State state() const { return state_; }

private:
    void Emit(std::string key);
    void Enter(State state, int32_t now);
    // A byte outside any sequence: a key, the start of a sequence, or the LF of a CR LF.
    void Ground(uint8_t byte, int32_t now);

    State state_ = State::kGround;
    int32_t lastByteTick_ = 0;  // when the open sequence last grew
    size_t length_ = 0;         // bytes of the open sequence after its introducer
    bool afterCr_ = false;      // the last key was CR: an LF or NUL now belongs to it
    std::deque<std::string> keys_;
};

}  // namespace doorkit
