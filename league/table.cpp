// league/table.cpp — the league table's text form and its rankings.
#include "league/table.h"

#include <algorithm>
#include <tuple>

#include "common/textnumber.h"

namespace league {
namespace {

// Holds the league's monthly standings, stores them as lines of text and ranks players and boards
// from them. The standings are kept sorted by month and then board, which Find relies on and Put,
// KeepFrom and DecodeTable preserve. EncodeTable writes the form DecodeTable reads, and a table
// that passes TableFits stays within the counts DecodeTable accepts. The rankings and the
// last-heard days are worked out from the standings on each call and stored nowhere.
constexpr std::string_view kMagic = "VEXLEAGUE 1";

// The pieces of `text` between the `separator`s; "" gives none.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    // Two separators in a row give an empty piece, but one at the very end gives none: "a  b" has
    // three pieces, "a " has one. The pieces point into `text` and must not outlive it.
    std::vector<std::string_view> pieces;
    while (!text.empty()) {
        const size_t end = text.find(separator);
        pieces.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text = text.substr(end + 1);
    }
    return pieces;
}

}  // namespace

namespace {

// The one order for standings: inserting, searching and sorting must all use it. Addresses compare
// as numbers, so 1:2/9 comes before 1:2/10, which text would reverse.
bool Before(const BoardMonth& a, const BoardMonth& b) {
    if (a.month != b.month) return a.month < b.month;
    const FtnAddress& x = a.board;
    const FtnAddress& y = b.board;
    return std::tie(x.zone, x.net, x.node, x.point) < std::tie(y.zone, y.net, y.node, y.point);
}

}  // namespace

// The standings stay in order (Put, DecodeTable and KeepFrom keep it), so a board's month is
// found by halving, not by a scan: a league of thousands of boards merges and ranks without one
// per board.
const BoardMonth* LeagueTable::Find(const FtnAddress& board, const Month& month) const {
    // Before looks at month and board only, so the other fields of this search key can stay at
    // their defaults.
    BoardMonth key;
    key.board = board;
    key.month = month;
    const auto at = std::lower_bound(standings.begin(), standings.end(), key, Before);
    // lower_bound gives the first entry not before the key, which may belong to another board or
    // month, so both are compared.
    if (at != standings.end() && at->board == board && at->month == month) return &*at;
    return nullptr;
}

// Keeps one entry per board and month. An existing one is replaced whatever its sequence, so a
// caller who cares which is newer must compare first. Inserting may move the vector, so pointers
// from an earlier Find are no longer good.
void LeagueTable::Put(BoardMonth entry) {
    if (const BoardMonth* found = Find(entry.board, entry.month)) {
        // Overwriting in place keeps the order, since month and board are the same. Find gives a
        // const pointer, so its distance from the start serves as the index.
        standings[static_cast<size_t>(found - standings.data())] = std::move(entry);
        return;
    }
    const auto at = std::upper_bound(standings.begin(), standings.end(), entry, Before);
    standings.insert(at, std::move(entry));
}

void LeagueTable::KeepFrom(const Month& current) {
    const Month oldest = current.Previous();
    // With March as the current month, February and March stay and January goes; later months stay
    // as well. erase_if leaves the rest in order, so no new sort is needed.
    std::erase_if(standings, [&](const BoardMonth& e) { return e.month < oldest; });
    std::erase_if(closed, [&](const ClosedMonth& c) { return c.month < oldest; });
}

std::uint64_t LeagueTable::ClosedAt(const Month& month) const {
    for (const ClosedMonth& c : closed) {
        if (c.month == month) return c.at;
    }
    // 0 stands for "not closed", which is why DecodeTable refuses a closed line with a time of 0.
    return 0;
}

bool LeagueTable::Close(const Month& month, std::uint64_t at) {
    // The first closing stands: a second call changes nothing and returns false. `at` must not be
    // 0, or ClosedAt would still call the month open.
    if (ClosedAt(month) != 0) return false;
    closed.push_back({month, at});
    return true;
}

namespace {

// Always returns false, so a check can set its reason and fail in one statement; `why` may be
// null.
bool Refuse(std::string* why, const std::string& text) {
    if (why) *why = text;
    return false;
}

}  // namespace

bool TableFits(const LeagueTable& table, std::string* over) {
    // A count equal to its limit still fits, here and in the checks below; DecodeTable draws the
    // line at the same place.
    if (table.standings.size() > kMaxTableStandings) {
        return Refuse(over, "it would hold " + std::to_string(table.standings.size()) + " standings, more than the " +
                                std::to_string(kMaxTableStandings) + " a league table may hold");
    }
    if (table.closed.size() > kMaxClosedMonths) return Refuse(over, "it would hold too many closed months");
    if (table.aside.size() > kMaxAsideEntries) {
        return Refuse(over, "it would pass over more than " + std::to_string(kMaxAsideEntries) + " inbound entries");
    }
    for (const BoardMonth& entry : table.standings) {
        if (entry.rows.size() > kMaxRows) {
            return Refuse(over, "the standings of " + entry.board.Text() + " for " + entry.month.Text() +
                                    " would hold " + std::to_string(entry.rows.size()) +
                                    " rows, more than a packet carries");
        }
    }
    return true;
}

std::string EncodeTable(const LeagueTable& table) {
    std::string text = std::string(kMagic) + "\n";
    text += "own-sequence " + std::to_string(table.ownSequence) + "\n";
    for (const ClosedMonth& c : table.closed) text += "closed " + c.month.Text() + " " + std::to_string(c.at) + "\n";
    for (const std::string& entry : table.aside) text += "aside " + entry + "\n";
    for (const BoardMonth& entry : table.standings) {
        // The row count goes on the standings line because DecodeTable uses it to know how many
        // "row" lines follow.
        text += "standings " + entry.board.Text() + " " + entry.month.Text() + " " + std::to_string(entry.sequence) +
                " " + std::to_string(entry.rows.size());
        // A `made` of 0 is not written, and the open or closing word goes with it. The line then
        // has five words instead of seven, and reading it back leaves both fields at their
        // defaults.
        if (entry.made != 0) text += " " + std::to_string(entry.made) + (entry.closing ? " closing" : " open");
        text += "\n";
        for (const Standing& row : entry.rows) text += "row " + EncodeRow(row) + "\n";
    }
    return text;
}

std::optional<LeagueTable> DecodeTable(std::string_view text, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return std::nullopt;
    };
    // EncodeTable ends every line with a newline, so a text without one at the end was cut short.
    // This catches a last number that lost digits but would still parse.
    if (text.empty() || text.back() != '\n') return fail("it does not end with a whole line");
    text.remove_suffix(1);
    const auto lines = Split(text, '\n');
    if (lines.size() < 2 || lines[0] != kMagic) return fail("it is no league table");
    LeagueTable table;
    const auto own = lines[1].starts_with("own-sequence ") ? common::DigitsNumber(lines[1].substr(13)) : std::nullopt;
    if (!own) return fail("line 2 is garbled");
    table.ownSequence = *own;
    size_t i = 2;
    while (i < lines.size()) {
        const auto words = Split(lines[i], ' ');
        const std::string where = "line " + std::to_string(i + 1);
        // The first word and the number of words together pick the kind of line. What is neither
        // closed nor aside must be a standings line, so a blank or unknown line makes the whole
        // table fail.
        if (words.size() == 3 && words[0] == "closed") {
            const auto month = ParseMonth(words[1]);
            const auto at = common::DigitsNumber(words[2]);
            if (!month || !at || *at == 0 || table.closed.size() >= kMaxClosedMonths)
                return fail(where + " is garbled");
            table.closed.push_back({*month, *at});
            ++i;
            continue;
        }
        if (words.size() == 2 && words[0] == "aside") {
            const auto colon = words[1].find(':');
            // An aside entry is two numbers joined by a colon, such as "12:345". The limit is
            // tested before adding, so the table never grows past it.
            if (colon == std::string_view::npos || !common::DigitsNumber(words[1].substr(0, colon)) ||
                !common::DigitsNumber(words[1].substr(colon + 1)) || table.aside.size() >= kMaxAsideEntries) {
                return fail(where + " is garbled");
            }
            // Copied into a string of its own, as `words` only points into the caller's text.
            table.aside.emplace_back(words[1]);
            ++i;
            continue;
        }
        if ((words.size() != 5 && words.size() != 7) || words[0] != "standings") return fail(where + " is garbled");
        const auto board = ParseFtnAddress(words[1]);
        const auto month = ParseMonth(words[2]);
        const auto sequence = common::DigitsNumber(words[3]);
        const auto count = common::DigitsNumber(words[4]);
        // The count is checked before any row is read, so it cannot ask for more rows than the
        // limit.
        if (!board || !month || !sequence || !count || *count > kMaxRows) return fail(where + " is garbled");
        if (table.standings.size() >= kMaxTableStandings) return fail("it holds too many standings");
        BoardMonth entry{*board, *month, *sequence, {}};
        if (words.size() == 7) {
            const auto made = common::DigitsNumber(words[5]);
            // A written 0 is refused: EncodeTable leaves the field out in that case, so 0 never
            // stands in a table it wrote.
            if (!made || *made == 0 || (words[6] != "closing" && words[6] != "open"))
                return fail(where + " is garbled");
            entry.made = *made;
            entry.closing = words[6] == "closing";
        }
        ++i;
        // `i` moves along with `n` and ends on the line after the last row, where the outer loop
        // goes on. With a count of 0 it stays on the line after the standings line.
        for (std::uint64_t n = 0; n < *count; ++n, ++i) {
            if (i >= lines.size() || !lines[i].starts_with("row "))
                return fail("standings end early at line " + std::to_string(i + 1));
            const auto row = ParseRow(lines[i].substr(4));
            if (!row) return fail("line " + std::to_string(i + 1) + " is garbled");
            entry.rows.push_back(*row);
        }
        table.standings.push_back(std::move(entry));
    }
    // A table an earlier door wrote keeps its standings in the order they came.
    std::stable_sort(table.standings.begin(), table.standings.end(), Before);
    return table;
}

std::int32_t AverageOf(std::int64_t points, int count) {
    if (points == 0) return 0;
    // Whole division drops the fraction: 10 points over 3 gives 3. With a count below 1 the points
    // themselves are returned, which also avoids dividing by zero.
    return static_cast<std::int32_t>(count >= 1 ? points / count : points);
}

std::vector<RankedPlayer> RankPlayers(const LeagueTable& table, const Month& month) {
    std::vector<RankedPlayer> players;
    for (const BoardMonth& entry : table.standings) {
        // Every entry of the month counts here, also from boards that are no longer members; the
        // overload with Settings drops those.
        if (entry.month != month) continue;
        for (const Standing& row : entry.rows) {
            players.push_back({row.name, entry.board, row.total, row.days, AverageOf(row.total, row.days)});
        }
    }
    // Highest total first, then the name, then the board's address. The address compares as text
    // here, so 1:2/10 comes before 1:2/9, unlike in Before.
    std::stable_sort(players.begin(), players.end(), [](const RankedPlayer& a, const RankedPlayer& b) {
        if (a.total != b.total) return a.total > b.total;
        if (a.name != b.name) return a.name < b.name;
        return a.board.Text() < b.board.Text();
    });
    return players;
}

std::vector<RankedPlayer> RankPlayers(const LeagueTable& table, const Month& month, const Settings& settings) {
    auto players = RankPlayers(table, month);
    // One look per board, not per player: a large league has many players on each board.
    std::unordered_map<FtnAddress, bool, FtnAddressHash> current;
    // Removing players leaves the others in ranked order, so there is no second sort.
    std::erase_if(players, [&](const RankedPlayer& p) {
        auto [it, added] = current.try_emplace(p.board, false);
        // Runs only for a board not met before. The answer is worth keeping, above all a "no",
        // because FindMember walks every member on a miss.
        if (added) it->second = p.board == settings.board || settings.FindMember(p.board) != nullptr;
        return !it->second;
    });
    return players;
}

std::vector<RankedBoard> RankBoards(const LeagueTable& table, const Month& month, const Settings& settings) {
    std::vector<RankedBoard> boards;
    // The list is built from the settings and not from the table, so a board without standings
    // this month is still listed, and one that left the league is not.
    boards.push_back({settings.board});
    for (const Member& m : settings.members) boards.push_back({m.id});
    for (RankedBoard& board : boards) {
        if (const BoardMonth* entry = table.Find(board.board, month)) {
            for (const Standing& row : entry->rows) {
                ++board.players;
                board.total += row.total;
            }
        }
        // Points per player here, whereas a player's average in RankPlayers is points per day.
        board.average = AverageOf(board.total, board.players);
    }
    // Boards with equal totals keep the order they were added in: this board first, then the
    // members as listed.
    std::stable_sort(boards.begin(), boards.end(),
                     [](const RankedBoard& a, const RankedBoard& b) { return a.total > b.total; });
    return boards;
}

namespace {

// mm-dd-yyyy orders as yyyymmdd; anything else is no day at all.
std::string Sortable(const std::string& d) {
    const bool date = d.size() == 10 && d[2] == '-' && d[5] == '-' &&
                      std::all_of(d.begin(), d.end(), [](char c) { return c == '-' || (c >= '0' && c <= '9'); });
    // "12-31-1999" becomes "19991231" and "02-01-2000" becomes "20000201", so comparing text puts
    // the later day last; the raw forms would compare the other way round.
    return date ? d.substr(6, 4) + d.substr(0, 2) + d.substr(3, 2) : std::string();
}

void TakeLatest(const BoardMonth& entry, std::string& latest) {
    for (const Standing& row : entry.rows) {
        const std::string day = Sortable(row.lastOn);
        // `latest` keeps the form the row had and is turned round only to compare. While it is
        // empty its sortable form is empty too, so the first real day wins.
        if (!day.empty() && day > Sortable(latest)) latest = row.lastOn;
    }
}

}  // namespace

std::string LastHeard(const LeagueTable& table, const FtnAddress& board) {
    std::string latest;
    // All standings are looked through, since the sort is by month first and a board's entries do
    // not lie together. A board with no readable day gives "".
    for (const BoardMonth& entry : table.standings) {
        if (entry.board == board) TakeLatest(entry, latest);
    }
    return latest;
}

std::unordered_map<FtnAddress, std::string, FtnAddressHash> LastHeardAll(const LeagueTable& table) {
    std::unordered_map<FtnAddress, std::string, FtnAddressHash> latest;
    // One pass serves all boards, where calling LastHeard for each would scan the table every
    // time.
    for (const BoardMonth& entry : table.standings) TakeLatest(entry, latest[entry.board]);
    // The [] above makes an entry even for a board whose rows hold no readable day. These are
    // removed, so a board missing from the map is one for which LastHeard gives "".
    std::erase_if(latest, [](const auto& pair) { return pair.second.empty(); });
    return latest;
}

}  // namespace league
