// league/packet.h — a board's score packet: its standings for one month, signed with the board's
// own Ed25519 key (form 2), or, from a board that has no key of its own yet, authenticated with
// the league key's HMAC (form 1).
//
//   VEXLO-LEAGUE 2                    (or 1)
//   league <league name>
//   board <zone:net/node>
//   month <yyyy-mm>
//   sequence <n>                      grows with every packet the board writes
//   version 2                         from here on: the lines a reader of the first version lacks
//   made <seconds>                    when the board made it (seconds since 1970, its own clock)
//   closing <yes|no>                  yes: its month had ended on the board (its maintenance)
//   rows <count>
//   row <total> <days> <best> <mm-dd-yyyy> <name>     one per player, <count> times
//   signature <128 hex digits>        form 2: the board's Ed25519 signature of every byte before it
//   hmac <64 hex digits>              form 1: HMAC-SHA256 of every byte before this line
//
// A packet without the version line is one of a board of the first version: it says nothing of
// when it was made, and its lateness is judged by when it arrives.
//
// Lines end in LF. Names are the player's as the board shows them (CP437), without control
// bytes; the name is last on its line so it may hold blanks.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "league/settings.h"

namespace league {

inline constexpr size_t kMaxPacketBytes = 64 * 1024;
inline constexpr size_t kMaxRows = 100;
// A board holds at most this many players (the player file's slots after the champion's).
inline constexpr size_t kMaxBoardPlayers = 49;
// The packet version this door writes, and the newest it reads.
inline constexpr int kPacketVersion = 2;
// The most days one call may play (VEXLO.CFG's days per call at its highest): a caller plays
// each day's turn and as many days ahead, so by a day of the month at most this many times its
// days have been played.
inline constexpr int kMostDaysPerCall = 3;
inline constexpr std::int32_t kMaxPoints = 10'000'000;
// The most one game can score: the twelve rows and columns as six-letter words (50 each; a
// shorter word inside a longer one does not count) and both diagonals (100 each).
inline constexpr std::int32_t kMaxGamePoints = 12 * 50 + 2 * 100;

struct Month {
    int year = 0;
    int month = 0;             // 1..12
    std::string Text() const;  // yyyy-mm
    Month Previous() const;
    Month Next() const;
    int Days() const;  // days in the month
    auto operator<=>(const Month&) const = default;
};
[[nodiscard]] std::optional<Month> ParseMonth(std::string_view text);

// One player's month on a board.
struct Standing {
    std::string name;  // cleaned, at most 25 characters
    std::int32_t total = 0;
    int days = 0;  // days played, 0..31
    std::int32_t best = 0;
    std::string lastOn;  // mm-dd-yyyy
    bool operator==(const Standing&) const = default;
};

struct Packet {
    std::string league;
    FtnAddress board;
    Month month;
    std::uint64_t sequence = 0;
    // When the board made it, signed with the rest; 0 for a packet of the first version.
    std::uint64_t made = 0;
    bool closing = false;  // made by the maintenance that ended the month on its board
    std::vector<Standing> rows;
};

// 00:00 UTC of the month's first day, in seconds since 1970.
std::uint64_t MonthStartSeconds(const Month& month);
// The most days a player can have played of `month` in a packet made at `made` (0: unknown).
int MostDaysPlayed(const Month& month, std::uint64_t made);

// A row's fields as a packet line holds them after "row ", and back; nullopt for a garbled one.
std::string EncodeRow(const Standing& row);
[[nodiscard]] std::optional<Standing> ParseRow(std::string_view text);

// Form 1, with the league key's HMAC.
std::string EncodePacket(const Packet& packet, const std::vector<std::uint8_t>& key);
// Form 2, signed with the board's private key.
std::string EncodeSignedPacket(const Packet& packet, const std::array<std::uint8_t, 32>& privateKey);
// Form 2 when the settings hold this board's key, else form 1.
std::string EncodePacket(const Packet& packet, const Settings& settings);

enum class Refusal {
    None,
    NotAFile,  // not a plain file, or unreadable
    TooLarge,
    NotAPacket,  // no packet header: random bytes, another program's file
    Malformed,   // a packet cut short or garbled
    OtherLeague,
    BadHmac,  // tampered with, or signed with another key
    UnknownBoard,
    OwnBoard,        // carries this board's id: a forgery or a loop in the mailer
    WrongMonth,      // neither this month nor last
    OldSequence,     // a replay, or older than what was imported
    Final,           // last month's, after its standings became final here
    BadSignature,    // not signed by the key the board's member line gives
    Unsigned,        // made with the league key alone, by a board that has a key of its own
    NoBoardKey,      // signed, but the board's member line gives no key to check it with
    Implausible,     // figures the game cannot produce
    FutureSequence,  // a sequence number later than tomorrow: it would freeze the board's packets
    Late,            // made after its month's deadline: the same refusal on every board
    NewerVersion,    // of a packet version this door does not know yet
};
const char* RefusalText(Refusal refusal);

struct PacketCheck {
    std::optional<Packet> packet;
    Refusal refusal = Refusal::None;
    std::string detail;  // for the log; never quotes more than a few cleaned characters
};

// Reads and authenticates a packet for this league: its form, the league's name, the board's
// membership, its signature by the board's key (or the league key's HMAC for a board without
// one), and rows the game can produce: best game at most kMaxGamePoints and at most the total,
// the total at most what the days played can give, days at most the month's, last-on in the
// packet's month. Month and sequence are the import's to judge.
[[nodiscard]] PacketCheck ReadPacket(std::string_view bytes, const Settings& settings);

}  // namespace league
