// publish/web.h — the board's web page and its JSON twin: last month's champion and the ranking of
// every player of the month, written from the table a save has just written, to the paths that
// VEXLO.INI's [web] section names (html, json), for the BBS's web server to serve. Nothing is
// written when [web] names no path.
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

namespace game {

// Raised whenever a field of VEXLO.JSON changes meaning or goes away; new fields keep it.
inline constexpr int kWebJsonVersion = 1;

// A league's ranking across its boards, for boards that play in one. The league fills it; the
// page and the JSON show it after the board's own ranking. All texts are CP437 as received.
struct WebLeagueRow {
    std::string name;
    std::string board;  // the board the player plays on, as the league names it
    int64_t total = 0;
    int games = 0;
    int64_t average = 0;
};

struct WebLeagueBoard {
    std::string id;
    std::string name;
    std::string lastHeard;  // mm-dd-yyyy of the board's latest scores; empty when never heard
};

struct WebLeague {
    std::string name;
    std::vector<WebLeagueRow> rows;  // ranked, best first
    std::vector<WebLeagueBoard> boards;
    // Last month's standings: when they became (or become) final here. Empty month: this
    // board has not closed a month of the league yet.
    std::string lastMonth;   // yyyy-mm
    std::string finalAt;     // mm-dd-yyyy hh:mm, this board's local time
    bool final = false;
    std::string lastMonthText;  // the line the bulletins show
};

// What the two files show beside the table.
struct WebFacts {
    std::string bbsName;  // CP437
    int month = 1;        // the month the table holds
    int year = 2000;
    std::string today;    // mm-dd-yyyy: the day the files are written
    const WebLeague* league = nullptr;  // null: the board plays in no league
};

// CP437 text as UTF-8 with control bytes dropped.
std::string WebText(std::string_view cp437);
// WebText made safe as HTML text and as a quoted attribute value.
std::string HtmlEscape(std::string_view cp437);
// WebText as a JSON string, with its quotes.
std::string JsonString(std::string_view cp437);
// "06-14-2026" as "2026-06-14"; empty when the text is no date of that form.
std::string IsoDate(std::string_view mmddyyyy);

std::string WebPage(const PlayerTable& table, const WebFacts& facts);
std::string WebJson(const PlayerTable& table, const WebFacts& facts);

// Writes the page and the JSON file that VEXLO.INI names, each atomically, from `table`: call it
// only with a table that has just been saved. A file that cannot be written is a sysop note; the
// call goes on.
void PublishWebFiles(const PlayerTable& table, const World& world, const WebLeague* league = nullptr);
// Whether [web] names a file to write.
bool WebFilesWanted(const World& world);

}  // namespace game
