// doorkit/platform/signals.cpp — SIGTERM, SIGHUP, SIGINT and SIGQUIT as a flag and a self-pipe:
// the handler only records the signal and wakes the poll; the kit ends the call at its next look,
// through the same orderly path as a dropped line.
//
// SIGINT and SIGQUIT come from the terminal's ^C and ^\: while the caller's line is raw they are
// bytes, but once the door has given a pty back in its cooked state, a caller's (or line
// noise's) byte in the last moments of the exit would otherwise kill the door, and ^\ with a
// core dump.
#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "doorkit/platform/host.h"

namespace doorkit {
namespace {

volatile sig_atomic_t endSignal = 0;
int wakePipe[2] = {-1, -1};

extern "C" void OnEndSignal(int signalNumber) {
    const int savedErrno = errno;
    if (endSignal == 0) endSignal = signalNumber;
    if (wakePipe[1] >= 0) {
        const char byte = 1;
        // Nothing to do when the pipe is full: the poll is awake already.
        [[maybe_unused]] const ssize_t written = write(wakePipe[1], &byte, 1);
    }
    errno = savedErrno;
}

// The timer's signal only has to interrupt a blocked write.
extern "C" void OnWriteTimer(int) {}

constexpr long kTickMicroseconds = 55'000;

void SetWriteTimer(long microseconds) {
    itimerval timer{};
    timer.it_interval.tv_usec = microseconds;
    timer.it_value.tv_usec = microseconds;
    setitimer(ITIMER_REAL, &timer, nullptr);
}

}  // namespace

InterruptedWrites::InterruptedWrites() {
    struct sigaction action {};
    action.sa_handler = OnWriteTimer;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: the write must come back
    if (sigaction(SIGALRM, &action, nullptr) == 0) SetWriteTimer(kTickMicroseconds);
}

InterruptedWrites::~InterruptedWrites() {
    SetWriteTimer(0);
    // A tick already on its way is dropped, so it cannot cut short anything after the write.
    std::signal(SIGALRM, SIG_IGN);
}

void InstallSignalHandlers() {
    std::signal(SIGPIPE, SIG_IGN);
    if (wakePipe[0] < 0 && pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        wakePipe[0] = wakePipe[1] = -1;
    }
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a write blocked on a stuck line returns EINTR and can give up.
    action.sa_flags = 0;
    for (int signalNumber : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) sigaction(signalNumber, &action, nullptr);
}

int SignalWakeFd() { return wakePipe[0]; }

int EndSignalReceived() { return endSignal; }

void DrainSignalWake() {
    if (wakePipe[0] < 0) return;
    char buffer[64];
    while (read(wakePipe[0], buffer, sizeof buffer) > 0) {
    }
}

void ClearEndSignal() {
    DrainSignalWake();
    endSignal = 0;
}

}  // namespace doorkit
