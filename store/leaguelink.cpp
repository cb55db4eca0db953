// store/leaguelink.cpp — the game's side of the league: settings from VEXLO.INI, the league's
// letters and games, importing at call start, publishing after each save.
#include "store/leaguelink.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "doorkit/doorkit.h"
#include "doorkit/log.h"
#include "doorkit/platform/platform.h"
#include "common/doorlock.h"
#include "common/textnumber.h"
#include "formats/doorini.h"
#include "rules/days.h"
#include "store/publisher.h"
#include "formats/playerfile.h"
#include "league/league.h"

namespace store {
namespace {

// A league event for the sysop: a note, which also goes into the log.
void LeagueNote(const std::string& line) { doorkit::DoorSysopNote("league: " + line); }

using common::FieldNumber;

std::vector<league::Standing> StandingsOf(const formats::PlayerTable& table) {
    std::vector<league::Standing> rows;
    for (int n = 2; n <= formats::kPlayerSlots; ++n) {
        const formats::PlayerRow& row = table[n];
        if (formats::IsEmptyRow(row)) continue;
        league::Standing s;
        s.name = row.playerName;
        s.total = formats::TableNumber(row.monthScore);
        s.best = formats::TableNumber(row.bestGame);
        s.days = rules::CountPlayedDays(row.dayMarks);
        s.lastOn = row.lastOnDate;
        rows.push_back(s);
    }
    return rows;
}

// Whether VEXLO.INI changed since a league bulletin was written: a member removed or renamed
// there leaves the bulletins at once, not with the next packet.
bool BulletinsOlderThanIni(const state::World& w) {
    struct stat ini {};
    if (w.ini.path.empty() || ::stat(w.ini.path.c_str(), &ini) != 0) return false;
    for (const std::string* name : {&w.league->bulletin1, &w.league->bulletin2}) {
        if (name->empty()) continue;
        const std::string found = common::ResolveFileName(*name);
        struct stat bulletin {};
        if (found.empty() || ::stat(found.c_str(), &bulletin) != 0) continue;
        if (bulletin.st_mtim.tv_sec < ini.st_mtim.tv_sec ||
            (bulletin.st_mtim.tv_sec == ini.st_mtim.tv_sec && bulletin.st_mtim.tv_nsec < ini.st_mtim.tv_nsec)) {
            return true;
        }
    }
    return false;
}

void ReportImport(state::World& w, const league::ImportReport& report) {
    for (const std::string& line : report.lines) LeagueNote(line);
    if (report.imported > 0 || BulletinsOlderThanIni(w)) PublishLeagueMerge(w);
}

}  // namespace

std::optional<league::Settings> LeagueFrom(const formats::DoorIni& ini, std::vector<std::string>& notes,
                                           MemberListRead read) {
    if (!ini.HasSection("league")) return std::nullopt;
    if (ini.readableByOthers && ini.Has("league", "key")) {
        notes.push_back(ini.path + " holds the league key but others than its owner may read it (chmod 600 " +
                        ini.path + "); this board plays outside the league until then.");
        return std::nullopt;
    }
    std::error_code ec;
    const std::string doorDir = std::filesystem::current_path(ec).string();
    auto result = league::ParseSettings([&](std::string_view key) { return ini.Values("league", key); },
                                        ec ? std::string(".") : doorDir);
    for (const std::string& problem : result.problems) notes.push_back(problem);
    if (!result.settings) {
        notes.push_back("This board plays outside the league until [league] is mended.");
        return result.settings;
    }
    if (read == MemberListRead::Later && result.settings->memberListPending) return result.settings;
    TakeMemberList(*result.settings, notes);
    return result.settings;
}

void TakeMemberList(league::Settings& settings, std::vector<std::string>& notes) {
    for (std::string& problem : league::LoadMemberList(settings)) notes.push_back(std::move(problem));
    // This board's own key may stand on its line of the member list.
    for (const std::string& problem : league::LoadSigningKey(settings)) notes.push_back("[league] " + problem);
}

void NeedLeagueMembers(std::optional<league::Settings>& league) {
    if (!league || !league->memberListPending) return;
    std::vector<std::string> notes;
    TakeMemberList(*league, notes);
    for (const std::string& note : notes) LeagueNote(note);
}

// Uses the platform's date when one is set and the system's otherwise. The text is mm-dd-yyyy, so
// "06-14-2026" gives year 2026 from position 6 and month 6 from position 0.
league::Month CurrentMonth() {
    auto& date = doorkit::ThePlatform().date;
    const std::string today = date ? date->Today() : doorkit::MakeSystemDate()->Today();
    return {FieldNumber(today, 6, 4), FieldNumber(today, 0, 2)};
}

league::Month TableMonth(const formats::PlayerTable& table) {
    const std::string& stamp = table[1].playedDate;
    const int month = FieldNumber(stamp, 0, 2);
    const int year = FieldNumber(stamp, 6, 4);
    if (month >= 1 && month <= 12 && year >= 1000) return {year, month};
    return CurrentMonth();
}

void SetUpLeague(state::World& w) {
    std::vector<std::string> notes;
    // The call shows no member until the league screen or a save: a league of thousands keeps
    // its members in a list of their own, read then.
    w.league = LeagueFrom(w.ini, notes, MemberListRead::Later);
    for (const std::string& note : notes) LeagueNote(note);
    if (!w.league) return;
    const league::Settings& s = *w.league;
    if (w.config.gamesPerDay != s.gamesPerDay || w.config.letterSet != s.letterSet) {
        LeagueNote("VEXLO.CFG says " + std::to_string(w.config.gamesPerDay) + " games a day and letter set " +
                   std::to_string(w.config.letterSet) + "; the league " + s.name + " plays " +
                   std::to_string(s.gamesPerDay) + " games a day with letter set " + std::to_string(s.letterSet) +
                   ", and so does this board.");
    }
    w.game.gamesPerDay = s.gamesPerDay;
}

std::vector<std::string> LetterGeneratorArguments(const state::World& w) {
    if (!w.league) return {};
    const league::Month month{w.date.curYear, w.date.curMonth};
    return {"--seed", std::to_string(league::MonthSeed(*w.league, month)), "--letter-set",
            std::to_string(w.league->letterSet)};
}

void ImportLeaguePackets(state::World& w) {
    if (!w.league) return;
    if (!league::ImportHasWork(*w.league)) return;
    NeedLeagueMembers(w.league);
    ReportImport(w, league::ImportInbound(*w.league, {w.date.curYear, w.date.curMonth}));
}

void PublishLeagueStandings(std::optional<league::Settings>& league, const formats::PlayerTable& table) {
    if (!league) return;
    NeedLeagueMembers(league);
    // A table just created has no month yet and no players: nothing to tell the league.
    if (FieldNumber(table[1].playedDate, 0, 2) == 0) return;
    for (const std::string& note : league::WriteStandings(*league, TableMonth(table), StandingsOf(table))) {
        LeagueNote(note);
    }
    // The table's merge and the hand-over to the mailer grow with the league: they wait for the
    // save's lock to be let go, and take the board's league as it then is (`league` is the
    // program's own, which outlives the lock).
    common::AfterDoorUnlock([&league] {
        if (!league) return;
        for (const std::string& note : league::AfterPublishing(*league)) LeagueNote(note);
    });
}

int RunLeagueImport(state::World& w) {
    w.ini = formats::ReadDoorIni(".");
    std::vector<std::string> notes = w.ini.notes;
    w.league = LeagueFrom(w.ini, notes);
    for (const std::string& note : notes) {
        std::cerr << "vexlo: " << note << "\n";
        doorkit::DoorLog("league: " + note);
    }
    if (!w.league) {
        if (!w.ini.HasSection("league")) std::cerr << "vexlo: no [league] in VEXLO.INI; nothing to import\n";
        return 1;
    }
    const league::Month month = CurrentMonth();
    w.date.curYear = month.year;
    w.date.curMonth = month.month;
    const league::ImportReport report = league::ImportInbound(*w.league, month);
    for (const std::string& line : report.lines) {
        std::cout << "vexlo: " << line << "\n";
        doorkit::DoorLog("league: " + line);
    }
    if (report.imported > 0 || BulletinsOlderThanIni(w)) PublishLeagueMerge(w);
    std::cout << "vexlo: league import: " << report.imported << " imported, " << report.refused << " refused";
    if (report.kept > 0) std::cout << ", " << report.kept << " kept for next month";
    if (report.waiting > 0) std::cout << ", " << report.waiting << " left for the next import";
    std::cout << "\n";
    if (report.trouble) {
        std::cerr << "vexlo: the league import could not do all of its work; see the lines above\n";
        return 2;
    }
    return 0;
}

}  // namespace store
