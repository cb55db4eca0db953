// doorkit/platform/telnet.cpp — the telnet layer on top of libtelnet, which does the protocol
// state machine (IAC commands, option negotiation by the Q method, sub-negotiations). What is ours:
// which options we offer and accept, how much we answer, when a passive line starts escaping,
// and folding the caller's Enter into one CR.
#include "doorkit/platform/telnet.h"

#include <libtelnet.h>

namespace doorkit {
namespace {

// Options we agree to: we echo, both sides suppress go-ahead, both sides send 8-bit binary.
// Everything else the caller proposes is refused by libtelnet.
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

}  // namespace

struct TelnetCodec::Events {
    static void Handle(telnet_t*, telnet_event_t* event, void* user) {
        auto* codec = static_cast<TelnetCodec*>(user);
        switch (event->type) {
            case TELNET_EV_DATA: codec->AppendData({event->data.buffer, event->data.size}); break;
            case TELNET_EV_SEND:
                if (codec->receiving_)
                    codec->Answer({event->data.buffer, event->data.size});
                else
                    codec->sendRaw_({event->data.buffer, event->data.size});
                break;
            case TELNET_EV_IAC:
            case TELNET_EV_WILL:
            case TELNET_EV_WONT:
            case TELNET_EV_DO:
            case TELNET_EV_DONT:
            case TELNET_EV_SUBNEGOTIATION: codec->commandSeen_ = true; break;
            default:
                // Compression, warnings and protocol errors carry nothing the door needs.
                break;
        }
    }
};

TelnetCodec::TelnetCodec(RawSender sendRaw, Role role) : sendRaw_(std::move(sendRaw)), role_(role) {
    telnet_ = telnet_init(kOptions, &Events::Handle, 0, this);
}

TelnetCodec::~TelnetCodec() {
    if (telnet_) telnet_free(telnet_);
}

void TelnetCodec::Start() {
    if (!telnet_ || role_ == Role::kPassive) return;
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
    telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_SGA);
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
    telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
}

void TelnetCodec::Receive(std::string_view raw, std::string& data) {
    if (!telnet_ || raw.empty()) return;
    sink_ = &data;
    receiving_ = true;
    telnet_recv(telnet_, raw.data(), raw.size());
    receiving_ = false;
    sink_ = nullptr;
}

void TelnetCodec::Send(std::string_view data) {
    if (data.empty()) return;
    // A passive line that has not shown telnet may be a passthru that escapes for itself.
    if (!telnet_ || (role_ == Role::kPassive && !commandSeen_)) {
        sendRaw_(data);
        return;
    }
    telnet_send(telnet_, data.data(), data.size());
}

void TelnetCodec::Answer(std::string_view raw) {
    if (role_ == Role::kPassive) return;
    if (answerBytes_ + raw.size() > kMaxNegotiationAnswerBytes) return;
    answerBytes_ += raw.size();
    sendRaw_(raw);
}

void TelnetCodec::AppendData(std::string_view bytes) {
    if (!sink_) return;
    for (char byte : bytes) {
        if (lineEnd_ == LineEnd::kAfterCr && (byte == '\n' || byte == '\0')) {
            lineEnd_ = LineEnd::kPlain;
            continue;
        }
        sink_->push_back(byte);
        lineEnd_ = byte == '\r' ? LineEnd::kAfterCr : LineEnd::kPlain;
    }
}

}  // namespace doorkit
