// league/packet.h — a board's score packet: its standings for one month, authenticated with the
// league key.
//
//   VEXLO-LEAGUE 1
//   league <league name>
//   board <zone:net/node>
//   month <yyyy-mm>
//   sequence <n>                      grows with every packet the board writes
//   rows <count>
//   row <total> <days> <best> <mm-dd-yyyy> <name>     one per player, <count> times
//   hmac <64 hex digits>              HMAC-SHA256 of every byte before this line
//
// Lines end in LF. Names are the player's as the board shows them (CP437), without control
// bytes; the name is last on its line so it may hold blanks.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "league/settings.h"

namespace league {

inline constexpr size_t kMaxPacketBytes = 64 * 1024;
inline constexpr size_t kMaxRows = 100;
inline constexpr std::int32_t kMaxPoints = 10'000'000;

struct Month {
    int year = 0;
    int month = 0;  // 1..12
    std::string Text() const;  // yyyy-mm
    Month Previous() const;
    Month Next() const;
    int Days() const;  // days in the month
    auto operator<=>(const Month&) const = default;
};
std::optional<Month> ParseMonth(std::string_view text);

// One player's month on a board.
struct Standing {
    std::string name;    // cleaned, at most 25 characters
    std::int32_t total = 0;
    int days = 0;        // days played, 0..31
    std::int32_t best = 0;
    std::string lastOn;  // mm-dd-yyyy
    bool operator==(const Standing&) const = default;
};

struct Packet {
    std::string league;
    FtnAddress board;
    Month month;
    std::uint64_t sequence = 0;
    std::vector<Standing> rows;
};

// A row's fields as a packet line holds them after "row ", and back; nullopt for a garbled one.
std::string EncodeRow(const Standing& row);
std::optional<Standing> ParseRow(std::string_view text);

std::string EncodePacket(const Packet& packet, const std::vector<std::uint8_t>& key);

enum class Refusal {
    None,
    NotAFile,       // not a plain file, or unreadable
    TooLarge,
    NotAPacket,     // no packet header: random bytes, another program's file
    Malformed,      // a packet cut short or garbled
    OtherLeague,
    BadHmac,        // tampered with, or signed with another key
    UnknownBoard,
    OwnBoard,       // carries this board's id: a forgery or a loop in the mailer
    WrongMonth,     // neither this month nor last
    OldSequence,    // a replay, or older than what was imported
    Final,          // last month's, after its standings became final here
};
const char* RefusalText(Refusal refusal);

struct PacketCheck {
    std::optional<Packet> packet;
    Refusal refusal = Refusal::None;
    std::string detail;  // for the log; never quotes more than a few cleaned characters
};

// Reads and authenticates a packet for this league: its form, the league's name, the HMAC and
// the board's membership. Month and sequence are the import's to judge.
PacketCheck ReadPacket(std::string_view bytes, const Settings& settings);

}  // namespace league
