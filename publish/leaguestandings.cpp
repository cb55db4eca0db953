// publish/leaguestandings.cpp — the league's standings as pages, bulletins and the web files' block.
//
// The top-players screen keeps the top-twelve screen's columns, with the player's board where
// that one has the date: name (columns 6-30), board (35-44), points (47-54), days (57-63),
// average (66-72). The boards' screen lists each board with its players' points, their number
// and the points per player.
#include "publish/leaguestandings.h"

#include <algorithm>
#include <ctime>

#include "common/plaintext.h"
#include "doorkit/doorkit.h"
#include "doorkit/log.h"
#include "common/atomicfile.h"
#include "publish/boxdraw.h"
#include "state/gamestate.h"
#include "store/leaguelink.h"
#include "formats/playerfile.h"
#include "rules/days.h"
#include "league/league.h"

namespace publish {
namespace {

using namespace box;

// Both pages fit their second column to this width. With a blank on either side it fills the 12
// columns between the bars, just as a 25-character name with its two blanks fills 27.
constexpr size_t kBoardColumn = 10;
// Anything younger than these 600 seconds may belong to a write still running in another process,
// so the clean-up leaves it alone.
constexpr std::chrono::seconds kBulletinTemporaryAge{10 * 60};

// The month name loses its padding first, so that a single blank stands before the year.
std::string MonthText(const league::Month& month) {
    return common::WithoutPadding(rules::MonthName(month.month)) + " " + std::to_string(month.year);
}

// A name from outside as a bulletin may show it: no BBS reads a colour code in it.
std::string Inert(const std::string& text) { return league::InertName(text); }

// Draws a page without colour codes. The column widths 27, 12, 9, 8 and 8 plus the four bars
// between them make 68, and headings and rows must agree on them or the bars no longer line up.
// Names and second columns are not fitted here: the page must bring them already padded to 25 and
// 10 characters.
std::string PlainBox(const Page& page) {
    const std::string bar(1, kVertical);
    std::string out;
    out += Rule(kTopLeft, kTopRight) + kEol;
    out += kMargin + bar + Centered(page.title, kInside) + bar + kEol;
    out += Rule(kLeftTee, kRightTee) + kEol;
    // Fitting comes after the text is made inert, so the width is settled on the characters that
    // are really printed.
    out += kMargin + bar + common::FitField(Inert(page.banner), kInside) + bar + kEol;
    out += ColumnRule(kLeftTee, kDownTee, kRightTee) + kEol;
    out += kMargin + bar + common::FitField(page.plainHeadings[0], 27) + bar +
           common::FitField(page.plainHeadings[1], 12) + bar + common::FitField(page.plainHeadings[2], 9) + bar +
           common::FitField(page.plainHeadings[3], 8) + bar + common::FitField(page.plainHeadings[4], 8) + bar + kEol;
    out += ColumnRule(kLeftTee, kCross, kRightTee) + kEol;
    for (const Line& l : page.lines) {
        // Each number is set to one column less than its heading (8 of 9, 7 of 8) and the blank
        // before the bar makes up the difference.
        out += kMargin + bar + " " + Inert(l.name) + " " + bar + " " + Inert(l.second) + " " + bar +
               NumberField(l.points, 8) + " " + bar + NumberField(l.count, 7) + " " + bar + NumberField(l.average, 7) +
               " " + bar + " " + kEol;
    }
    out += ColumnRule(kBottomLeft, kUpTee, kBottomRight) + kEol;
    return out;
}

// The same box as PlainBox with @X codes between the fields. The BBS consumes a code instead of
// showing it, so codes take no column: they must stay outside whatever FitField or Centered
// measures, or the row comes out too short on screen.
std::string ColourBox(const Page& page) {
    const std::string bar(1, kVertical);
    std::string out;
    out += "@X0B    " + (kTopLeft + Dashes(kInside) + kTopRight) + kEol;
    out += "@X0B    " + bar + "@X4F" + Centered(page.title, kInside) + "@X0B" + bar + kEol;
    // The rules carry no code of their own. They are drawn in 0B because each row before them
    // switches back to it ahead of its closing bar, so a new row must end the same way.
    out += Rule(kLeftTee, kRightTee) + kEol;
    out += "@X0B    " + bar + "@X0C" + common::FitField(Inert(page.banner), kInside) + "@X0B" + bar + kEol;
    out += ColumnRule(kLeftTee, kDownTee, kRightTee) + kEol;
    out += "@X0B    " + bar + "@X0D" + common::FitField(page.headings[0], 27) + "@X0B" + bar + "@X0D" +
           common::FitField(page.headings[1], 12) + "@X0B" + bar + "@X0D" + common::FitField(page.headings[2], 9) +
           "@X0B" + bar + "@X0D" + common::FitField(page.headings[3], 8) + "@X0B" + bar + "@X0D" +
           common::FitField(page.headings[4], 8) + "@X0B" + bar + kEol;
    out += ColumnRule(kLeftTee, kCross, kRightTee) + kEol;
    for (const Line& l : page.lines) {
        out += "    @X0B" + bar + " @X0C" + Inert(l.name) + " @X0B" + bar + " @X0B" + Inert(l.second) + "@X0B " + bar +
               ColouredNumberField(l.points, 8, "@X0F") + "@X0B " + bar + ColouredNumberField(l.count, 7, "@X0D") +
               "@X0B " + bar + ColouredNumberField(l.average, 7, "@X0A") + " @X0B" + bar + " " + kEol;
    }
    out += ColumnRule(kBottomLeft, kUpTee, kBottomRight) + kEol;
    return out;
}

// Replaces one bulletin file. An empty name means that the bulletin is not wanted. A failed write
// ends in a sysop note and the caller is not told, so one bulletin's failure does not keep the
// other from being written.
void WriteLeagueBulletin(const std::string& configured, const std::string& text) {
    if (configured.empty()) return;
    std::string path = common::ResolveFileName(configured);
    // Nothing of that name exists yet under any case, so the write creates it as configured.
    if (path.empty()) path = configured;
    common::RemoveLeftoverTemporaries(path, kBulletinTemporaryAge);
    std::string why;
    common::WriteOptions options;
    options.regenerable = true;  // written again from the league table at the next save
    if (!common::WriteFileAtomically(path, text, &why, options))
        doorkit::DoorSysopNote("League bulletin " + configured + " skipped: " + why);
}

}  // namespace

// Builds the page that both boxes draw. It has kListed lines however few players there are, and
// every text field is cut or padded here, because the boxes rely on those widths.
Page PlayersPage(const league::LeagueTable& table, const league::Month& month, const league::Settings& s) {
    Page page;
    page.title = "V E X L O - " + Inert(s.name);
    const auto players = league::RankPlayers(table, month, s);
    const auto boards = league::RankBoards(table, month, s);
    // The first ranked board is named as leader only with points above zero. At the start of a
    // month, when boards may be ranked with a total of 0, the banner says that there are no scores
    // yet.
    if (!boards.empty() && boards.front().total > 0) {
        page.banner = "  Leading Board: " + Inert(s.BoardName(boards.front().board)) + " With " +
                      doorkit::SignedNumText(static_cast<long>(boards.front().total)) + "  Points !";
    } else {
        page.banner = "  " + MonthText(month) + ": no scores from the league yet";
    }
    // The colour box takes the first set and the plain box the second. Both are fitted to the
    // column widths only when drawn, so their lengths here may differ, but their order must follow
    // the fields of Line.
    const std::string headings[5] = {"  Name ", "  Board ", " Scores ", "No.Plays", "Average"};
    const std::string plain[5] = {"  Player's Name", "  Board", " Scores", "No.Days", "Average"};
    std::copy(std::begin(headings), std::end(headings), page.headings);
    std::copy(std::begin(plain), std::end(plain), page.plainHeadings);
    for (int i = 0; i < kListed; ++i) {
        Line line;
        // With 5 ranked players, rows 0 to 4 are theirs and rows 5 to 11 get the empty name with
        // zeros.
        if (i < static_cast<int>(players.size())) {
            const auto& p = players[static_cast<size_t>(i)];
            // The screen's own output reads @X codes too: the names are made inert here, for the
            // screen and the bulletins alike.
            line = {common::FitField(Inert(p.name), common::kNameWidth),
                    common::FitField(Inert(s.BoardName(p.board)), kBoardColumn), p.total, p.days, p.average};
        } else {
            line = {common::FitField(formats::kEmptyName, common::kNameWidth), Blanks(kBoardColumn), 0, 0, 0};
        }
        page.lines.push_back(line);
    }
    return page;
}

// Unlike the players' page this one is not filled up: a league of 4 boards gives 4 lines, and one
// without ranked boards gives none. The second column holds the board's address and the count is
// its players.
Page BoardsPage(const league::LeagueTable& table, const league::Month& month, const league::Settings& s) {
    Page page;
    page.title = "V E X L O - " + Inert(s.name) + " Boards";
    page.banner = "  Standings of the boards for " + MonthText(month);
    const std::string headings[5] = {"  Board ", " Address", " Scores ", "Players ", "Average"};
    const std::string plain[5] = {"  Board", " Address", " Scores", "Players", "Average"};
    std::copy(std::begin(headings), std::end(headings), page.headings);
    std::copy(std::begin(plain), std::end(plain), page.plainHeadings);
    const auto boards = league::RankBoards(table, month, s);
    for (int i = 0; i < kListed && i < static_cast<int>(boards.size()); ++i) {
        const auto& b = boards[static_cast<size_t>(i)];
        page.lines.push_back({common::FitField(Inert(s.BoardName(b.board)), common::kNameWidth),
                              common::FitField(b.board.Text(), kBoardColumn), static_cast<long>(b.total), b.players,
                              b.average});
    }
    // In a league of more boards than the page lists, this board still sees where it stands:
    // its own line, with its place, takes the last row.
    const auto own =
        std::find_if(boards.begin(), boards.end(), [&](const league::RankedBoard& b) { return b.board == s.board; });
    const auto place = own - boards.begin();
    // The place counts from 0, so 11 is the twelfth row and already listed. From 12 on the loop
    // has filled all twelve lines, which is why back() exists. Place 14 is shown as "15. " and the
    // name, cut together to 25 characters. The test against end() is needed because a board that
    // is not ranked would otherwise yield the number of boards as its place.
    if (own != boards.end() && place >= kListed) {
        page.lines.back() = {
            common::FitField(std::to_string(place + 1) + ". " + Inert(s.BoardName(own->board)), common::kNameWidth),
            common::FitField(own->board.Text(), kBoardColumn), static_cast<long>(own->total), own->players,
            own->average};
    }
    return page;
}

// Callers must test the result. On a load error the bulletin writer below stops there and leaves
// the existing bulletins as they are.
std::optional<league::LeagueTable> LeagueTableOrNote() {
    std::string error;
    auto table = league::LoadLeagueTable(&error);
    if (!table) doorkit::DoorSysopNote(error);
    return table;
}

// Works out the state of the month before `month`. Either finalAt is 0 and the text is empty, or
// both are set; callers test whichever suits them, so the two must stay in step. The time comes in
// as a parameter, so the answer depends on the arguments alone.
LastMonthFinal LastMonthOf(const league::LeagueTable& table, const league::Month& month,
                           const league::Settings& settings, std::uint64_t now) {
    LastMonthFinal last;
    last.month = month.Previous();
    last.finalAt = league::FinalAt(table, settings, last.month);
    // A month the league table holds nothing of (the board joined since) has nothing to be final.
    const bool held = std::any_of(table.standings.begin(), table.standings.end(),
                                  [&](const league::BoardMonth& e) { return e.month == last.month; });
    if (!held) last.finalAt = 0;
    // This return has to come before `final` is worked out: any time is at or past a deadline of
    // 0, so a month that was never closed here would count as final.
    if (last.finalAt == 0) return last;
    last.missing = league::MissingClosing(table, settings, last.month);
    // Either condition is enough: with nothing missing the month is final even before its
    // deadline, and at the deadline itself it is final whatever is missing.
    last.final = last.missing.empty() || now >= last.finalAt;
    const std::string when = league::TimeText(last.finalAt);
    last.text = "Standings of " + MonthText(last.month);
    if (last.missing.empty()) {
        last.text += ": final, every board's closing scores are in";
    } else {
        // The boards still owed, as many as one line holds.
        std::string names;
        size_t shown = 0;
        for (const league::FtnAddress& board : last.missing) {
            const std::string name = Inert(settings.BoardName(board));
            // The first name is taken whatever its length. The sum counts separators already
            // placed but not the coming one: with five names of 12 characters, the second fits (12
            // + 12), the third does not (26 + 12), and the line ends in "and 3 more".
            if (shown > 0 && names.size() + name.size() > 30) break;
            names += (shown > 0 ? ", " : "") + name;
            ++shown;
        }
        if (shown < last.missing.size()) names += " and " + std::to_string(last.missing.size() - shown) + " more";
        // Some board is still missing on this branch, so a final month here can only mean that the
        // deadline has passed.
        last.text += last.final ? ": final since " + when + "; never came: " + names
                                : ": final at " + when + "; closing scores still missing: " + names;
    }
    return last;
}

namespace {

std::uint64_t Now() { return static_cast<std::uint64_t>(std::time(nullptr)); }

// The line under the tables that says whether last month's standings are final.
std::string LastMonthLine(const league::LeagueTable& table, const league::Month& month,
                          const league::Settings& settings) {
    const LastMonthFinal last = LastMonthOf(table, month, settings, Now());
    // Without a text there is no line at all, not even an empty one.
    return last.text.empty() ? std::string() : std::string(kMargin) + "  " + last.text + kEol;
}

}  // namespace

// Each box ends its own last line, so the extra line end puts one blank line between the two
// tables.
std::string PlainLeagueBulletin(const league::LeagueTable& table, const league::Month& month,
                                const league::Settings& settings) {
    return PlainBox(PlayersPage(table, month, settings)) + kEol + PlainBox(BoardsPage(table, month, settings)) +
           LastMonthLine(table, month, settings);
}

std::string ColourLeagueBulletin(const league::LeagueTable& table, const league::Month& month,
                                 const league::Settings& settings) {
    const std::string last = LastMonthLine(table, month, settings);
    // The colour code goes in front only when there is a line to colour; otherwise the bulletin
    // would end in a stray code.
    return ColourBox(PlayersPage(table, month, settings)) + kEol + ColourBox(BoardsPage(table, month, settings)) +
           (last.empty() ? std::string() : "@X0E" + last);
}

bool LeagueBulletinsWanted(const std::optional<league::Settings>& league) {
    return league && (!league->bulletin1.empty() || !league->bulletin2.empty());
}

// For callers that already hold the table. The test comes first so that the member list is not
// read for bulletins nobody configured, and the list must be there before the pages are built from
// the settings. If only one bulletin is named, the other call returns on its empty name.
void WriteLeagueBulletins(std::optional<league::Settings>& league, const league::LeagueTable& table) {
    if (!LeagueBulletinsWanted(league)) return;
    store::NeedLeagueMembers(league);
    const league::Settings& s = *league;
    const league::Month month = store::CurrentMonth();
    WriteLeagueBulletin(s.bulletin1, PlainLeagueBulletin(table, month, s));
    WriteLeagueBulletin(s.bulletin2, ColourLeagueBulletin(table, month, s));
}

// Tests before loading, so a board without league bulletins neither reads the table nor gets a
// note about a damaged one.
void WriteLeagueBulletins(std::optional<league::Settings>& league) {
    if (!LeagueBulletinsWanted(league)) return;
    if (const auto table = LeagueTableOrNote()) WriteLeagueBulletins(league, *table);
}

// Takes the same rankings as the screens but without their limit of twelve, and leaves names
// unpadded, since no columns are drawn. The last field of each row marks this board and its
// players.
WebLeague WebLeagueOf(const league::LeagueTable& table, const league::Month& month, const league::Settings& s) {
    WebLeague web;
    web.name = Inert(s.name);
    for (const league::RankedPlayer& p : league::RankPlayers(table, month, s)) {
        web.rows.push_back(
            {Inert(p.name), Inert(s.BoardName(p.board)), p.total, p.days, p.average, p.board == s.board});
    }
    const auto heard = league::LastHeardAll(table);
    for (const league::RankedBoard& b : league::RankBoards(table, month, s)) {
        const auto last = heard.find(b.board);
        // A board can be ranked without an entry among those heard from; its day is then left
        // empty.
        web.boards.push_back({b.board.Text(), Inert(s.BoardName(b.board)), b.total, b.players, b.average,
                              last == heard.end() ? std::string() : last->second, b.board == s.board});
    }
    const LastMonthFinal last = LastMonthOf(table, month, s, Now());
    // When last month is not closed here or not held, the block's last-month fields keep their
    // defaults.
    if (last.finalAt != 0) {
        web.lastMonth = last.month.Text();
        web.finalAt = league::TimeText(last.finalAt);
        web.final = last.final;
        web.lastMonthText = last.text;
        // Every missing board is given here by address, while the text above may cut its list of
        // names short.
        for (const league::FtnAddress& board : last.missing) web.missing.push_back(board.Text());
    }
    return web;
}

}  // namespace publish
