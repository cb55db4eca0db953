// game/monthstart.cpp — the monthly maintenance as a call starts it: under the door directory's
// lock, a first player file when there is none, then the new month (store/maintenance.h) with
// the caller told to wait and the log told how it went.
#include "game/monthstart.h"

#include <string>

#include "common/doorlock.h"
#include "common/plaintext.h"
#include "doorkit/doorkit.h"
#include "doorkit/log.h"
#include "formats/playerfile.h"
#include "game/startfailure.h"
#include "rules/days.h"
#include "state/gamestate.h"
#include "store/maintenance.h"
#include "store/playerstore.h"

namespace game {

void RunMonthlyMaintenance() {
    state::World& w = state::TheWorld();
    // Two nodes starting at a new month take turns here; the second finds the work done.
    common::DoorDirLock lock(".");
    if (!lock.held()) FailStartup(lock.error() + "; the monthly maintenance did not run");
    if (doorkit::FileExists(formats::kPlayerFileName)) {
        LoadTableOrFail();
        if (store::MaintenanceDone(w)) return;
    } else {
        // A first run: the fresh file's empty slot 1 makes the first champion "No One Yet".
        std::string error;
        if (!store::CreatePlayerFile(w, w.date.today, &error)) {
            FailStartup("The player file was not written: " + error + "; the monthly maintenance did not run");
        }
        LoadTableOrFail();
    }
    doorkit::DoorPrintAt(
        std::string("Running Monthly Maintenance for ") + rules::MonthName(w.date.curMonth) + ".. Please Wait", 7, 5,
        14, 0);
    int generator = -1;
    // The closed month's file stands as it was when the new one cannot be written. A call played
    // on it would put this month's scores into the month that closed: it ends here, and the next
    // call begins the month again.
    if (std::string error; !store::BeginNewMonth(w, &generator, &error)) {
        FailStartup("The player file was not written: " + error + "; the new month did not begin");
    }
    LoadTableOrFail();
    const formats::PlayerRow& champion = w.playerTable[1];
    doorkit::DoorLog("monthly maintenance for " + common::WithoutPadding(rules::MonthName(w.date.curMonth)) + " " +
                     std::to_string(w.date.curYear) + " ran: " + store::GeneratorStatusText(generator) +
                     "; new champion " + common::WithoutPadding(champion.playerName) + " with " +
                     std::to_string(formats::TableNumber(champion.bestGame)) + " points");
}

}  // namespace game
