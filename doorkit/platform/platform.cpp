// doorkit/platform/platform.cpp — the platform pieces in use.
#include "doorkit/platform/platform.h"

namespace doorkit {

Platform& ThePlatform() {
    static Platform platform;
    return platform;
}

}  // namespace doorkit
