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
std::optional<WebLeague> WebLeagueFor(state::World& w, const formats::PlayerTable& table) {
    store::NeedLeagueMembers(w.league);
    if (!w.league || !WebFilesWanted(w)) return std::nullopt;
    const auto leagueTable = LeagueTableOrNote();
    if (!leagueTable) return std::nullopt;
    return WebLeagueOf(*leagueTable, store::TableMonth(table), *w.league);
}

}  // namespace

void PublishStandings(state::World& w, const formats::PlayerTable& table) {
    WriteBulletins(w.config, table);
    // In a league: this board's packet follows the player file save by save, and its rows go
    // into the league table before anything shows that table, so the league bulletins and the
    // web files' league block show this board's part at once. One read of the table serves both;
    // a damaged one is a note, and the web files then go out without their league block.
    store::PublishLeagueStandings(w.league, table);
    std::optional<WebLeague> webLeague;
    if (w.league && (LeagueBulletinsWanted(w.league) || WebFilesWanted(w))) {
        if (const auto leagueTable = LeagueTableOrNote()) {
            WriteLeagueBulletins(w.league, *leagueTable);
            webLeague = WebLeagueOf(*leagueTable, store::TableMonth(table), *w.league);
        }
    }
    PublishWebFiles(table, w, webLeague ? &*webLeague : nullptr);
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
