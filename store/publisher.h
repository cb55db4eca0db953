// store/publisher.h — what the store tells whoever publishes from its files: a player table has
// just been written (under the door's lock, once it is on the disk), a month's table is about to be
// replaced by the next month's, or the league table has taken in other boards' packets. The store knows nothing of bulletins, web files or packets' bulletins;
// the program installs its publisher once at start (publish/standings.h), and a program or test
// that installs none publishes nothing.
#pragma once
#include <functional>

#include "formats/playerfile.h"
#include "state/gamestate.h"

namespace store {

// Each is handed the state of the program that wrote: what it publishes by (VEXLO.CFG's
// bulletins, VEXLO.INI's web files, the league) is read there. The league's member list may be
// read on the way, so the state is not const.
struct Publisher {
    std::function<void(state::World&, const formats::PlayerTable&)> tableWritten;
    std::function<void(state::World&)> leagueMerged;
    std::function<void(state::World&, const formats::PlayerTable&)> monthClosing;
};

void SetPublisher(Publisher publisher);
// Hands `table`, the table the player file has just been given, to the publisher.
void PublishTable(state::World& world, const formats::PlayerTable& table);
// Hands `table`, the closing month's table, to the publisher before the monthly maintenance
// writes the new month's over it (under the door's lock), so what it keeps of the month is kept
// before the new month's standings are published.
void PublishMonthClosing(state::World& world, const formats::PlayerTable& table);
// Tells the publisher that the league table changed.
void PublishLeagueMerge(state::World& world);

}  // namespace store
