// league/table.h — the league table VEXLEAGUE.DAT in the door directory: every board's standings
// for this month and last, as the latest packet of each board brought them (this board's own
// from its player file), and the rankings drawn from it.
//
//   VEXLEAGUE 1
//   own-sequence <n>                  the last sequence number this board used
//   closed <yyyy-mm> <seconds>        when this board's month after it began (its maintenance)
//   aside <device>:<inode>            an inbound entry the door could not move aside
//   standings <board> <yyyy-mm> <sequence> <count> [<made> <closing|open>]   (made: when the packet says it was made)
//   row <total> <days> <best> <mm-dd-yyyy> <name>     <count> times
//   ...                               more standings blocks
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "league/packet.h"
#include "league/settings.h"

namespace league {

inline constexpr const char* kTableFileName = "VEXLEAGUE.DAT";
// This board's own record, in the table's form: its last sequence and its standings of this month
// and last. A save writes it under the door's lock, a few lines whatever the league's size; the
// table takes it in after that lock, and every reader of the table reads it over the table, so a
// save that could not merge it yet (killed, the table busy) is still shown.
inline constexpr const char* kOwnRecordFileName = "VEXLEAGUE.OWN";
// The league table's own lock: whoever writes VEXLEAGUE.DAT holds it (an import, inside the
// door's lock; a save's merge, after it), so a save never waits for the table.
inline constexpr const char* kTableLockFileName = "VEXLEAGUE.LCK";

// The table's limits, one set for its reader and its writer, so that a table is written only
// when it reads back. They stand far above any league played: 25,000 boards, each this month
// and last.
inline constexpr size_t kMaxTableStandings = 50'000;
inline constexpr size_t kMaxClosedMonths = 24;
inline constexpr size_t kMaxAsideEntries = 1000;

struct BoardMonth {
    FtnAddress board;
    Month month;
    std::uint64_t sequence = 0;
    std::vector<Standing> rows;
    std::uint64_t made = 0;  // when its packet was made; 0: a packet of the first version
    bool closing = false;    // its packet was the one its board's month ended with
};

// When this board closed a month: its maintenance began the next one. The month's standings
// become final a grace period later.
struct ClosedMonth {
    Month month;
    std::uint64_t at = 0;  // seconds since 1970
    bool operator==(const ClosedMonth&) const = default;
};

struct LeagueTable {
    std::uint64_t ownSequence = 0;
    std::vector<ClosedMonth> closed;
    // Inbound entries (not plain files) that could not be moved aside: noted once, then passed
    // over, as "<device>:<inode>".
    std::vector<std::string> aside;
    std::vector<BoardMonth> standings;

    // When `month` was closed here; 0 when it was not (yet).
    std::uint64_t ClosedAt(const Month& month) const;
    // Records the closing of `month` unless it is recorded already; true when it was new.
    bool Close(const Month& month, std::uint64_t at);

    const BoardMonth* Find(const FtnAddress& board, const Month& month) const;
    // Replaces the board's standings for that month (or adds them). The standings stay in order of
    // month and board, so boards holding the same standings write them alike.
    void Put(BoardMonth entry);
    // Drops every month before `current`'s previous one.
    void KeepFrom(const Month& current);
};

// Whether `table` can be written (it would read back); false, with `over`, when it is over one
// of the limits above, or holds a standings block of more rows than a packet may carry.
[[nodiscard]] bool TableFits(const LeagueTable& table, std::string* over);

std::string EncodeTable(const LeagueTable& table);
// nullopt with a reason when the text is no league table.
[[nodiscard]] std::optional<LeagueTable> DecodeTable(std::string_view text, std::string* error);

struct RankedPlayer {
    std::string name;
    FtnAddress board;
    std::int32_t total = 0;
    int days = 0;
    std::int32_t average = 0;  // total over days, as the score screen counts it
};
// Every player of the month on every board, best total first.
std::vector<RankedPlayer> RankPlayers(const LeagueTable& table, const Month& month);
// The same ranking of only this board's players and the current members': a board that left the
// league leaves every ranking at once, though the table still holds its standings.
std::vector<RankedPlayer> RankPlayers(const LeagueTable& table, const Month& month, const Settings& settings);

struct RankedBoard {
    FtnAddress board;
    int players = 0;
    std::int64_t total = 0;
    std::int32_t average = 0;  // points per player
};
// This board and every member, most points first; a board not heard from this month has 0.
std::vector<RankedBoard> RankBoards(const LeagueTable& table, const Month& month, const Settings& settings);

// mm-dd-yyyy of the latest day a player of `board` played, over every month the table holds of
// it: when the league last heard of play there. Empty when the table holds no player of it.
std::string LastHeard(const LeagueTable& table, const FtnAddress& board);
// The same for every board the table holds, in one pass over it.
std::unordered_map<FtnAddress, std::string, FtnAddressHash> LastHeardAll(const LeagueTable& table);

// The average the score screen shows: points over days played, the points when no day is
// marked, 0 for no points.
std::int32_t AverageOf(std::int64_t points, int count);

}  // namespace league
