// game/standings.cpp — publishing the month's standings after each save.
#include "game/standings.h"

#include "game/bulletins.h"
#include "game/web.h"

namespace game {

void PublishStandings(const PlayerTable& table) {
    WriteBulletins(table);
    PublishWebFiles(table, TheWorld());
}

}  // namespace game
