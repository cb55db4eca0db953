// doorkit/platform/host.h — what the Linux host adds beside the platform interfaces: the signals
// that end a call, the console's terminal for child programs, socket detection and the UTF-8
// wrapper for a caller whose terminal does not speak CP437.
#pragma once
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "doorkit/platform/platform.h"

namespace doorkit {

// Ignores SIGPIPE (a dropped line shows up as EPIPE instead) and turns SIGTERM, SIGHUP, SIGINT
// and SIGQUIT into a flag plus a byte on a self-pipe, so a wait in poll() wakes and the kit ends
// the call in order at its next look. Safe to call more than once.
void InstallSignalHandlers();
// The read end of the self-pipe (for the poll set), or -1 before InstallSignalHandlers.
int SignalWakeFd();
// The signal that asked the call to end, or 0.
int EndSignalReceived();
// Empties the self-pipe so a poll does not wake again for the same signal.
void DrainSignalWake();
// Forgets a received signal (tests).
void ClearEndSignal();

// While one lives, a timer interrupts the process every tick (SIGALRM, handled without
// SA_RESTART), so a write to a blocking descriptor that the line does not take returns with
// EINTR or a short count instead of blocking for good. One at a time.
class InterruptedWrites {
public:
    InterruptedWrites();
    ~InterruptedWrites();
    InterruptedWrites(const InterruptedWrites&) = delete;
    InterruptedWrites& operator=(const InterruptedWrites&) = delete;
};

// The terminal an interactive child program runs on: the console's terminal device, or empty
// when the console is the program's own terminal (its standard input and output). Without a
// console, interactive children get /dev/null like the others.
void SetConsoleTerminal(const std::string& path);

// How long a line may take no byte at all, with output waiting, before the channel counts it as
// gone (two minutes unless changed). A byte stream has no carrier detect; this stands in for a
// modem dropping the carrier of a dead connection. Tests shorten it.
void SetStalledLineLimit(std::chrono::milliseconds limit);

// The caller's line, as far as it is known: what --io names before the drop file is read, the
// channel's descriptors or device once the platform is in place. Nothing for the sysop (the
// console, notes, the shell) goes to a terminal, socket or pipe that is this line.
void SetCallerLine(const std::vector<int>& fds, const std::string& device);
// True when fd, or the terminal at path, is the caller's line: the same terminal device, or the
// same open file (device and inode).
bool IsCallerLine(int fd);
bool IsCallerLinePath(const std::string& path);

// True when fd is an open socket (getsockopt SO_TYPE answers).
bool IsSocketFd(int fd);
// True when fd is an open descriptor.
bool IsOpenFd(int fd);

// Wraps a channel so that the caller receives UTF-8 instead of CP437 and its UTF-8 keys arrive
// as CP437 bytes (a character without a CP437 form arrives as "?").
std::unique_ptr<CallerChannel> MakeUtf8Channel(std::unique_ptr<CallerChannel> inner);

}  // namespace doorkit
