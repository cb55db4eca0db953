// tests/tools/time64_clock.cpp — preloaded after libfaketime into a door built with a 64-bit
// time_t on a 32-bit architecture (armhf), when a black-box test runs it on a faked clock.
// glibc gives such a program the clock through its 64-bit entry points (__time64,
// __clock_gettime64, __gettimeofday64), which Debian 12's libfaketime does not stand in for:
// the door would read the real clock where the test set another. These answer through the
// 32-bit calls, which libfaketime does fake. The tests' faked moments lie before 2038, where
// the 32-bit calls still hold them.
//
// Built without _TIME_BITS=64 (see CMakeLists.txt), so that clock_gettime here is the 32-bit
// call and not this file's own __clock_gettime64 again.
#include <sys/time.h>
#include <time.h>

#include <cstdint>

extern "C" {

// glibc's struct __timespec64 and struct __timeval64 on a 32-bit little-endian architecture.
struct Timespec64 {
    std::int64_t seconds;
    std::int32_t nanoseconds;
    std::int32_t padding;
};
struct Timeval64 {
    std::int64_t seconds;
    std::int64_t microseconds;
};

__attribute__((visibility("default"))) int __clock_gettime64(clockid_t clock, Timespec64* out) {
    timespec now{};
    const int status = clock_gettime(clock, &now);
    if (status == 0 && out != nullptr) *out = Timespec64{now.tv_sec, static_cast<std::int32_t>(now.tv_nsec), 0};
    return status;
}

__attribute__((visibility("default"))) std::int64_t __time64(std::int64_t* out) {
    Timespec64 now{};
    if (__clock_gettime64(CLOCK_REALTIME, &now) != 0) return -1;
    if (out != nullptr) *out = now.seconds;
    return now.seconds;
}

__attribute__((visibility("default"))) int __gettimeofday64(Timeval64* out, void* zone) {
    (void)zone;
    Timespec64 now{};
    const int status = __clock_gettime64(CLOCK_REALTIME, &now);
    if (status == 0 && out != nullptr) *out = Timeval64{now.seconds, now.nanoseconds / 1000};
    return status;
}
}
