// doorkit/platform/clock.cpp — the tick clock: 18.2 ticks a second counted from the monotonic
// clock, so a changed wall clock never shortens or lengthens a call. It starts at 0 when the
// program starts and does not wrap within any call.
#include <poll.h>

#include <chrono>

#include "doorkit/platform/platform.h"

namespace doorkit {
namespace {

using SteadyClock = std::chrono::steady_clock;
// 182 ticks are exactly 10 s. Splitting off whole 10-second blocks keeps the products small.
constexpr int64_t kNanosPerBlock = 10'000'000'000LL;
constexpr int64_t kTicksPerBlock = 182;

class SteadyTickClock : public TickClock {
public:
    SteadyTickClock() : origin_(SteadyClock::now()) {}

    int32_t Now() override { return TickAt(SteadyClock::now()); }

    // Returns once the counter has moved `ticks` times, or sooner when an fd is readable or a
    // signal arrives. ticks <= 0 only looks at the fds.
    void WaitTicks(int ticks, const std::vector<int>& fds) override {
        const auto now = SteadyClock::now();
        int timeoutMs = 0;
        if (ticks > 0) {
            const int64_t targetTick = static_cast<int64_t>(TickAt(now)) + ticks;
            const auto target = origin_ + std::chrono::nanoseconds(TickStartNanos(targetTick));
            const auto remaining = std::chrono::duration_cast<std::chrono::microseconds>(target - now);
            timeoutMs = static_cast<int>((remaining.count() + 999) / 1000);
            if (timeoutMs < 0) timeoutMs = 0;
        }
        pollfd set[8];
        nfds_t count = 0;
        for (int fd : fds) {
            if (fd < 0 || count == 8) continue;
            set[count++] = pollfd{fd, POLLIN, 0};
        }
        // EINTR just means a signal woke us: the caller looks at the flag.
        poll(set, count, timeoutMs);
    }

private:
    int32_t TickAt(SteadyClock::time_point t) const {
        const int64_t nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(t - origin_).count();
        const int64_t ticks =
            nanos / kNanosPerBlock * kTicksPerBlock + nanos % kNanosPerBlock * kTicksPerBlock / kNanosPerBlock;
        return static_cast<int32_t>(ticks);
    }
    // The first nanosecond at which the counter shows `tick`.
    static int64_t TickStartNanos(int64_t tick) {
        return tick / kTicksPerBlock * kNanosPerBlock +
               (tick % kTicksPerBlock * kNanosPerBlock + kTicksPerBlock - 1) / kTicksPerBlock;
    }
    SteadyClock::time_point origin_;
};

}  // namespace

std::unique_ptr<TickClock> MakeSteadyTickClock() { return std::make_unique<SteadyTickClock>(); }

}  // namespace doorkit
