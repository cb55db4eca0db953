// game/prompt.cpp — the game's one-key prompts.
#include "game/prompt.h"

#include <cctype>

#include "doorkit/doorkit.h"
#include "state/gamestate.h"

namespace game {

char GetChoiceKey(std::string_view allowed) {
    for (;;) {
        doorkit::DoorWaitInput();
        const std::string key = doorkit::DoorPollKey();
        if (key.size() != 1) continue;  // nothing, or an extended key
        // Without the cast, a byte above 127 could reach toupper as a negative value, which is
        // undefined.
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
        if (c != '\0' && allowed.find(c) != std::string_view::npos) return c;
    }
}

char ConfirmYesNo() {
    // Clearing starts at column 3; the prompt's two leading blanks cover columns 1 and 2.
    ClearPromptLine();
    doorkit::DoorPrintAt("@X0E  Sure  (Y/N)   ? ", kPromptRow, 1, 15, 0);
    return GetChoiceKey("YN");
}

// Reaches column 76; text beyond it stays.
void ClearPromptLine() { doorkit::DoorPrintAt(std::string(74, ' '), kPromptRow, kPromptColumn, 15, 0); }

void BeepTimes(int n) {
    for (int i = 0; i < n; ++i) {
        // Only the exact text "YES" rings here; the caller's bell sounds regardless.
        if (state::TheWorld().config.localSound == "YES") doorkit::DoorLocalBell();
        doorkit::DoorBeep();
    }
}

}  // namespace game
