// doorkit/platform/telnet.h — the telnet layer of a caller's socket: commands and
// sub-negotiations stripped from what the caller types, CR LF or CR NUL folded into one CR (one
// Enter), and 0xFF doubled in what we send once the line is known to speak telnet.
//
// Two roles. Negotiating (--telnet: nothing else in front of the line speaks telnet): we offer
// and answer options ourselves and double every 0xFF. Passive (a BBS's socket, where the BBS
// does the telnet itself or hands its raw telnet socket over): we send no command of our own,
// not even an answer, since the BBS has already agreed the options with the caller; we only
// strip what arrives, and from the first command the caller sends the line is plainly raw
// telnet, so from then on 0xFF is doubled.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

struct telnet_t;

namespace doorkit {

// The most negotiation answers a call ever gets from us, in bytes. A caller repeating a refused
// request for ever would otherwise be answered for ever; a real client agrees its options in a
// few dozen bytes.
inline constexpr size_t kMaxNegotiationAnswerBytes = 1024;

class TelnetCodec {
public:
    enum class Role { kNegotiating, kPassive };
    using RawSender = std::function<void(std::string_view)>;
    // `sendRaw` puts bytes on the wire as they are (negotiation answers and escaped data).
    explicit TelnetCodec(RawSender sendRaw, Role role = Role::kNegotiating);
    ~TelnetCodec();
    TelnetCodec(const TelnetCodec&) = delete;
    TelnetCodec& operator=(const TelnetCodec&) = delete;

    // Negotiating: we echo, suppress go-ahead and speak binary both ways, and ask the caller to
    // do the same. Passive: nothing.
    void Start();
    // Bytes from the wire in, the caller's data bytes appended to `data`.
    void Receive(std::string_view raw, std::string& data);
    // The door's bytes out, escaped where the line speaks telnet.
    void Send(std::string_view data);

    // True once the caller has sent a telnet command (a passive line then doubles 0xFF).
    bool CommandSeen() const { return commandSeen_; }

private:
    struct Events;
    void AppendData(std::string_view bytes);
    void Answer(std::string_view raw);

    telnet_t* telnet_ = nullptr;
    RawSender sendRaw_;
    Role role_;
    std::string* sink_ = nullptr;
    bool receiving_ = false;  // inside Receive: what libtelnet sends now is an answer
    bool commandSeen_ = false;
    size_t answerBytes_ = 0;  // negotiation answers sent so far
    // After a CR the caller's LF or NUL belongs to the same Enter.
    enum class LineEnd { kPlain, kAfterCr } lineEnd_ = LineEnd::kPlain;
};

}  // namespace doorkit
