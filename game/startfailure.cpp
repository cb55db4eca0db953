// game/startfailure.cpp — the end of a call whose start finds a file the door cannot do without
// missing or broken.
#include "game/startfailure.h"

#include <string>

#include "doorkit/doorkit.h"
#include "doorkit/log.h"
#include "formats/playerfile.h"
#include "store/playerstore.h"

namespace game {

void FailStartup(const std::string& text) {
    doorkit::DoorSysopNote(text);
    doorkit::DoorPrintLine("");
    doorkit::DoorPrintLine("Sorry, VEXLO cannot run right now.");
    doorkit::DoorPrintLine("Please let the sysop know.");
    doorkit::DoorPause(3);
    doorkit::DoorExit();
}

void LoadTableOrFail() {
    std::string error;
    if (!store::LoadPlayerTable(state::TheWorld(), &error)) {
        FailStartup(error.empty() ? std::string("the player file ") + formats::kPlayerFileName + " cannot be read"
                                  : error);
    }
}

}  // namespace game
