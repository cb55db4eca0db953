// publish/standings.cpp — publishing the month's standings after each save.
#include "publish/standings.h"

#include <optional>

#include "common/doorlock.h"
#include "doorkit/log.h"
#include "league/table.h"
#include "publish/bulletins.h"
#include "store/leaguelink.h"
#include "publish/leaguestandings.h"
#include "publish/pastmonths.h"
#include "publish/web.h"
#include "store/playerstore.h"
#include "store/publisher.h"

namespace publish {

namespace {

// The league's block for the web files of `table`'s month; nullopt without a league, without web
// files, or with a damaged league table (a note).
std::optional<WebLeague> WebLeagueFor(state::World& w, const formats::PlayerTable& table) {
    store::NeedLeagueMembers(w.league);
    if (!w.league || !WebFilesWanted(w)) return std::nullopt;
    const auto leagueTable = LeagueTableOrNote();
    if (!leagueTable) return std::nullopt;
    return WebLeagueOf(*leagueTable, store::TableMonth(table), *w.league);
}

// What is made from the league table after a save (the league bulletins, the web files with their
// league block), under the table's lock, once the table holds this board's rows: one read of the
// table serves both; a damaged one is a note, and the web files then go out without their league
// block. The web files come from the player file as it then stands, so a save of another node's
// that came in between is shown by them, never undone.
void PublishFromLeagueTable(state::World& w) {
    const bool bulletins = LeagueBulletinsWanted(w.league);
    const bool web = WebFilesWanted(w);
    if (!w.league || (!bulletins && !web)) return;
    common::DoorDirLock lock(".", league::kTableLockFileName);
    if (!lock.held()) {
        doorkit::DoorSysopNote("league: " + lock.error() +
                               "; the league bulletins and web files are written again at the next save");
        return;
    }
    std::optional<formats::PlayerTable> players;
    if (web) {
        std::string why;
        players = store::CurrentPlayerTable(w, &why);
        if (!players)
            doorkit::DoorSysopNote("The web files were not written: the player file cannot be read (" + why + ")");
    }
    std::optional<WebLeague> webLeague;
    if (const auto leagueTable = LeagueTableOrNote()) {
        if (bulletins) WriteLeagueBulletins(w.league, *leagueTable);
        if (players) webLeague = WebLeagueOf(*leagueTable, store::TableMonth(*players), *w.league);
    }
    if (players) PublishWebFiles(*players, w, webLeague ? &*webLeague : nullptr);
}

}  // namespace

void PublishStandings(state::World& w, const formats::PlayerTable& table) {
    WriteBulletins(w.config, table);
    if (!w.league) {
        PublishWebFiles(table, w, nullptr);
        return;
    }
    // In a league this board's packet and its own record follow the player file save by save,
    // under its lock: a few lines whatever the league's size. What the league table gives (the
    // table itself, its bulletins, the web files' league block) is made after the lock, so no
    // other node's save waits for a table of thousands of boards. The World is the program's
    // own and outlives the lock.
    store::PublishLeagueStandings(w.league, table);
    common::AfterDoorUnlock([&w] { PublishFromLeagueTable(w); });
}

void KeepMonthsStandings(state::World& w, const formats::PlayerTable& table) {
    if (!WebFilesWanted(w)) return;
    const std::optional<WebLeague> webLeague = WebLeagueFor(w, table);
    KeepClosingMonth(table, w, webLeague ? &*webLeague : nullptr);
}

std::string StandingsJson(const state::World& w, const formats::PlayerTable& table) {
    std::optional<WebLeague> webLeague;
    if (w.league) {
        if (const auto leagueTable = LeagueTableOrNote())
            webLeague = WebLeagueOf(*leagueTable, store::TableMonth(table), *w.league);
    }
    WebFacts facts;
    facts.bbsName = w.config.bbsName;
    const league::Month month = store::TableMonth(table);
    facts.month = month.month;
    facts.year = month.year;
    facts.league = webLeague ? &*webLeague : nullptr;
    facts.written = NowIso(w);
    facts.past = PastMonthsForWeb(w, facts.year, facts.month);
    return WebJson(table, facts);
}

void InstallPublisher() {
    store::SetPublisher(
        {PublishStandings, [](state::World& w) { WriteLeagueBulletins(w.league); }, KeepMonthsStandings});
}

}  // namespace publish
