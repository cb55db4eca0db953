// doorkit/platform/date.cpp — today's local date as mm-dd-yyyy, read from the system clock each
// time (so faketime drives it in tests).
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

std::unique_ptr<DateSource> MakeSystemDate() { return std::make_unique<SystemDate>(); }

}  // namespace doorkit
