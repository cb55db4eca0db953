// publish/standings.h — what the door publishes from the month's table for the BBS to show: the
// plain and the colour-coded bulletin, the web page and JSON file VEXLO.INI names, and in a league
// this board's score packet and the league bulletins. Everything
// published is written at the same moments and from the same table, so it all tells one story.
#pragma once
#include "state/gamestate.h"

namespace publish {

// Writes everything published from `table`, the table the player file has just been given, by
// what `world` holds: VEXLO.CFG's bulletins, VEXLO.INI's web files, the league (whose member
// list is read then if it was not yet).
// Called only from the one write of the player file (store/playerstore.cpp), which every save goes
// through (the score update, the save on the way out of a call, the monthly maintenance), with
// the door directory's lock held and only after the write succeeded. So the last save's
// standings are the ones that stay, and nothing is published from a table that was refused or
// not written. Something else to publish (another file, a packet) is one more call here. A piece
// that cannot be written is skipped with a note for the sysop; nothing here ends the call.
void PublishStandings(state::World& world, const formats::PlayerTable& table);

// At the monthly maintenance, before the new month's table is written: keeps the closing month's
// web files under names of their own and its champion in the list of past months, by `world`'s
// VEXLO.INI and league.
void KeepMonthsStandings(state::World& world, const formats::PlayerTable& table);

// The VEXLO.JSON text of `table` as it stands now, whether or not [web] names a JSON file:
// `vexlo players --json` gives scripts the same fields the web files do. In a league (with the
// league table readable) its block is filled in as on the board's page. `world` gives the BBS's
// name, VEXLO.INI and the league.
std::string StandingsJson(const state::World& world, const formats::PlayerTable& table);

// Makes PublishStandings the store's publisher, KeepMonthsStandings what the closing month gets,
// and the league bulletins what follows a merge of other boards' packets. Every program that
// writes the player file calls it once at start.
void InstallPublisher();

}  // namespace publish
