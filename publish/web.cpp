// publish/web.cpp — the web page and VEXLO.JSON. The page is the colour bulletin for a browser: the
// same colours (the PC palette as CSS colours) on black in a monospace font, the champion's line
// and then every player of the month, not only twelve. It carries everything it needs: inline
// CSS, no script, nothing fetched, and a content policy that forbids both, so even a page edited
// by hand cannot load anything; its only links go to the months kept beside it.
#include "publish/web.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <utility>

#include "common/plaintext.h"
#include "doorkit/cp437.h"
#include "doorkit/doorkit.h"
#include "doorkit/log.h"
#include "doorkit/platform/platform.h"
#include "common/atomicfile.h"
#include "common/safeopen.h"
#include "publish/bulletins.h"
#include "publish/pastmonths.h"
#include "formats/playerfile.h"
#include "rules/days.h"
#include "rules/ranking.h"

namespace publish {
namespace {

// A write takes milliseconds; a temporary file this old is nobody's write any more.
inline constexpr std::chrono::seconds kWebTemporaryAge{10 * 60};

// The colour bulletin's @X colours, by PC colour number. On a wide screen every table is the
// bulletin's box; on a phone each row becomes two or three lines of one grid, rank, name and points
// first and the rest beneath them in columns of their own, so nothing is hidden and nothing
// scrolls sideways. Names keep their blanks (white-space: pre) as the bulletins keep them.
constexpr const char* kStyle = R"(
:root { color-scheme: dark; }
body { margin: 0; background: #000000; color: #55FFFF;
       font-family: "DejaVu Sans Mono", "Liberation Mono", Menlo, Consolas, monospace;
       font-size: 16px; line-height: 1.3; }
main { padding: 16px; }
h1 { margin: 0; font-size: 1.5em; font-weight: bold; color: #FFFF55; letter-spacing: 0.5em; }
h2, caption { margin: 24px 0 8px; font-size: 1em; font-weight: bold; color: #FFFF55; text-align: left; }
caption { margin: 0 0 8px; }
p { margin: 4px 0 16px; }
a { color: #55FFFF; }
ul { margin: 4px 0 16px; padding-left: 2ch; }
.scroll { overflow-x: auto; max-width: 100%; }
.scroll + .scroll { margin-top: 16px; }
table { border-collapse: collapse; border: 2px solid #55FFFF; white-space: nowrap; }
th, td { border: 1px solid #55FFFF; padding: 2px 8px; font-weight: normal; text-align: left; }
.banner { background: #AA0000; color: #FFFFFF; text-align: center; padding: 4px 8px; }
.champion { color: #FF5555; padding: 6px 8px 6px 88px; white-space: pre; }
.heads th { color: #FF55FF; }
.name, .champion-name { white-space: pre; }
td.rank { color: #AAAAAA; }
td.name { color: #FF5555; min-width: 25ch; }
td.date, td.address, td.heard { color: #55FFFF; }
td.points { color: #FFFFFF; }
td.days, td.players { color: #FF55FF; }
td.average { color: #55FF55; }
td.board { color: #FFFF55; }
.num { text-align: right; }
.none { color: #AAAAAA; }
.past li { color: #FF5555; }
footer { margin-top: 16px; color: #AAAAAA; font-size: 0.85em; }
@media (max-width: 40em) {
  main { padding: 8px 6px; }
  .scroll { overflow-x: visible; }
  table, thead, tbody, caption { display: block; }
  table { white-space: normal; border: 0; }
  thead { border: 2px solid #55FFFF; border-bottom: 0; }
  tbody { border: 2px solid #55FFFF; border-top: 0; }
  tr { display: block; }
  tr.row { display: grid; grid-template-columns: 4ch minmax(0, 1fr) 7ch 7ch; column-gap: 0.5ch;
           border-top: 1px solid #55FFFF; padding: 2px 4px; }
  th, td { display: block; border: 0; padding: 0; }
  .banner { padding: 4px; }
  .champion { padding: 4px; white-space: pre-wrap; }
  td.name, th.name { min-width: 0; white-space: pre-wrap; overflow-wrap: anywhere; }
  .rank { grid-area: rank; } .name { grid-area: name; } .points { grid-area: points; }
  .date { grid-area: date; } .days { grid-area: days; } .average { grid-area: average; }
  .board { grid-area: board; } .players { grid-area: players; } .address { grid-area: address; }
  .heard { grid-area: heard; }
  .ranking tr.row { grid-template-areas: "rank name name points" ". date days average"; }
  .league-ranking tr.row { grid-template-areas: "rank name name points" ". board days average"; }
  .league-boards tr.row { grid-template-areas: "rank board board points" ". address players average" ". heard heard heard"; }
  td.none { padding: 4px; }
}
)";

// One player of the month, as both files show it.
struct WebPlayer {
    std::string name;    // CP437, trailing blanks gone
    std::string lastOn;  // mm-dd-yyyy as the table holds it
    long score;
    long best;
    int days;  // days played, the bulletins' "No.Days"
    long average;
};

// Rows 2..50 that hold a player, in their ranked order.
std::vector<WebPlayer> PlayersOf(const formats::PlayerTable& table) {
    std::vector<WebPlayer> players;
    for (int t = 2; t <= formats::kPlayerSlots; ++t) {
        const formats::PlayerRow& row = table[t];
        if (formats::IsEmptyRow(row)) continue;
        WebPlayer p;
        p.name = common::WithoutPadding(row.playerName);
        p.lastOn = common::WithoutPadding(row.lastOnDate);
        p.score = formats::TableNumber(row.monthScore);
        p.best = formats::TableNumber(row.bestGame);
        p.days = rules::CountPlayedDays(row.dayMarks);
        p.average = rules::AverageScore(p.score, p.days);
        players.push_back(p);
    }
    return players;
}

// ChampionOf fills this by position, and both numbers are long. Exchanging the two fields would
// still compile and would swap total and best game in the output.
struct Champion {
    std::string name;
    long points;  // last month's total
    long best;    // last month's best game
};

// Slot 1 holds the champion's total where a player's best game lies, and the other way round.
Champion ChampionOf(const formats::PlayerTable& table) {
    return {common::WithoutPadding(table[1].playerName), formats::TableNumber(table[1].bestGame),
            formats::TableNumber(table[1].monthScore)};
}

std::string MonthTitle(int month, int year) {
    const int m = month >= 1 && month <= 12 ? month : 1;
    return common::WithoutPadding(rules::MonthName(m)) + " " + std::to_string(year);
}

std::string MonthTitle(const WebFacts& facts) { return MonthTitle(facts.month, facts.year); }

std::string IsoMonth(int month, int year) {
    std::string m = std::to_string(month);
    if (m.size() < 2) m = "0" + m;
    return std::to_string(year) + "-" + m;
}

// A date cell's content: machine-readable in its datetime attribute, shown as the bulletin shows
// it; nothing at all for a date the table does not hold (blank, or no real day), as in the JSON.
std::string DateHtml(const std::string& mmddyyyy) {
    const std::string iso = IsoDate(mmddyyyy);
    // IsoDate does the checking: "03-14-2026" gives the attribute 2026-03-14, while "02-30-2026"
    // gives an empty cell.
    if (iso.empty()) return {};
    return "<time datetime=\"" + iso + "\">" + HtmlEscape(mmddyyyy) + "</time>";
}

// "2026-03-14T15:04:05-05:00" shown as "2026-03-14 15:04 UTC-05:00", to the minute.
std::string WrittenHtml(const std::string& iso) {
    // A full stamp with its offset has 25 characters: the date is 0 to 9, the T is at 10, hours
    // and minutes are 11 to 15, and the offset starts at 19, which skips the seconds. Anything
    // shorter is shown as it stands.
    if (iso.size() < 25 || iso[10] != 'T') return HtmlEscape(iso);
    const std::string shown = iso.substr(0, 10) + " " + iso.substr(11, 5) + " UTC" + iso.substr(19);
    return "<time datetime=\"" + HtmlEscape(iso) + "\">" + HtmlEscape(shown) + "</time>";
}

// The content goes in as ready HTML, because DateHtml passes a time element through here. Plain
// text must therefore go through HtmlEscape before the call.
std::string Cell(const char* cls, const std::string& html) {
    return std::string("<td class=\"") + cls + "\">" + html + "</td>";
}

std::string NumberCell(const char* cls, int64_t n) {
    return std::string("<td class=\"num ") + cls + "\">" + std::to_string(n) + "</td>";
}

struct Head {
    const char* cls;
    const char* text;
};

// The column headings, each with its column's class, so that on a phone they take the places of
// the cells they head.
std::string HeadRow(std::initializer_list<Head> heads) {
    // The class "row" is what the phone layout turns into a grid. The two banner rows do not carry
    // it, so there they stay full-width blocks.
    std::string out = "<tr class=\"row heads\">";
    for (const Head& h : heads) out += std::string("<th scope=\"col\" class=\"") + h.cls + "\">" + h.text + "</th>";
    return out + "</tr>\n";
}

// The bulletin's two lines above the headings: the red band and the line beneath it.
std::string BannerRows(const std::string& bandHtml, const std::string& lineHtml, int columns) {
    // The column count must match the number of headings in the same table, 6 for the rankings and
    // 7 for the boards, or the band will not span the table. Both texts are inserted as HTML,
    // already escaped by the caller.
    const std::string span = std::to_string(columns);
    return "<tr><th class=\"banner\" colspan=\"" + span + "\">" + bandHtml +
           "</th></tr>\n<tr><td class=\"champion\" colspan=\"" + span + "\">" + lineHtml + "</td></tr>\n";
}

// A large league's page lists its top and this board's own lines: a page that grows with the
// league would be megabytes at every save.
bool Listed(size_t rank, bool own) { return rank < kWebLeagueListed || own; }

std::string NotListed(size_t count, const char* what, const WebFacts& facts) {
    if (count <= kWebLeagueListed) return {};
    std::string where = "the JSON file";
    if (!facts.jsonName.empty())
        where = "<a href=\"" + LinkTo(facts.jsonName) + "\">" + HtmlEscape(facts.jsonName) + "</a>";
    return "<p class=\"not-listed\">The top " + std::to_string(kWebLeagueListed) + " of " + std::to_string(count) +
           " " + what + " and this board's own; all of them are in " + where + ".</p>\n";
}

std::string LeagueHtml(const WebLeague& league, const WebFacts& facts) {
    const std::string name = HtmlEscape(league.name);
    std::string out = "<section class=\"league\">\n<h2>League: " + name + "</h2>\n";
    out += "<div class=\"scroll\"><table class=\"league-ranking\">\n<caption>The league's players</caption>\n<thead>\n";
    std::string leading;
    if (const WebLeagueBoard* b = LeadingBoard(league)) {
        leading = "Leading Board: <span class=\"leading-board\">" + HtmlEscape(b->name) +
                  "</span> With <span class=\"leading-points\">" + std::to_string(b->total) + "</span>  Points !";
    } else {
        leading = MonthTitle(facts) + ": no scores from the league yet";
    }
    out += BannerRows("V E X L O - " + name, leading, 6);
    out += HeadRow({{"rank", "Rank"},
                    {"name", "Name"},
                    {"board", "Board"},
                    {"points", "Scores"},
                    {"days", "No.Days"},
                    {"average", "Average"}});
    out += "</thead>\n<tbody>\n";
    if (league.rows.empty()) out += "<tr><td class=\"none\" colspan=\"6\">No scores from the league yet</td></tr>\n";
    for (size_t i = 0; i < league.rows.size(); ++i) {
        const WebLeagueRow& r = league.rows[i];
        if (!Listed(i, r.own)) continue;
        out += "<tr class=\"row\">" + NumberCell("rank", static_cast<int64_t>(i + 1)) +
               Cell("name", HtmlEscape(common::WithoutPadding(r.name))) + Cell("board", HtmlEscape(r.board)) +
               NumberCell("points", r.total) + NumberCell("days", r.days) + NumberCell("average", r.average) +
               "</tr>\n";
    }
    out += "</tbody>\n</table></div>\n";
    out += NotListed(league.rows.size(), "players", facts);
    out += "<div class=\"scroll\"><table class=\"league-boards\">\n<caption>The league's boards</caption>\n<thead>\n";
    out += BannerRows("V E X L O - " + name + " Boards", "Standings of the boards for " + MonthTitle(facts), 7);
    out += HeadRow({{"rank", "Rank"},
                    {"board", "Board"},
                    {"address", "Address"},
                    {"points", "Scores"},
                    {"players", "Players"},
                    {"average", "Average"},
                    {"heard", "Last heard"}});
    out += "</thead>\n<tbody>\n";
    for (size_t i = 0; i < league.boards.size(); ++i) {
        const WebLeagueBoard& b = league.boards[i];
        if (!Listed(i, b.own)) continue;
        out += "<tr class=\"row\">" + NumberCell("rank", static_cast<int64_t>(i + 1)) +
               Cell("board", HtmlEscape(b.name)) + Cell("address", HtmlEscape(b.address)) +
               NumberCell("points", b.total) + NumberCell("players", b.players) + NumberCell("average", b.average) +
               Cell("heard", DateHtml(b.lastHeard)) + "</tr>\n";
    }
    out += "</tbody>\n</table></div>\n";
    out += NotListed(league.boards.size(), "boards", facts);
    if (!league.lastMonth.empty()) {
        out += "<p class=\"last-month\" data-final=\"" + std::string(league.final ? "yes" : "no") + "\">" +
               HtmlEscape(league.lastMonthText) + "</p>\n";
    }
    out += "</section>\n";
    return out;
}

// The months kept before this one, each linked to its page where it was kept, with its champion.
std::string PastHtml(const WebFacts& facts) {
    if (facts.past.empty() && facts.currentPage.empty()) return {};
    std::string out = "<section class=\"past\">\n";
    if (!facts.currentPage.empty()) {
        out += "<p><a href=\"" + LinkTo(facts.currentPage) + "\">This month's standings</a></p>\n";
    }
    if (!facts.past.empty()) {
        out += "<h2>Past months and their champions</h2>\n<ul class=\"past-months\">\n";
        for (const WebPastMonth& m : facts.past) {
            std::string month =
                "<time datetime=\"" + IsoMonth(m.month, m.year) + "\">" + MonthTitle(m.month, m.year) + "</time>";
            if (!m.page.empty()) month = "<a href=\"" + LinkTo(m.page) + "\">" + month + "</a>";
            out += "<li>" + month + ": <span class=\"past-name\">" + HtmlEscape(common::WithoutPadding(m.champion)) +
                   "</span> With <span class=\"past-points\">" + std::to_string(m.points) + "</span>  Points</li>\n";
        }
        out += "</ul>\n";
    }
    return out + "</section>\n";
}

// A JSON date: the ISO text, or "" when the table holds none (blank, or no real day).
std::string JsonDate(const std::string& mmddyyyy) { return "\"" + IsoDate(mmddyyyy) + "\""; }

std::string LeagueJson(const WebLeague& league) {
    std::string out = "{\n    \"name\": " + JsonString(league.name) + ",\n    \"leading\": ";
    if (const WebLeagueBoard* b = LeadingBoard(league)) {
        out += "{\"name\": " + JsonString(b->name) + ", \"address\": " + JsonString(b->address) +
               ", \"total\": " + std::to_string(b->total) + "},\n";
    } else {
        out += "null,\n";
    }
    out += "    \"ranking\": [";
    for (size_t i = 0; i < league.rows.size(); ++i) {
        const WebLeagueRow& r = league.rows[i];
        out += i ? ",\n" : "\n";
        out += "      {\"rank\": " + std::to_string(i + 1) +
               ", \"name\": " + JsonString(common::WithoutPadding(r.name)) + ", \"board\": " + JsonString(r.board) +
               ", \"total\": " + std::to_string(r.total) + ", \"days\": " + std::to_string(r.days) +
               ", \"average\": " + std::to_string(r.average) + "}";
    }
    out += league.rows.empty() ? "],\n" : "\n    ],\n";
    out += "    \"boards\": [";
    for (size_t i = 0; i < league.boards.size(); ++i) {
        const WebLeagueBoard& b = league.boards[i];
        out += i ? ",\n" : "\n";
        out += "      {\"rank\": " + std::to_string(i + 1) + ", \"name\": " + JsonString(b.name) +
               ", \"address\": " + JsonString(b.address) + ", \"total\": " + std::to_string(b.total) +
               ", \"players\": " + std::to_string(b.players) + ", \"average\": " + std::to_string(b.average) +
               ", \"last_heard\": " + JsonDate(b.lastHeard) + "}";
    }
    out += league.boards.empty() ? "],\n" : "\n    ],\n";
    out += "    \"last_month\": ";
    if (league.lastMonth.empty()) {
        out += "null\n  }";
    } else {
        out += "{\"month\": " + JsonString(league.lastMonth) + ", \"final\": " + (league.final ? "true" : "false") +
               ", \"final_at\": " + JsonString(league.finalAt) + ", \"missing\": [";
        for (size_t i = 0; i < league.missing.size(); ++i) out += (i ? ", " : "") + JsonString(league.missing[i]);
        out += "]}\n  }";
    }
    return out;
}

std::string PastJson(const std::vector<WebPastMonth>& past) {
    std::string out = "[";
    for (size_t i = 0; i < past.size(); ++i) {
        const WebPastMonth& m = past[i];
        out += i ? ",\n" : "\n";
        out += "    {\"month\": \"" + IsoMonth(m.month, m.year) +
               "\", \"champion\": {\"name\": " + JsonString(common::WithoutPadding(m.champion)) +
               ", \"points\": " + std::to_string(m.points) + "}, \"page\": " + JsonString(m.page) +
               ", \"json\": " + JsonString(m.json) + "}";
    }
    return out + (past.empty() ? "]" : "\n  ]");
}

// `regenerable`: this month's files, written again at every save; a past month's are kept once.
void WriteWebFile(const std::string& configured, const std::string& bytes, const char* what, bool regenerable) {
    const std::string path = BulletinPath(configured);
    if (std::string obstacle; !common::CanWriteFile(path, bytes.size(), &obstacle)) {
        doorkit::DoorSysopNote(std::string(what) + " " + configured + " skipped: " + obstacle);
        return;
    }
    if (std::string target; common::WriteTarget(path, &target, nullptr)) {
        common::RemoveLeftoverTemporaries(target, kWebTemporaryAge);
    }
    std::string why;
    common::WriteOptions options;
    options.regenerable = regenerable;
    if (!common::WriteFileAtomically(path, bytes, &why, options)) {
        doorkit::DoorSysopNote(std::string(what) + " " + configured + " skipped: " + why);
    }
}

// Whether the JSON file at `configured` already says what `fresh` says, but for the moment it
// was written: then it is left as it is, for a large league's file is megabytes and the save
// that changed nothing in it need not write them again. It is looked at as every file the door
// reads: a FIFO, a device or a stranger's link under the name is never read (the write then says
// what is wrong).
bool JsonUnchanged(const std::string& configured, const std::string& fresh) {
    const std::string path = BulletinPath(configured);
    int fd = -1;
    struct stat info {};
    if (common::OpenFileSafely(path, O_RDONLY, fd, nullptr, &info) != common::SafeOpenResult::Ok) return false;
    std::string old;
    if (static_cast<std::uint64_t>(info.st_size) < fresh.size() + 256) {
        old.reserve(static_cast<size_t>(info.st_size));
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            old.append(buffer, static_cast<size_t>(got));
        }
    }
    ::close(fd);
    // Everything but the "written" line must match byte for byte.
    auto split = [](std::string_view text) {
        constexpr std::string_view kWritten = "\n  \"written\": ";
        const size_t at = text.find(kWritten);
        if (at == std::string_view::npos) return std::pair<std::string_view, std::string_view>{text, {}};
        const size_t end = text.find('\n', at + 1);
        return std::pair<std::string_view, std::string_view>{
            text.substr(0, at), end == std::string_view::npos ? std::string_view() : text.substr(end)};
    };
    const auto before = split(old);
    const auto after = split(fresh);
    return !old.empty() && before.first == after.first && before.second == after.second;
}

}  // namespace

std::string NowIso(const state::World& world) {
    auto& date = doorkit::ThePlatform().date;
    if (date) return date->NowIso();
    const std::string iso = IsoDate(world.date.today);
    return iso.empty() ? std::string() : iso + "T00:00:00+00:00";
}

const WebLeagueBoard* LeadingBoard(const WebLeague& league) {
    // The first board is taken as the leader, so the list must come sorted by total. The empty
    // test must stand before front(), which is undefined on an empty vector. The returned pointer
    // points into league and lasts as long as its boards are unchanged.
    if (league.boards.empty() || league.boards.front().total <= 0) return nullptr;
    return &league.boards.front();
}

std::string WebText(std::string_view cp437) {
    // Without control bytes there is no control sequence left either, so every byte converts.
    return doorkit::Cp437ToUtf8(common::WithoutControlBytes(cp437));
}

std::string HtmlEscape(std::string_view cp437) {
    std::string out;
    // The text is converted to UTF-8 first and then escaped byte by byte. That works because the
    // five marks are ASCII, and the bytes of a longer UTF-8 character are all 128 or above. Both
    // kinds of quote are replaced, so the result also fits inside a quoted attribute, as
    // WrittenHtml uses it.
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

std::string LinkTo(std::string_view fileName) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : fileName) {
        const auto b = static_cast<unsigned char>(c);
        // The percent sign is not in the kept set, so one in a file name is encoded too and cannot
        // be mistaken for an escape. A blank, 0x20, becomes %20 and a percent sign, 0x25, becomes
        // %25.
        if (std::isalnum(b) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        }
    }
    // With every colon and slash encoded the link can only be a file name beside the page.
    return out;
}

std::string IsoDate(std::string_view d) {
    if (!common::IsDateText(d)) return {};
    return std::string(d.substr(6, 4)) + "-" + std::string(d.substr(0, 2)) + "-" + std::string(d.substr(3, 2));
}

std::string WebPage(const formats::PlayerTable& table, const WebFacts& facts) {
    const Champion champion = ChampionOf(table);
    const std::vector<WebPlayer> players = PlayersOf(table);
    const std::string bbs = HtmlEscape(common::WithoutPadding(facts.bbsName));
    const std::string month = MonthTitle(facts);

    std::string out;
    out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    out += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n";
    out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    out += "<title>VEXLO scores, " + month + (bbs.empty() ? "" : " - " + bbs) + "</title>\n";
    out += std::string("<style>") + kStyle + "</style>\n</head>\n<body>\n<main>\n";
    out += "<h1>VEXLO</h1>\n<p class=\"where\">" + (bbs.empty() ? "" : bbs + " &middot; ") + month + "</p>\n";

    out +=
        "<div class=\"scroll\"><table class=\"ranking\">\n<caption>The ranking of " + month + "</caption>\n<thead>\n";
    out += BannerRows("V E X L O - Last Month Champ",
                      "<span class=\"champion-name\">" + HtmlEscape(champion.name) +
                          "</span> With <span class=\"champion-points\">" + std::to_string(champion.points) +
                          "</span>  Points !",
                      6);
    out += HeadRow({{"rank", "Rank"},
                    {"name", "Name"},
                    {"date", "Last On!"},
                    {"points", "Scores"},
                    {"days", "No.Days"},
                    {"average", "Average"}});
    out += "</thead>\n<tbody>\n";
    if (players.empty()) out += "<tr><td class=\"none\" colspan=\"6\">No one has played this month yet</td></tr>\n";
    for (size_t i = 0; i < players.size(); ++i) {
        const WebPlayer& p = players[i];
        out += "<tr class=\"row\">" + NumberCell("rank", static_cast<int64_t>(i + 1)) +
               Cell("name", HtmlEscape(p.name)) + Cell("date", DateHtml(p.lastOn)) + NumberCell("points", p.score) +
               NumberCell("days", p.days) + NumberCell("average", p.average) + "</tr>\n";
    }
    out += "</tbody>\n</table></div>\n";
    if (facts.league) out += LeagueHtml(*facts.league, facts);
    out += PastHtml(facts);
    out += "<footer>Written " + WrittenHtml(facts.written) + "</footer>\n";
    out += "</main>\n</body>\n</html>\n";
    return out;
}

std::string WebJson(const formats::PlayerTable& table, const WebFacts& facts) {
    const Champion champion = ChampionOf(table);
    const std::vector<WebPlayer> players = PlayersOf(table);
    std::string out = "{\n";
    out += "  \"version\": " + std::to_string(kWebJsonVersion) + ",\n";
    out += "  \"game\": \"VEXLO\",\n";
    out += "  \"bbs\": " + JsonString(common::WithoutPadding(facts.bbsName)) + ",\n";
    out += "  \"month\": \"" + IsoMonth(facts.month, facts.year) + "\",\n";
    out += "  \"written\": " + JsonString(facts.written) + ",\n";
    out += "  \"champion\": {\"name\": " + JsonString(champion.name) +
           ", \"points\": " + std::to_string(champion.points) + ", \"best\": " + std::to_string(champion.best) + "},\n";
    out += "  \"players\": [";
    for (size_t i = 0; i < players.size(); ++i) {
        const WebPlayer& p = players[i];
        out += i ? ",\n" : "\n";
        out += "    {\"rank\": " + std::to_string(i + 1) + ", \"name\": " + JsonString(p.name) +
               ", \"last_on\": " + JsonDate(p.lastOn) + ", \"score\": " + std::to_string(p.score) +
               ", \"days\": " + std::to_string(p.days) + ", \"average\": " + std::to_string(p.average) +
               ", \"best\": " + std::to_string(p.best) + "}";
    }
    out += players.empty() ? "],\n" : "\n  ],\n";
    out += "  \"league\": " + (facts.league ? LeagueJson(*facts.league) : std::string("null")) + ",\n";
    out += "  \"past_months\": " + PastJson(facts.past) + "\n";
    out += "}\n";
    return out;
}

bool WebFilesWanted(const state::World& world) {
    return !world.ini.Value("web", "html").empty() || !world.ini.Value("web", "json").empty();
}

void PublishWebFiles(const formats::PlayerTable& table, const state::World& world, const WebLeague* league) {
    if (!WebFilesWanted(world)) return;
    WebFacts facts;
    facts.bbsName = world.config.bbsName;
    facts.month = world.date.curMonth;
    facts.year = world.date.curYear;
    facts.league = league;
    WriteWebFiles(table, world, facts, false);
}

void WriteWebFiles(const formats::PlayerTable& table, const state::World& world, WebFacts facts, bool keptMonth) {
    const std::string html = world.ini.Value("web", "html");
    const std::string json = world.ini.Value("web", "json");
    facts.written = NowIso(world);
    facts.past = PastMonthsForWeb(world, facts.year, facts.month);
    if (keptMonth && !html.empty()) facts.currentPage = FileNameOf(html);
    if (!html.empty() && !json.empty() &&
        std::filesystem::path(html).parent_path() == std::filesystem::path(json).parent_path()) {
        facts.jsonName = FileNameOf(keptMonth ? PastMonthPath(json, facts.year, facts.month) : json);
    }
    const std::string htmlPath = keptMonth ? PastMonthPath(html, facts.year, facts.month) : html;
    const std::string jsonPath = keptMonth ? PastMonthPath(json, facts.year, facts.month) : json;
    if (!html.empty()) {
        WriteWebFile(htmlPath, WebPage(table, facts), keptMonth ? "Past month's web page" : "Web page", !keptMonth);
    }
    if (!json.empty()) {
        const std::string text = WebJson(table, facts);
        if (!JsonUnchanged(jsonPath, text)) {
            WriteWebFile(jsonPath, text, keptMonth ? "Past month's web JSON file" : "Web JSON file", !keptMonth);
        }
    }
}

}  // namespace publish
