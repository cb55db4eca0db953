// doorkit/chat.cpp — the sysop's chat with the caller (Alt-C): both sides type on one screen,
// lines wrap at a word, only the sysop's ESC ends it, and the chat's minutes are given back.
#include <optional>
#include <string>
#include <utility>

#include "doorkit/doorkit.h"
#include "doorkit/kitinternal.h"
#include "doorkit/kitstate.h"
#include "doorkit/log.h"

namespace doorkit {
namespace {

constexpr int kChatLineLength = 80;

enum class Typist { kNone, kSysop, kCaller };

// One chat key: a local key wins over the caller's byte of the same pass (which is dropped).
struct ChatKey {
    std::string bytes;
    bool fromSysop = false;
};

std::optional<ChatKey> NextChatKey() {
    std::optional<std::string> remote;
    if (std::string key = TakeCallerKey(); !key.empty()) remote = std::move(key);
    if (auto local = TakeOrdinaryLocalKey(); local && !local->empty()) return ChatKey{*local, true};
    if (remote) return ChatKey{*remote, false};
    return std::nullopt;
}

void ChatTypeByte(std::string& line, char byte) {
    line.push_back(byte);
    if (static_cast<int>(line.size()) < kChatLineLength) {
        DoorPrint(std::string(1, byte));
        return;
    }
    // The line is full: carry the last word over to a fresh line.
    const size_t blank = line.rfind(' ');
    if (blank == std::string::npos) {
        line.clear();
        DoorPrint(std::string(1, byte));
        return;
    }
    const int position = static_cast<int>(blank) + 1;  // counted from 1
    DoorBackspaces(kChatLineLength - 1 - position);
    DoorNewLines(1);
    line = line.substr(blank + 1);
    DoorPrint(line);
}

}  // namespace

void DoorChat() {
    const int savedMinutes = DoorMinutesLeft();
    kit.settings[kSetClockCounts] = 0;
    kit.settings[kSetChatRunning] = 1;
    DoorLog("chat started");
    Typist last = Typist::kNone;
    std::string line;
    DoorPrintLine(kit.texts[kTextChatEntered]);
    LocalWrite(kit.texts[kTextChatEscHint]);
    DoorPrintLine(kit.texts[kTextChatGreeting]);
    DoorFlushInput();
    for (;;) {
        DoorPoll();
        const auto key = NextChatKey();
        if (!key) {
            DoorPrint("");  // the time check
            WaitForActivity(1, true);
            continue;
        }
        if (key->fromSysop && last != Typist::kSysop) {
            DoorPrint(kit.texts[kTextSysopTypes]);
            last = Typist::kSysop;
        } else if (!key->fromSysop && last != Typist::kCaller) {
            DoorPrint(kit.texts[kTextCallerTypes]);
            last = Typist::kCaller;
        }
        if (key->bytes.size() != 1) continue;  // an extended key
        const char byte = key->bytes[0];
        if (byte == '\r') {
            line.clear();
            DoorNewLines(1);
        } else if (byte == 8 || byte == 127) {
            // Most terminals send DEL for the Backspace key; both rub out.
            if (!line.empty()) {
                line.pop_back();
                DoorBackspaces(1);
            }
        } else if (byte == 27) {
            if (last == Typist::kSysop) break;  // only the sysop ends the chat
        } else {
            ChatTypeByte(line, byte);
        }
    }
    DoorPrintLine(kit.texts[kTextChatEnded]);
    kit.settings[kSetAfterChatOrShell] = 1;
    kit.settings[kSetChatRunning] = 0;
    // The chat's time is given back: the clock starts again from the minutes saved.
    kit.texts[kTextMinutesLeft] = NumText(savedMinutes);
    DoorStartClock();
    kit.settings[kSetClockCounts] = 1;
    DoorResetIdle();
    DoorCheckTime();  // the clock field shows minutes again at once
    DoorLog("chat ended");
}

}  // namespace doorkit
