// publish/standings.cpp — publishing the month's standings after each save.
#include "publish/standings.h"

#include <optional>

#include "publish/bulletins.h"
#include "store/leaguelink.h"
#include "publish/leaguestandings.h"
#include "publish/pastmonths.h"
#include "publish/web.h"
#include "store/publisher.h"

namespace publish {

namespace {

// The league's block for the web files of `table`'s month; nullopt without a league, without web
// files, or with a damaged league table (a note).
std::optional<WebLeague> WebLeagueFor(const formats::PlayerTable& table) {
    store::NeedLeagueMembers();
    const state::World& w = state::TheWorld();
    if (!w.league || !WebFilesWanted(w)) return std::nullopt;
    const auto leagueTable = LeagueTableOrNote();
    if (!leagueTable) return std::nullopt;
    return WebLeagueOf(*leagueTable, store::TableMonth(table), *w.league);
}

}  // namespace

void PublishStandings(const formats::PlayerTable& table) {
    const state::World& w = state::TheWorld();
    WriteBulletins(table);
    // In a league: this board's packet follows the player file save by save, and its rows go
    // into the league table before anything shows that table, so the league bulletins and the
    // web files' league block show this board's part at once. One read of the table serves both;
    // a damaged one is a note, and the web files then go out without their league block.
    store::PublishLeagueStandings(table);
    std::optional<WebLeague> webLeague;
    if (w.league && (LeagueBulletinsWanted() || WebFilesWanted(w))) {
        if (const auto leagueTable = LeagueTableOrNote()) {
            WriteLeagueBulletins(*leagueTable);
            webLeague = WebLeagueOf(*leagueTable, store::TableMonth(table), *w.league);
        }
    }
    PublishWebFiles(table, w, webLeague ? &*webLeague : nullptr);
}

void KeepMonthsStandings(const formats::PlayerTable& table) {
    const state::World& w = state::TheWorld();
    if (!WebFilesWanted(w)) return;
    const std::optional<WebLeague> webLeague = WebLeagueFor(table);
    KeepClosingMonth(table, w, webLeague ? &*webLeague : nullptr);
}

std::string StandingsJson(const formats::PlayerTable& table) {
    const state::World& w = state::TheWorld();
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
    store::SetPublisher({PublishStandings, [] { WriteLeagueBulletins(); }, KeepMonthsStandings});
}

}  // namespace publish
