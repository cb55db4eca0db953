// publish/standings.cpp — publishing the month's standings after each save.
#include "publish/standings.h"

#include <optional>

#include "publish/bulletins.h"
#include "store/leaguelink.h"
#include "publish/leaguestandings.h"
#include "publish/web.h"
#include "store/publisher.h"

namespace game {

void PublishStandings(const PlayerTable& table) {
    const World& w = TheWorld();
    WriteBulletins(table);
    // In a league: this board's packet follows the player file save by save, and its rows go
    // into the league table before anything shows that table, so the league bulletins and the
    // web files' league block show this board's part at once. One read of the table serves both;
    // a damaged one is a note, and the web files then go out without their league block.
    PublishLeagueStandings(table);
    std::optional<WebLeague> webLeague;
    if (w.league && (LeagueBulletinsWanted() || WebFilesWanted(w))) {
        if (const auto leagueTable = LeagueTableOrNote()) {
            WriteLeagueBulletins(*leagueTable);
            webLeague = WebLeagueOf(*leagueTable, TableMonth(table), *w.league);
        }
    }
    PublishWebFiles(table, w, webLeague ? &*webLeague : nullptr);
}

void InstallPublisher() {
    SetPublisher({PublishStandings, [] { WriteLeagueBulletins(); }});
}

}  // namespace game
