// game/standings.cpp — publishing the month's standings after each save.
#include "game/standings.h"

#include "game/bulletins.h"
#include "game/leaguelink.h"
#include "game/leaguescreen.h"
#include "game/web.h"

namespace game {

void PublishStandings(const PlayerTable& table) {
    WriteBulletins(table);
    PublishWebFiles(table, TheWorld());
    // In a league: this board's packet follows the player file save by save, and the league's
    // bulletins show this board's part of it at once.
    PublishLeagueStandings(table);
    WriteLeagueBulletins();
}

}  // namespace game
