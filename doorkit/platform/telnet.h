// doorkit/platform/telnet.h — the telnet layer of a caller's socket: our opening negotiation,
// answers to the caller's, commands and sub-negotiations stripped from what the caller types,
// 0xFF doubled in what we send, and CR LF or CR NUL folded into one CR (one Enter).
#pragma once
#include <functional>
#include <string>
#include <string_view>

struct telnet_t;

namespace doorkit {

class TelnetCodec {
public:
    using RawSender = std::function<void(std::string_view)>;
    // `sendRaw` puts bytes on the wire as they are (negotiation answers and escaped data).
    explicit TelnetCodec(RawSender sendRaw);
    ~TelnetCodec();
    TelnetCodec(const TelnetCodec&) = delete;
    TelnetCodec& operator=(const TelnetCodec&) = delete;

    // We echo, suppress go-ahead and speak binary both ways; asks the caller to do the same.
    void Start();
    // Bytes from the wire in, the caller's data bytes appended to `data`.
    void Receive(std::string_view raw, std::string& data);
    // The door's bytes out, escaped.
    void Send(std::string_view data);

private:
    struct Events;
    void AppendData(std::string_view bytes);

    telnet_t* telnet_ = nullptr;
    RawSender sendRaw_;
    std::string* sink_ = nullptr;
    // After a CR the caller's LF or NUL belongs to the same Enter.
    enum class LineEnd { kPlain, kAfterCr } lineEnd_ = LineEnd::kPlain;
};

}  // namespace doorkit
