// doorkit/status.cpp — STUB: carrier check only. Replaced by the status line and sysop keys.
#include "doorkit/doorkit.h"
#include "doorkit/platform/platform.h"

namespace doorkit {

void DoorRedrawStatus() {}
void DoorStatusMessage(std::string_view) {}
void DoorPoll() {
    auto& p = ThePlatform();
    if (p.channel && p.channel->CarrierLost()) DoorCarrierLost();
}
void DoorChat() {}
int DetectMultitasker() { return 0; }
void ReleaseTimeSlice() {}

}  // namespace doorkit
