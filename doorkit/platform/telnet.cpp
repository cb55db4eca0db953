// doorkit/platform/telnet.cpp — the telnet layer on top of libtelnet, which does the protocol
// state machine (IAC commands, option negotiation by the Q method, sub-negotiations). What is ours:
// which options we offer and accept, and folding the caller's Enter into one CR.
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
        case TELNET_EV_DATA:
            codec->AppendData({event->data.buffer, event->data.size});
            break;
        case TELNET_EV_SEND:
            codec->sendRaw_({event->data.buffer, event->data.size});
            break;
        default:
            // Negotiation is answered inside libtelnet; sub-negotiations, other commands and
            // protocol errors carry nothing the door needs.
            break;
        }
    }
};

TelnetCodec::TelnetCodec(RawSender sendRaw) : sendRaw_(std::move(sendRaw)) {
    telnet_ = telnet_init(kOptions, &Events::Handle, 0, this);
}

TelnetCodec::~TelnetCodec() {
    if (telnet_) telnet_free(telnet_);
}

void TelnetCodec::Start() {
    if (!telnet_) return;
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
    telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_SGA);
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
    telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
}

void TelnetCodec::Receive(std::string_view raw, std::string& data) {
    if (!telnet_ || raw.empty()) return;
    sink_ = &data;
    telnet_recv(telnet_, raw.data(), raw.size());
    sink_ = nullptr;
}

void TelnetCodec::Send(std::string_view data) {
    if (!telnet_ || data.empty()) return;
    telnet_send(telnet_, data.data(), data.size());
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
