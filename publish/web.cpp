// publish/web.cpp — the web page and VEXLO.JSON. The page is the colour bulletin for a browser: the
// same colours (the PC palette as CSS colours) on black in a monospace font, the champion's line
// and then every player of the month, not only twelve. It carries everything it needs: inline
// CSS, no script, nothing fetched, and a content policy that forbids both, so even a page edited
// by hand cannot load anything. The table never wraps; on a narrow screen it scrolls sideways.
#include "publish/web.h"

#include <array>
#include <cctype>

#include "doorkit/cp437.h"
#include "doorkit/doorkit.h"
#include "doorkit/log.h"
#include "doorkit/platform/platform.h"
#include "common/atomicfile.h"
#include "publish/bulletins.h"
#include "formats/playerfile.h"
#include "rules/days.h"
#include "rules/ranking.h"

namespace game {
namespace {

// A write takes milliseconds; a temporary file this old is nobody's write any more.
inline constexpr std::chrono::seconds kWebTemporaryAge{10 * 60};


// The colour bulletin's @X colours, by PC colour number.
constexpr const char* kStyle = R"(
:root { color-scheme: dark; }
body { margin: 0; background: #000000; color: #55FFFF;
       font-family: "DejaVu Sans Mono", "Liberation Mono", Menlo, Consolas, monospace;
       font-size: 16px; line-height: 1.3; }
main { padding: 16px; }
h1 { margin: 0; font-size: 1.5em; font-weight: bold; color: #FFFF55; letter-spacing: 0.5em; }
h2 { margin: 24px 0 8px; font-size: 1em; font-weight: bold; color: #FFFF55; }
p { margin: 4px 0 16px; }
.scroll { overflow-x: auto; max-width: 100%; }
table { border-collapse: collapse; border: 2px solid #55FFFF; white-space: nowrap; }
th, td { border: 1px solid #55FFFF; padding: 2px 8px; font-weight: normal; text-align: left; }
.banner { background: #AA0000; color: #FFFFFF; text-align: center; padding: 4px 8px; }
.champion { color: #FF5555; padding: 6px 8px 6px 88px; }
.heads th { color: #FF55FF; }
td.name { color: #FF5555; min-width: 25ch; }
td.date { color: #55FFFF; }
td.points { color: #FFFFFF; }
td.days { color: #FF55FF; }
td.average { color: #55FF55; }
td.board { color: #FFFF55; }
.num { text-align: right; }
.none { color: #AAAAAA; }
footer { margin-top: 16px; color: #AAAAAA; font-size: 0.85em; }
@media (max-width: 600px) { main { padding: 8px; } }
)";

bool IsControlByte(unsigned char b) { return b < 32 || b == 127; }

// One player of the month, as both files show it.
struct WebPlayer {
    std::string name;    // CP437, trailing blanks gone
    std::string lastOn;  // mm-dd-yyyy as the table holds it
    long score;
    long best;
    int plays;  // days played, as the bulletins' "No.Plays"
    long average;
};

// Rows 2..50 that hold a player, in their ranked order.
std::vector<WebPlayer> PlayersOf(const PlayerTable& table) {
    const std::string empty = FitField(kEmptyName, kNameWidth);
    std::vector<WebPlayer> players;
    for (int t = 2; t <= kPlayerSlots; ++t) {
        const PlayerRow& row = table[t];
        if (FitField(row.playerName, kNameWidth) == empty) continue;
        WebPlayer p;
        p.name = WithoutPadding(row.playerName);
        p.lastOn = WithoutPadding(row.lastOnDate);
        p.score = TableNumber(row.monthScore);
        p.best = TableNumber(row.bestGame);
        p.plays = CountPlayedDays(row.dayMarks);
        p.average = AverageScore(p.score, p.plays);
        players.push_back(p);
    }
    return players;
}

struct Champion {
    std::string name;
    long points;  // last month's total
    long best;    // last month's best game
};

// Slot 1 holds the champion's total where a player's best game lies, and the other way round.
Champion ChampionOf(const PlayerTable& table) {
    return {WithoutPadding(table[1].playerName), TableNumber(table[1].bestGame), TableNumber(table[1].monthScore)};
}

std::string MonthTitle(const WebFacts& facts) {
    const int m = facts.month >= 1 && facts.month <= 12 ? facts.month : 1;
    return WithoutPadding(MonthName(m)) + " " + std::to_string(facts.year);
}

std::string IsoMonth(const WebFacts& facts) {
    std::string month = std::to_string(facts.month);
    if (month.size() < 2) month = "0" + month;
    return std::to_string(facts.year) + "-" + month;
}

// A date cell: machine-readable in its datetime attribute, shown as the bulletin shows it.
std::string DateHtml(const std::string& mmddyyyy) {
    const std::string iso = IsoDate(mmddyyyy);
    if (iso.empty()) return HtmlEscape(mmddyyyy);
    return "<time datetime=\"" + iso + "\">" + HtmlEscape(mmddyyyy) + "</time>";
}

std::string Cell(const char* cls, const std::string& html) {
    return std::string("<td class=\"") + cls + "\">" + html + "</td>";
}

std::string NumberCell(const char* cls, int64_t n) {
    return std::string("<td class=\"num ") + cls + "\">" + std::to_string(n) + "</td>";
}

std::string HeadRow(std::initializer_list<const char*> heads) {
    std::string out = "<tr class=\"heads\">";
    for (const char* h : heads) out += std::string("<th scope=\"col\">") + h + "</th>";
    return out + "</tr>\n";
}

std::string LeagueHtml(const WebLeague& league) {
    std::string out = "<section class=\"league\">\n<h2>League: " + HtmlEscape(league.name) + "</h2>\n";
    out += "<div class=\"scroll\"><table class=\"league-ranking\">\n<thead>\n";
    out += HeadRow({"Name", "Board", "Total", "Games", "Average"});
    out += "</thead>\n<tbody>\n";
    if (league.rows.empty()) out += "<tr><td class=\"none\" colspan=\"5\">No scores from the league yet</td></tr>\n";
    for (const WebLeagueRow& r : league.rows) {
        out += "<tr>" + Cell("name", HtmlEscape(WithoutPadding(r.name))) + Cell("board", HtmlEscape(r.board)) +
               NumberCell("points", r.total) + NumberCell("days", r.games) + NumberCell("average", r.average) +
               "</tr>\n";
    }
    out += "</tbody>\n</table></div>\n";
    out += "<h2>Boards</h2>\n<div class=\"scroll\"><table class=\"league-boards\">\n<thead>\n";
    out += HeadRow({"Board", "Name", "Last heard"});
    out += "</thead>\n<tbody>\n";
    for (const WebLeagueBoard& b : league.boards) {
        out += "<tr>" + Cell("board", HtmlEscape(b.id)) + Cell("name", HtmlEscape(b.name)) +
               Cell("date", b.lastHeard.empty() ? std::string("-") : DateHtml(b.lastHeard)) + "</tr>\n";
    }
    out += "</tbody>\n</table></div>\n";
    if (!league.lastMonth.empty()) {
        out += "<p class=\"last-month\" data-final=\"" + std::string(league.final ? "yes" : "no") + "\">" +
               HtmlEscape(league.lastMonthText) + "</p>\n";
    }
    out += "</section>\n";
    return out;
}

// A JSON date: the ISO text, or null when the table holds none.
std::string JsonDate(const std::string& mmddyyyy) {
    const std::string iso = IsoDate(mmddyyyy);
    return iso.empty() ? "null" : "\"" + iso + "\"";
}

std::string LeagueJson(const WebLeague& league) {
    std::string out = "{\n    \"name\": " + JsonString(league.name) + ",\n    \"ranking\": [";
    for (size_t i = 0; i < league.rows.size(); ++i) {
        const WebLeagueRow& r = league.rows[i];
        out += i ? ",\n" : "\n";
        out += "      {\"rank\": " + std::to_string(i + 1) + ", \"name\": " + JsonString(WithoutPadding(r.name)) +
               ", \"board\": " + JsonString(r.board) + ", \"total\": " + std::to_string(r.total) +
               ", \"games\": " + std::to_string(r.games) + ", \"average\": " + std::to_string(r.average) + "}";
    }
    out += league.rows.empty() ? "],\n" : "\n    ],\n";
    out += "    \"boards\": [";
    for (size_t i = 0; i < league.boards.size(); ++i) {
        const WebLeagueBoard& b = league.boards[i];
        out += i ? ",\n" : "\n";
        out += "      {\"id\": " + JsonString(b.id) + ", \"name\": " + JsonString(b.name) +
               ", \"last_heard\": " + JsonDate(b.lastHeard) + "}";
    }
    out += league.boards.empty() ? "],\n" : "\n    ],\n";
    out += "    \"last_month\": ";
    if (league.lastMonth.empty()) {
        out += "null\n  }";
    } else {
        out += "{\"month\": " + JsonString(league.lastMonth) + ", \"final\": " + (league.final ? "true" : "false") +
               ", \"final_at\": " + JsonString(league.finalAt) + "}\n  }";
    }
    return out;
}

void WriteWebFile(const std::string& configured, const std::string& bytes, const char* what) {
    std::string path = doorkit::ResolveFileName(configured);
    if (path.empty()) path = configured;
    RemoveLeftoverTemporaries(path, kWebTemporaryAge);
    std::string why;
    if (!WriteFileAtomically(path, bytes, &why)) doorkit::DoorSysopNote(std::string(what) + " " + configured + " skipped: " + why);
}

// The system date at this moment; the start-up date when no date source is installed.
std::string TodayNow(const World& world) {
    auto& date = doorkit::ThePlatform().date;
    return date ? date->Today() : world.date.today;
}

}  // namespace

std::string WebText(std::string_view cp437) {
    std::string printable;
    printable.reserve(cp437.size());
    for (char c : cp437) {
        if (!IsControlByte(static_cast<unsigned char>(c))) printable += c;
    }
    // Without control bytes there is no control sequence left either, so every byte converts.
    return doorkit::Cp437ToUtf8(printable);
}

std::string HtmlEscape(std::string_view cp437) {
    std::string out;
    for (char c : WebText(cp437)) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string JsonString(std::string_view cp437) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (char c : WebText(cp437)) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (b < 0x20 || c == '<' || c == '>' || c == '&') {
            out += "\\u00";
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string IsoDate(std::string_view d) {
    if (d.size() != 10 || d[2] != '-' || d[5] != '-') return {};
    for (size_t i : {0, 1, 3, 4, 6, 7, 8, 9}) {
        if (!std::isdigit(static_cast<unsigned char>(d[i]))) return {};
    }
    const int month = (d[0] - '0') * 10 + (d[1] - '0');
    const int day = (d[3] - '0') * 10 + (d[4] - '0');
    const int year = std::stoi(std::string(d.substr(6, 4)));
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(month, year)) return {};
    return std::string(d.substr(6, 4)) + "-" + std::string(d.substr(0, 2)) + "-" + std::string(d.substr(3, 2));
}

std::string WebPage(const PlayerTable& table, const WebFacts& facts) {
    const Champion champion = ChampionOf(table);
    const std::vector<WebPlayer> players = PlayersOf(table);
    const std::string bbs = HtmlEscape(WithoutPadding(facts.bbsName));
    const std::string month = MonthTitle(facts);

    std::string out;
    out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    out += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n";
    out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    out += "<title>VEXLO scores, " + month + (bbs.empty() ? "" : " - " + bbs) + "</title>\n";
    out += std::string("<style>") + kStyle + "</style>\n</head>\n<body>\n<main>\n";
    out += "<h1>VEXLO</h1>\n<p class=\"where\">" + (bbs.empty() ? "" : bbs + " &middot; ") + month + "</p>\n";

    out += "<div class=\"scroll\"><table class=\"ranking\">\n<thead>\n";
    out += "<tr><th class=\"banner\" colspan=\"5\">V E X L O - Last Month Champ</th></tr>\n";
    out += "<tr><td class=\"champion\" colspan=\"5\"><span class=\"champion-name\">" + HtmlEscape(champion.name) +
           "</span> With <span class=\"champion-points\">" + std::to_string(champion.points) +
           "</span>  Points !</td></tr>\n";
    out += HeadRow({"Name", "Last On!", "Scores", "No.Plays", "Average"});
    out += "</thead>\n<tbody>\n";
    if (players.empty()) out += "<tr><td class=\"none\" colspan=\"5\">No one has played this month yet</td></tr>\n";
    for (const WebPlayer& p : players) {
        out += "<tr>" + Cell("name", HtmlEscape(p.name)) + Cell("date", DateHtml(p.lastOn)) +
               NumberCell("points", p.score) + NumberCell("days", p.plays) + NumberCell("average", p.average) +
               "</tr>\n";
    }
    out += "</tbody>\n</table></div>\n";
    if (facts.league) out += LeagueHtml(*facts.league);
    out += "<footer>Written " + DateHtml(facts.today) + "</footer>\n";
    out += "</main>\n</body>\n</html>\n";
    return out;
}

std::string WebJson(const PlayerTable& table, const WebFacts& facts) {
    const Champion champion = ChampionOf(table);
    const std::vector<WebPlayer> players = PlayersOf(table);
    std::string out = "{\n";
    out += "  \"version\": " + std::to_string(kWebJsonVersion) + ",\n";
    out += "  \"game\": \"VEXLO\",\n";
    out += "  \"bbs\": " + JsonString(WithoutPadding(facts.bbsName)) + ",\n";
    out += "  \"month\": \"" + IsoMonth(facts) + "\",\n";
    out += "  \"written\": " + JsonDate(facts.today) + ",\n";
    out += "  \"champion\": {\"name\": " + JsonString(champion.name) + ", \"points\": " +
           std::to_string(champion.points) + ", \"best\": " + std::to_string(champion.best) + "},\n";
    out += "  \"players\": [";
    for (size_t i = 0; i < players.size(); ++i) {
        const WebPlayer& p = players[i];
        out += i ? ",\n" : "\n";
        out += "    {\"rank\": " + std::to_string(i + 1) + ", \"name\": " + JsonString(p.name) +
               ", \"last_on\": " + JsonDate(p.lastOn) + ", \"score\": " + std::to_string(p.score) +
               ", \"plays\": " + std::to_string(p.plays) + ", \"average\": " + std::to_string(p.average) +
               ", \"best\": " + std::to_string(p.best) + "}";
    }
    out += players.empty() ? "],\n" : "\n  ],\n";
    out += "  \"league\": " + (facts.league ? LeagueJson(*facts.league) : std::string("null")) + "\n";
    out += "}\n";
    return out;
}

bool WebFilesWanted(const World& world) {
    return !world.ini.Value("web", "html").empty() || !world.ini.Value("web", "json").empty();
}

void PublishWebFiles(const PlayerTable& table, const World& world, const WebLeague* league) {
    if (!WebFilesWanted(world)) return;
    const std::string html = world.ini.Value("web", "html");
    const std::string json = world.ini.Value("web", "json");
    WebFacts facts;
    facts.bbsName = world.config.bbsName;
    facts.month = world.date.curMonth;
    facts.year = world.date.curYear;
    facts.today = TodayNow(world);
    facts.league = league;
    if (!html.empty()) WriteWebFile(html, WebPage(table, facts), "Web page");
    if (!json.empty()) WriteWebFile(json, WebJson(table, facts), "Web JSON file");
}

}  // namespace game
