// doorkit/platform/platform.h — what stands in on Linux for the BIOS tick counter, the serial
// port kit, the video memory and keyboard, and the DOS date. Every piece is an interface so that
// tests can put fakes in its place; `ThePlatform()` holds the ones in use.
#pragma once
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace doorkit {

struct ScreenBuffer;

inline constexpr int32_t kTicksPerDay = 1573040;  // BIOS counter wraps here at midnight

// Ticks of 1/18.2 s.
class TickClock {
public:
    virtual ~TickClock() = default;
    // The BIOS-style tick count; a fake may wrap it at kTicksPerDay.
    virtual int32_t Now() = 0;
    // Blocks until one of `fds` is readable (or hung up) or `ticks` ticks have passed. This is
    // the only way the kit ever waits; a fake advances its time instead.
    virtual void WaitTicks(int ticks, const std::vector<int>& fds) = 0;
};

// Whether the line's sends watch the carrier: once it is down, nothing more is sent.
enum class CarrierMode { Ignored, Watched };

// The line to the caller: the serial-port kit's operations.
class CallerChannel {
public:
    virtual ~CallerChannel() = default;
    virtual bool IsOpen() const = 0;  // false for a local call
    virtual void SetCarrierMode(CarrierMode mode) = 0;
    virtual void Send(std::string_view bytes) = 0;  // drops what it cannot send
    // Sends what Send() has gathered. The kit calls it before every wait and before the line
    // changes hands; a channel that sends at once has nothing to do.
    virtual void Flush() {}
    virtual bool CharsWaiting() = 0;
    virtual int ReadChar() = 0;      // 0..255, 0 when none waits
    virtual bool CarrierLost() = 0;  // false when closed
    virtual void SetDtr(bool on) = 0;
    virtual void FlushInput() = 0;
    virtual void Close() = 0;
    virtual int PollFd() const = 0;  // -1 when there is nothing to poll
};

// A key from the sysop's keyboard: one byte, or NUL + BIOS scan code for an extended key.
struct LocalKey {
    std::string bytes;
    bool alt = false;  // typed with Alt held: only these can be sysop commands
};

// The sysop's console: draws the local screen and reads the local keyboard.
class Console {
public:
    virtual ~Console() = default;
    virtual void Present(const ScreenBuffer& screen) = 0;  // redraw the changed cells
    virtual std::optional<LocalKey> PeekKey() = 0;         // reads pending input, does not take
    virtual void DropKey() = 0;                            // takes the key PeekKey showed
    virtual void Bell() = 0;
    virtual void Suspend() = 0;  // give the terminal back (shell, child program)
    virtual void Resume() = 0;   // take it again and redraw everything
    virtual void Redraw() {}     // another program wrote over the screen: draw all of it again
    virtual int PollFd() const = 0;
    virtual void Message(std::string_view line) = 0;  // a line for the sysop outside the window
    // True once the console's terminal has gone away (hung up, closed, read at its end): the kit
    // then drops the console and the call goes on without one.
    virtual bool HungUp() { return false; }
};

// Today's local date as mm-dd-yyyy, and the moment itself for what records when it was written.
class DateSource {
public:
    virtual ~DateSource() = default;
    virtual std::string Today() = 0;
    // The local date and time with its offset from UTC (IsoDateTime of the system clock).
    virtual std::string NowIso();
};

// `local` as ISO 8601 to the second with its offset from UTC: "2026-03-14T15:04:05-05:00", and
// "+00:00" for UTC itself.
std::string IsoDateTime(const std::tm& local);

struct Platform {
    std::unique_ptr<TickClock> clock;
    std::unique_ptr<CallerChannel> channel;  // never null: a closed channel for a local call
    std::unique_ptr<Console> console;        // null when there is no sysop console
    std::unique_ptr<DateSource> date;
};

Platform& ThePlatform();

// Real implementations (doorkit/platform/*.cpp).
std::unique_ptr<TickClock> MakeSteadyTickClock();
std::unique_ptr<DateSource> MakeSystemDate();
std::unique_ptr<CallerChannel> MakeClosedChannel();
// The telnet a byte stream carries: none, passive (strip what arrives, send no command, double
// 0xFF once the caller has sent one) or negotiating (we offer and answer options ourselves).
enum class LineTelnet { kNone, kPassive, kNegotiating };
std::unique_ptr<CallerChannel> MakeStreamChannel(int inFd, int outFd, LineTelnet telnet);
// `telnet` true: negotiating; false: none.
std::unique_ptr<CallerChannel> MakeStreamChannel(int inFd, int outFd, bool telnet);
[[nodiscard]] std::unique_ptr<CallerChannel> MakeTtyChannel(const std::string& device, std::string* error);
// On failure `error` says why; on success it may hold a note for the sysop (a terminal type
// without a description, driven as a plain ANSI terminal instead).
[[nodiscard]] std::unique_ptr<Console> MakeCursesConsole(const std::string& tty, std::string* error);

// Runs a program directly (no shell) and waits for it. With `interactive` it gets the console's
// terminal (which is suspended meanwhile); otherwise its output goes to /dev/null.
// Returns the exit status, or -1 when it could not be started.
int RunChildProgram(const std::vector<std::string>& argv, bool interactive);

// Runs a program that only shows its progress (it reads no keys) and waits for it. With a
// console it writes over the console's own screen, which is drawn again afterwards, so nothing
// it showed is left on the sysop's terminal once the call ends; without one its output goes to
// /dev/null. Returns as RunChildProgram does.
int RunShownProgram(const std::vector<std::string>& argv);

}  // namespace doorkit
