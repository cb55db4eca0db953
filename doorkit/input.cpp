// doorkit/input.cpp — STUB: keys and waits without the clock. Replaced by the real input.
#include "doorkit/doorkit.h"
#include "doorkit/platform/platform.h"

namespace doorkit {

void DoorStartClock() {}
int DoorMinutesLeft() { return std::atoi(kit.texts[35].c_str()); }
void DoorCheckTime(int) {}
void DoorResetIdle() {}
std::string DoorPollKey() {
    auto& p = ThePlatform();
    if (p.console) {
        if (auto key = p.console->PeekKey()) { p.console->DropKey(); return key->bytes; }
    }
    if (p.channel && p.channel->CharsWaiting()) return std::string(1, static_cast<char>(p.channel->ReadChar()));
    return {};
}
int DoorInputReady() {
    DoorPoll();
    auto& p = ThePlatform();
    if (p.console && p.console->PeekKey()) return 1;
    return p.channel && p.channel->CharsWaiting() ? 2 : 0;
}
void DoorWaitInput() {
    while (!DoorInputReady()) ThePlatform().clock->WaitTicks(1, {});
}
std::string DoorGetKey() {
    for (;;) {
        DoorWaitInput();
        std::string key = DoorPollKey();
        if (!key.empty()) return key;
    }
}
std::string DoorReadLine(std::string_view prompt, int, int, int maxLen) {
    DoorPrint(prompt);
    std::string result;
    for (;;) {
        std::string key = DoorGetKey();
        if (key[0] == '\r') break;
        if (static_cast<int>(result.size()) < (maxLen < 0 ? -maxLen : maxLen)) result += key[0];
    }
    return result;
}
void DoorCarrierLost() { DoorExit(); }
void DoorPause(int seconds) { ThePlatform().clock->WaitTicks(seconds * 18, {}); }
void DoorLocalBell() { if (ThePlatform().console) ThePlatform().console->Bell(); }

}  // namespace doorkit
