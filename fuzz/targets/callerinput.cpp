// fuzz/targets/callerinput.cpp — the caller's bytes on their way to the prompts: the telnet
// layer (libtelnet), the UTF-8 decoding of a UTF-8 caller and the key decoder with its ESC
// time-out. The first byte turns telnet (bit 0) and UTF-8 (bit 1) on; the rest are chunks as
// the line delivers them, each led by a byte whose low nibble is the chunk's length and whose
// high nibble the ticks that pass before it arrives. Every key that comes out is one byte or
// the ignored key, and what the door echoes goes back through telnet.
#include <cstdint>
#include <memory>
#include <string>

#include "doorkit/callerkeys.h"
#include "doorkit/platform/host.h"
#include "doorkit/platform/platform.h"
#include "doorkit/platform/telnet.h"
#include "fuzz/support.h"

namespace {

// The line's data bytes after telnet, for the UTF-8 wrapper to read.
class BufferChannel : public doorkit::CallerChannel {
public:
    explicit BufferChannel(std::string* bytes) : bytes_(bytes) {}
    bool IsOpen() const override { return true; }
    void SetCarrierMode(doorkit::CarrierMode) override {}
    void Send(std::string_view) override {}
    bool CharsWaiting() override { return head_ < bytes_->size(); }
    int ReadChar() override { return CharsWaiting() ? static_cast<unsigned char>((*bytes_)[head_++]) : 0; }
    bool CarrierLost() override { return false; }
    void SetDtr(bool) override {}
    void FlushInput() override { head_ = bytes_->size(); }
    void Close() override {}
    int PollFd() const override { return -1; }

private:
    std::string* bytes_;
    size_t head_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool telnet = (data[0] & 1) != 0;
    const bool utf8 = (data[0] & 2) != 0;
    std::string wire;  // what the door puts on the line
    doorkit::TelnetCodec codec([&wire](std::string_view raw) { wire.append(raw); });
    if (telnet) codec.Start();
    std::string received;
    std::unique_ptr<doorkit::CallerChannel> channel = std::make_unique<BufferChannel>(&received);
    if (utf8) channel = doorkit::MakeUtf8Channel(std::move(channel));
    doorkit::CallerKeyDecoder decoder;
    // Near the tick counter's midnight, so the time-out is also seen across the wrap.
    int32_t now = doorkit::kTicksPerDay - 40;
    const auto takeKeys = [&] {
        for (;;) {
            while (!decoder.KeyReady() && channel->CharsWaiting())
                decoder.Feed(static_cast<uint8_t>(channel->ReadChar()), now);
            decoder.Expire(now);
            if (!decoder.KeyReady()) return;
            const std::string key = decoder.TakeKey();
            fuzzsupport::Require(key.size() == 1 || key == doorkit::kIgnoredKey, "a key is one byte or ignored");
            if (key.size() == 1 && telnet) codec.Send(key);
        }
    };
    size_t at = 1;
    while (at < size) {
        const uint8_t lead = data[at++];
        now = (now + (lead >> 4)) % doorkit::kTicksPerDay;
        const size_t length = std::min<size_t>(lead & 0x0F, size - at);
        const std::string_view chunk = fuzzsupport::AsText(data + at, length);
        at += length;
        if (telnet)
            codec.Receive(chunk, received);
        else
            received.append(chunk);
        takeKeys();
        if (const auto due = decoder.TicksUntilDue(now))
            fuzzsupport::Require(*due >= 0 && *due <= doorkit::kEscapeTimeoutTicks, "the time-out is near");
    }
    now = (now + doorkit::kEscapeTimeoutTicks) % doorkit::kTicksPerDay;
    takeKeys();
    fuzzsupport::Require(decoder.state() == doorkit::CallerKeyDecoder::State::kGround,
                         "every sequence is settled once its time-out has passed");
    return 0;
}
