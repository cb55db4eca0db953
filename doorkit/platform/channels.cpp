// doorkit/platform/channels.cpp — the line to the caller on Linux: a closed line for a local
// call, a byte stream (stdin/stdout, an inherited socket, optionally speaking telnet) and a serial
// device. End of file, a hang-up from poll, EPIPE or EIO mean the carrier is gone. What the kit
// sends is gathered and written in one go when the kit next waits (Flush), so a key's echo and
// the prompt after it leave in one write rather than one per colour code and cursor move.
// Writes loop until every byte is out and never block without looking at the line and the
// end-of-call signals, whatever the line: a socket is written without waiting, a device opened
// non-blocking, and a blocking descriptor shared with the BBS (a pty, a pipe) under a timer that
// interrupts the write every tick. A line that takes nothing for the stalled-line limit is lost,
// and an end-of-call signal stops a write the line cannot take, so the call ends and saves. Once
// the line is gone, whatever is still to be sent is dropped. Input is held in a buffer of bounded
// size, whatever the caller sends.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <utility>

#include "common/cp437.h"
#include "common/plaintext.h"
#include "doorkit/cp437.h"
#include "doorkit/platform/host.h"
#include "doorkit/platform/platform.h"
#include "doorkit/platform/telnet.h"

namespace doorkit {
namespace {

// Beyond this much unread input the channel stops reading, and so stops waking the poll,
// until the kit has taken some.
constexpr size_t kMaxBuffered = 64 * 1024;
// The bytes already taken are dropped from the front of the buffer once they are this many and
// at least half of it, so a caller who never stops sending never grows it.
constexpr size_t kCompactAt = 16 * 1024;
// Gathered output goes out at once beyond this much, so a long screen starts on its way early.
constexpr size_t kFlushAt = 16 * 1024;
constexpr int kTickMs = 55;
// Without it a caller whose connection died with output on its way (no end of file, just no
// room) would keep the door past the caller's time until the kernel gave up on the connection,
// a quarter of an hour for TCP, or for ever on a local socket.
std::chrono::milliseconds stalledLineLimit = std::chrono::minutes(2);

// A local call: nothing is sent, nothing arrives, the carrier is never lost.
class ClosedChannel : public CallerChannel {
public:
    bool IsOpen() const override { return false; }
    void SetCarrierMode(CarrierMode) override {}
    void Send(std::string_view) override {}
    bool CharsWaiting() override { return false; }
    int ReadChar() override { return 0; }
    bool CarrierLost() override { return false; }
    void SetDtr(bool) override {}
    void FlushInput() override {}
    void Close() override {}
    int PollFd() const override { return -1; }
};

// Raw input and output on a terminal: no echo, no line editing, no signals from the caller's
// keys, no CR/LF translation. Speed and framing (the control flags) are left alone unless
// `cflagSet` asks for more.
bool MakeRaw(int fd, tcflag_t cflagSet, termios* saved) {
    termios modes{};
    if (tcgetattr(fd, &modes) != 0) return false;
    *saved = modes;
    modes.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    modes.c_cflag |= CREAD | cflagSet;
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    return tcsetattr(fd, TCSANOW, &modes) == 0;
}

class FdChannel : public CallerChannel {
public:
    FdChannel(int inFd, int outFd, bool ownsFds)
        : in_(inFd), out_(outFd), ownsFds_(ownsFds), inSocket_(IsSocketFd(inFd)), outSocket_(IsSocketFd(outFd)) {}
    ~FdChannel() override { Close(); }

    void StartTelnet(TelnetCodec::Role role) {
        telnet_ = std::make_unique<TelnetCodec>([this](std::string_view raw) { Queue(raw); }, role);
        telnet_->Start();
    }
    void RememberModes(int fd, const termios& modes) { savedModes_.emplace_back(fd, modes); }

    bool IsOpen() const override { return !closed_; }
    void SetCarrierMode(CarrierMode mode) override { carrierMode_ = mode; }

    void Send(std::string_view bytes) override {
        if (closed_ || bytes.empty()) return;
        if (telnet_)
            telnet_->Send(bytes);
        else
            Queue(bytes);
    }

    void Flush() override {
        if (pending_.empty()) return;
        std::string out;
        out.swap(pending_);
        if (closed_) return;
        if (carrierMode_ == CarrierMode::Watched && (Gone() || LineDown())) return;
        WriteRaw(out);
    }

    bool CharsWaiting() override {
        if (head_ < input_.size()) return true;
        Fill();
        return head_ < input_.size();
    }

    int ReadChar() override {
        if (!CharsWaiting()) return 0;
        const auto byte = static_cast<unsigned char>(input_[head_++]);
        if (head_ == input_.size()) {
            input_.clear();
            head_ = 0;
        } else if (head_ >= kCompactAt && head_ * 2 >= input_.size()) {
            input_.erase(0, head_);
            head_ = 0;
        }
        return byte;
    }

    // Always takes in what is readable, so it also drains the descriptor before a poll.
    bool CarrierLost() override {
        if (closed_) return false;
        Fill();
        return Gone() || LineDown();
    }

    void SetDtr(bool on) override {
        if (closed_ || on) return;
        Flush();
        // A byte stream has no DTR: hanging up means ending the connection.
        hungUp_ = true;
        if (outSocket_) shutdown(out_, SHUT_RDWR);
    }

    void FlushInput() override {
        Fill();
        input_.clear();
        head_ = 0;
    }

    void Close() override {
        if (closed_) return;
        Flush();
        closed_ = true;
        for (auto it = savedModes_.rbegin(); it != savedModes_.rend(); ++it) tcsetattr(it->first, TCSANOW, &it->second);
        savedModes_.clear();
        telnet_.reset();
        // Standard descriptors stay open so nothing else can take their numbers.
        if (ownsFds_) {
            if (in_ > 2) close(in_);
            if (out_ > 2 && out_ != in_) close(out_);
        }
    }

    int PollFd() const override {
        if (closed_ || Gone() || input_.size() - head_ >= kMaxBuffered) return -1;
        return in_;
    }

protected:
    // A serial line's carrier detect; a byte stream has none.
    virtual bool LineDown() { return false; }
    bool Gone() const { return lost_ || hungUp_; }
    int in_;
    int out_;

    void Queue(std::string_view bytes) {
        pending_.append(bytes);
        if (pending_.size() >= kFlushAt) Flush();
    }

private:
    // Reads what is waiting, without blocking, into the buffer (through telnet when it speaks it).
    void Fill() {
        if (closed_ || Gone()) return;
        char chunk[4096];
        for (int round = 0; round < 4; ++round) {
            const size_t buffered = input_.size() - head_;
            if (buffered >= kMaxBuffered) return;
            // A socket is read without waiting as it is (MSG_DONTWAIT); anything else is asked first,
            // since the descriptor may be shared with the BBS and must stay blocking.
            if (!inSocket_) {
                pollfd ready{in_, POLLIN, 0};
                if (poll(&ready, 1, 0) <= 0) return;
                if (ready.revents & POLLNVAL) {
                    lost_ = true;
                    return;
                }
            }
            const size_t room = std::min(sizeof chunk, kMaxBuffered - buffered);
            const ssize_t n = inSocket_ ? recv(in_, chunk, room, MSG_DONTWAIT) : read(in_, chunk, room);
            if (n > 0) {
                if (telnet_)
                    telnet_->Receive({chunk, static_cast<size_t>(n)}, input_);
                else
                    input_.append(chunk, static_cast<size_t>(n));
                continue;  // an end of file right behind the data is found at once
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
            lost_ = true;  // end of file, or EIO/ECONNRESET: the caller is gone
            return;
        }
    }

    void WriteRaw(std::string_view bytes) {
        // A blocking descriptor (one the BBS shares, so it must stay blocking) is written under
        // a timer that interrupts the write each tick: the write then returns, short or with
        // EINTR, and the line and the signals are looked at as for a socket.
        std::optional<InterruptedWrites> interrupts;
        if (!outSocket_ && IsBlocking(out_)) interrupts.emplace();
        auto lastProgress = std::chrono::steady_clock::now();
        while (!bytes.empty()) {
            if (closed_ || Gone()) return;
            const ssize_t n = outSocket_ ? send(out_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT)
                                         : write(out_, bytes.data(), bytes.size());
            if (n > 0) {
                bytes.remove_prefix(static_cast<size_t>(n));
                lastProgress = std::chrono::steady_clock::now();
                continue;
            }
            const bool noRoom = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
            if (n < 0 && errno != EINTR && !noRoom) {
                lost_ = true;  // EPIPE, ECONNRESET, EIO: drop the rest
                return;
            }
            if (!MayGoOnWaiting(lastProgress)) return;
            if (noRoom && !WaitWritable(lastProgress)) return;
        }
    }

    // Whether a write the line has not taken yet may be tried again. The call ending on a
    // signal does not wait for a line that takes nothing: the rest is dropped and the line
    // counts as gone, so the kit goes on to its save and the exit. Nor does a line that has
    // taken nothing for the stalled-line limit: it is gone.
    bool MayGoOnWaiting(std::chrono::steady_clock::time_point lastProgress) {
        if (EndSignalReceived() || std::chrono::steady_clock::now() - lastProgress >= stalledLineLimit) {
            lost_ = true;
            return false;
        }
        return !(carrierMode_ == CarrierMode::Watched && LineDown());
    }

    // Waits for room on the line a tick at a time, giving up as MayGoOnWaiting says.
    bool WaitWritable(std::chrono::steady_clock::time_point lastProgress) {
        for (;;) {
            if (!MayGoOnWaiting(lastProgress)) return false;
            pollfd ready{out_, POLLOUT, 0};
            const int r = poll(&ready, 1, kTickMs);
            if (r > 0) {
                if (ready.revents & (POLLERR | POLLHUP | POLLNVAL)) {
                    lost_ = true;
                    return false;
                }
                return true;
            }
            if (r < 0 && errno != EINTR) {
                lost_ = true;
                return false;
            }
        }
    }

    static bool IsBlocking(int fd) {
        const int flags = fcntl(fd, F_GETFL);
        return flags >= 0 && (flags & O_NONBLOCK) == 0;
    }

    bool ownsFds_;
    bool inSocket_;
    bool outSocket_;
    std::unique_ptr<TelnetCodec> telnet_;
    std::string input_;
    size_t head_ = 0;
    std::string pending_;  // gathered output, not yet written
    bool lost_ = false;
    bool hungUp_ = false;
    bool closed_ = false;
    CarrierMode carrierMode_ = CarrierMode::Ignored;
    std::vector<std::pair<int, termios>> savedModes_;
};

// A serial device: raw, CTS/RTS flow control, carrier from DCD, hang-up by dropping DTR.
class TtyChannel : public FdChannel {
public:
    explicit TtyChannel(int fd) : FdChannel(fd, fd, true) {}

    void SetDtr(bool on) override {
        if (!IsOpen()) return;
        if (!on) Flush();
        int bits = TIOCM_DTR;
        ioctl(in_, on ? TIOCMBIS : TIOCMBIC, &bits);
    }
    void FlushInput() override {
        if (IsOpen()) tcflush(in_, TCIFLUSH);
        FdChannel::FlushInput();
    }

protected:
    bool LineDown() override {
        if (!IsOpen()) return false;
        int bits = 0;
        // A device without modem lines (a pty, some adapters) cannot tell: read as carrier up.
        if (ioctl(in_, TIOCMGET, &bits) != 0) return false;
        return (bits & TIOCM_CAR) == 0;
    }
};

// UTF-8 for the caller, CP437 for the kit.
class Utf8Channel : public CallerChannel {
public:
    explicit Utf8Channel(std::unique_ptr<CallerChannel> inner) : inner_(std::move(inner)) {}

    bool IsOpen() const override { return inner_->IsOpen(); }
    void SetCarrierMode(CarrierMode mode) override { inner_->SetCarrierMode(mode); }
    void Send(std::string_view bytes) override { inner_->Send(Cp437ToUtf8(bytes)); }
    void Flush() override { inner_->Flush(); }
    bool CharsWaiting() override {
        while (head_ == decoded_.size() && inner_->CharsWaiting()) Decode(static_cast<uint8_t>(inner_->ReadChar()));
        return head_ < decoded_.size();
    }
    int ReadChar() override {
        if (!CharsWaiting()) return 0;
        const auto byte = static_cast<unsigned char>(decoded_[head_++]);
        if (head_ == decoded_.size()) {
            decoded_.clear();
            head_ = 0;
        }
        return byte;
    }
    bool CarrierLost() override { return inner_->CarrierLost(); }
    void SetDtr(bool on) override { inner_->SetDtr(on); }
    void FlushInput() override {
        inner_->FlushInput();
        decoded_.clear();
        head_ = 0;
        utf8_.Reset();
    }
    void Close() override { inner_->Close(); }
    int PollFd() const override { return inner_->PollFd(); }

private:
    // A byte that is no character, or a character the code page lacks, reaches the kit as "?".
    void Decode(uint8_t byte) {
        switch (utf8_.Take(byte)) {
            case common::Utf8Decoder::Step::More: return;
            case common::Utf8Decoder::Step::Broken: decoded_.push_back('?'); return;
            case common::Utf8Decoder::Step::CutShort:
                decoded_.push_back('?');
                Decode(byte);
                return;
            case common::Utf8Decoder::Step::Character: break;
        }
        const char32_t code = utf8_.Character();
        if (code >= 0x80 && code <= 0x9F)
            AppendC1Control(code);
        else
            decoded_.push_back(static_cast<char>(common::UnicodeToCp437(code).value_or('?')));
    }
    // A C1 control (U+0080..U+009F) is no character a caller types: the ones that open a
    // sequence or a string, or end a string, reach the key decoder in their 7-bit form (ESC
    // and the byte 0x40 lower), where they are passed over as the 7-bit ones are; the rest
    // (index, next line, the single shifts, ...) mean nothing to a door and are dropped.
    void AppendC1Control(uint32_t code) {
        const char seven = static_cast<char>(code - 0x40);
        switch (seven) {
            case '[':   // CSI
            case 'O':   // SS3
            case ']':   // OSC
            case 'P':   // DCS
            case 'X':   // SOS
            case '^':   // PM
            case '_':   // APC
            case '\\':  // ST
                decoded_.push_back('\x1b');
                decoded_.push_back(seven);
                break;
            default: break;
        }
    }

    std::unique_ptr<CallerChannel> inner_;
    std::string decoded_;
    size_t head_ = 0;
    common::Utf8Decoder utf8_;
};

void SetCloseOnExec(int fd) {
    if (fd > 2) {
        const int flags = fcntl(fd, F_GETFD);
        if (flags >= 0) fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}

}  // namespace

void SetStalledLineLimit(std::chrono::milliseconds limit) { stalledLineLimit = limit; }

bool IsSocketFd(int fd) {
    if (fd < 0) return false;
    int type = 0;
    socklen_t length = sizeof type;
    return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0;
}

bool IsOpenFd(int fd) { return fd >= 0 && fcntl(fd, F_GETFD) != -1; }

std::unique_ptr<CallerChannel> MakeClosedChannel() { return std::make_unique<ClosedChannel>(); }

std::unique_ptr<CallerChannel> MakeStreamChannel(int inFd, int outFd, bool telnet) {
    return MakeStreamChannel(inFd, outFd, telnet ? LineTelnet::kNegotiating : LineTelnet::kNone);
}

std::unique_ptr<CallerChannel> MakeStreamChannel(int inFd, int outFd, LineTelnet telnet) {
    // Child programs must never inherit the caller's line.
    SetCloseOnExec(inFd);
    SetCloseOnExec(outFd);
    auto channel = std::make_unique<FdChannel>(inFd, outFd, true);
    // A BBS that runs the door on a pseudo-terminal leaves it in cooked mode: the caller's keys
    // would be echoed by the kernel, held back until Enter, or turned into signals.
    termios saved{};
    if (isatty(inFd) && MakeRaw(inFd, 0, &saved)) channel->RememberModes(inFd, saved);
    if (outFd != inFd && isatty(outFd) && MakeRaw(outFd, 0, &saved)) channel->RememberModes(outFd, saved);
    if (telnet == LineTelnet::kNegotiating) {
        channel->StartTelnet(TelnetCodec::Role::kNegotiating);
        channel->Flush();  // the offers go before the first screen is even drawn
    } else if (telnet == LineTelnet::kPassive) {
        channel->StartTelnet(TelnetCodec::Role::kPassive);
    }
    return channel;
}

std::unique_ptr<CallerChannel> MakeTtyChannel(const std::string& device, std::string* error) {
    // O_NONBLOCK: opening must not wait for a carrier; writes that find no room are polled.
    const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = "cannot open " + device + ": " + std::strerror(errno);
        return nullptr;
    }
    if (!isatty(fd)) {
        close(fd);
        if (error) *error = device + " is not a serial device";
        return nullptr;
    }
    auto channel = std::make_unique<TtyChannel>(fd);
    termios saved{};
    if (!MakeRaw(fd, CRTSCTS, &saved)) {
        if (error) *error = "cannot set up " + device + ": " + std::strerror(errno);
        return nullptr;
    }
    channel->RememberModes(fd, saved);
    return channel;
}

std::unique_ptr<CallerChannel> MakeUtf8Channel(std::unique_ptr<CallerChannel> inner) {
    return std::make_unique<Utf8Channel>(std::move(inner));
}

}  // namespace doorkit
