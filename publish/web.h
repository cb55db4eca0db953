// publish/web.h — the board's web page and its JSON twin: last month's champion and the ranking of
// every player of the month, written from the table a save has just written, to the paths that
// VEXLO.INI's [web] section names (html, json), for the BBS's web server to serve. Nothing is
// written when [web] names no path. Past months kept by the monthly maintenance are listed with
// their champions and linked (publish/pastmonths.h).
//
// Texts in the table (names, the BBS name) are CP437 bytes that came from callers, drop files or
// league packets. Both files are UTF-8: a byte of 32..126 stays as it is, a byte of 128..255
// becomes its CP437 glyph (0x82 é, 0xB3 │, 0xFF no-break space), and control bytes (0..31, 127)
// are dropped, as they are dropped from names before they are shown anywhere. The page then
// escapes & < > " ' so a name is only ever text; the JSON escapes what a JSON string must, and
// also < > & so the file may be pasted into a page without closing a script element.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "state/gamestate.h"

namespace publish {

// Raised whenever a field of VEXLO.JSON changes meaning or goes away; new fields keep it.
// 2: `written` holds the time and its UTC offset; a date the table does not hold is "" (was null);
// players' `plays` and the league ranking's `games` are `days`; the league's boards carry their
// rank, points, players and average, their FTN address as `address` (was `id`), and the leading
// board; `past_months` lists the months kept.
inline constexpr int kWebJsonVersion = 2;

// A league's ranking across its boards, for boards that play in one. The league fills it; the
// page and the JSON show it after the board's own ranking. All texts are CP437 as received.
struct WebLeagueRow {
    std::string name;
    std::string board;  // the name of the board the player plays on, as the league names it
    int64_t total = 0;
    int days = 0;  // days played
    int64_t average = 0;
    bool own = false;  // a player of this board
};

// A board as the door's second league screen shows it, ranked by its players' points.
struct WebLeagueBoard {
    std::string address;  // FTN address, "21:1/100"
    std::string name;
    int64_t total = 0;  // its players' points this month
    int players = 0;
    int64_t average = 0;    // points per player
    std::string lastHeard;  // mm-dd-yyyy of the board's latest scores; empty when never heard
    bool own = false;       // this board
};

// How many of the league's players and boards the page lists from the top; this board's players
// and this board itself are listed besides, at their places. The JSON file holds them all.
inline constexpr size_t kWebLeagueListed = 100;

struct WebLeague {
    std::string name;
    std::vector<WebLeagueRow> rows;      // ranked, best first
    std::vector<WebLeagueBoard> boards;  // ranked, most points first
    // Last month's standings: when they became (or become) final here. Empty month: this
    // board has not closed a month of the league yet.
    std::string lastMonth;  // yyyy-mm
    std::string finalAt;    // mm-dd-yyyy hh:mm, this board's local time
    bool final = false;
    std::string lastMonthText;         // the line the bulletins show
    std::vector<std::string> missing;  // boards (addresses) whose closing standings have not come
};

// The league's leading board: the first board when it has points, as the door's banner says it.
const WebLeagueBoard* LeadingBoard(const WebLeague& league);

// A month the maintenance kept, newest first in WebFacts::past.
struct WebPastMonth {
    int year = 2000;
    int month = 1;
    std::string champion;  // CP437: the month's leader, "No One Yet" when nobody played
    int64_t points = 0;    // the champion's total
    std::string page;      // file name of the month's page beside the current one; empty when none
    std::string json;      // file name of the month's JSON beside the current one; empty when none
};

// What the two files show beside the table.
struct WebFacts {
    std::string bbsName;  // CP437
    int month = 1;        // the month the table holds
    int year = 2000;
    std::string written;                // ISO 8601 date and time with UTC offset: the moment the files are written
    const WebLeague* league = nullptr;  // null: the board plays in no league
    std::vector<WebPastMonth> past;     // the months kept before this one
    std::string currentPage;            // on a kept month's page: the file name of the current page
    std::string jsonName;               // the JSON file's name when it stands beside the page; else empty
};

// CP437 text as UTF-8 with control bytes dropped.
std::string WebText(std::string_view cp437);
// WebText made safe as HTML text and as a quoted attribute value.
std::string HtmlEscape(std::string_view cp437);
// WebText as a JSON string, with its quotes.
std::string JsonString(std::string_view cp437);
// "06-14-2026" as "2026-06-14"; empty when the text is no date of that form.
std::string IsoDate(std::string_view mmddyyyy);
// A file name as a relative link: bytes other than letters, digits and - . _ ~ percent-encoded.
std::string LinkTo(std::string_view fileName);

// This moment with its UTC offset, as the web files' "written"; the start-up date at midnight
// when no date source is installed.
std::string NowIso(const state::World& world);

std::string WebPage(const formats::PlayerTable& table, const WebFacts& facts);
std::string WebJson(const formats::PlayerTable& table, const WebFacts& facts);

// Writes the page and the JSON file that VEXLO.INI names, each atomically, from `table`: call it
// only with a table that has just been saved. A file that cannot be written is a sysop note; the
// call goes on.
void PublishWebFiles(const formats::PlayerTable& table, const state::World& world, const WebLeague* league = nullptr);
// Writes the files [web] names for `facts`' month, with the moment of writing and the months kept
// before it filled in; with `keptMonth` under the kept month's names (PastMonthPath), linking back
// to the current page.
void WriteWebFiles(const formats::PlayerTable& table, const state::World& world, WebFacts facts, bool keptMonth);
// Whether [web] names a file to write.
bool WebFilesWanted(const state::World& world);

}  // namespace publish
