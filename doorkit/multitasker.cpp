// doorkit/multitasker.cpp — idle time. There is no DOS multitasker to find on Linux; giving the
// processor away is simply blocking in poll() until the caller, the sysop or a signal stirs, or
// the time is up: a tick for the kit's busy loops (pause, chat), up to the next thing that falls
// due for an idle wait for input. No wait of the kit ever spins.
#include <vector>

#include "doorkit/doorkit.h"
#include "doorkit/kitinternal.h"
#include "doorkit/kitstate.h"
#include "doorkit/log.h"
#include "doorkit/platform/host.h"
#include "doorkit/platform/platform.h"

namespace doorkit {

namespace {

// The sysop's terminal went away during the call: it would wake every poll at once from now on.
// The call goes on without a console, as a remote call without --console does.
void DropConsole() {
    Platform& platform = ThePlatform();
    platform.console.reset();
    SetConsoleTerminal("");
    DoorSysopNote("the sysop console hung up; the call goes on without it");
}

}  // namespace

int DetectMultitasker() { return 0; }

void ReleaseTimeSlice() { WaitForActivity(1, false); }

int32_t TicksBetween(int32_t from, int32_t to) {
    int32_t ticks = to - from;
    if (ticks < 0) ticks += kTicksPerDay;
    return ticks;
}

void WaitForActivity(int ticks, bool callerBytesEnd) {
    Platform& platform = ThePlatform();
    std::vector<int> fds;
    fds.reserve(3);
    // Take in what is already readable first, so the poll sleeps until something new arrives
    // rather than waking at once for bytes the kit has not asked for yet. What the look found
    // (and so took off the descriptor) must not be slept on.
    bool pending = false;
    if (platform.channel) {
        platform.channel->CarrierLost();  // reads whatever the descriptor holds
        if (platform.channel->CharsWaiting() && callerBytesEnd) pending = true;
        if (const int fd = platform.channel->PollFd(); fd >= 0) fds.push_back(fd);
    }
    if (platform.console && !kit.inShell && platform.console->HungUp()) DropConsole();
    if (platform.console) {
        // While the shell runs the sysop's Alt keys wait; nothing else leaves a key unread.
        if (const auto key = platform.console->PeekKey(); key && !(key->alt && kit.inShell)) pending = true;
        if (const int fd = platform.console->PollFd(); fd >= 0) fds.push_back(fd);
    }
    if (EndSignalReceived()) {
        DrainSignalWake();
        pending = true;
    }
    if (const int fd = SignalWakeFd(); fd >= 0) fds.push_back(fd);
    PresentLocalScreen();
    if (platform.channel) platform.channel->Flush();
    RunFirstWaitTask();
    if (!pending) platform.clock->WaitTicks(ticks, fds);
}

void WaitTickChanges(int ticks) {
    if (ticks <= 0) return;
    PresentLocalScreen();
    if (ThePlatform().channel) ThePlatform().channel->Flush();
    RunFirstWaitTask();
    TickClock& clock = *ThePlatform().clock;
    const int32_t start = clock.Now();
    for (;;) {
        const int32_t passed = TicksBetween(start, clock.Now());
        if (passed >= ticks) return;
        clock.WaitTicks(ticks - passed, {});
    }
}

}  // namespace doorkit
