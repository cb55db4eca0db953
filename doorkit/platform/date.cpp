// doorkit/platform/date.cpp — today's local date as mm-dd-yyyy and the moment as ISO 8601, read
// from the system clock each time (so faketime drives it in tests).
#include <cstdio>
#include <ctime>

#include "doorkit/platform/platform.h"

namespace doorkit {
namespace {

class SystemDate : public DateSource {
public:
    std::string Today() override {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char text[16];
        std::strftime(text, sizeof text, "%m-%d-%Y", &local);
        return text;
    }
};

}  // namespace

std::string DateSource::NowIso() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return IsoDateTime(local);
}

std::string IsoDateTime(const std::tm& local) {
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    // strftime's %z gives -0500; ISO 8601's extended form, which HTML's datetime wants, is -05:00.
    const long offset = local.tm_gmtoff;
    const long minutes = (offset < 0 ? -offset : offset) / 60;
    char zone[32];
    std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return std::string(text) + zone;
}

std::unique_ptr<DateSource> MakeSystemDate() { return std::make_unique<SystemDate>(); }

}  // namespace doorkit
