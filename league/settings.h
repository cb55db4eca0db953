// league/settings.h — a league as the [league] section of VEXLO.INI describes it: its name and
// key, this board and the member boards (each known by its FTN address), the letters everyone
// plays by, and where packets go out and come in.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/plaintext.h"

namespace league {

// zone:net/node, or zone:net/node.point.
struct FtnAddress {
    int zone = 0;
    int net = 0;
    int node = 0;
    int point = 0;
    std::string Text() const;
    // Every part is at most 15 bits (ParseFtnAddress), so one word holds them all.
    std::uint64_t Packed() const {
        auto part = [](int v) { return static_cast<std::uint64_t>(static_cast<std::uint16_t>(v)); };
        return part(zone) << 48 | part(net) << 32 | part(node) << 16 | part(point);
    }
    bool operator==(const FtnAddress&) const = default;
};
struct FtnAddressHash {
    size_t operator()(const FtnAddress& a) const { return std::hash<std::uint64_t>()(a.Packed()); }
};
[[nodiscard]] std::optional<FtnAddress> ParseFtnAddress(std::string_view text);

struct Member {
    FtnAddress id;
    std::string name;  // as the boards' sysops agreed to show it
    // The board's own Ed25519 key, from "ed25519:<hex>" on its member line; without one its
    // packets are taken on the league key's HMAC, as before boards had keys of their own.
    std::optional<std::array<std::uint8_t, 32>> publicKey = std::nullopt;
};

enum class Transport { Dir, Bso };

inline constexpr size_t kMinKeyBytes = 32;
inline constexpr const char* kKeyFileName = "VEXLEAGUE.KEY";
inline constexpr std::string_view kPublicKeyPrefix = "ed25519:";

struct Settings {
    std::string name;  // the league's name, the same on every member
    FtnAddress board;  // this board
    std::string boardName;
    std::vector<std::uint8_t> key;
    std::vector<Member> members;  // the other boards (this board is never among them)
    int letterSet = 1;            // 1..5, instead of VEXLO.CFG's line 9
    int gamesPerDay = 1;          // 1..3, instead of VEXLO.CFG's line 6
    Transport transport = Transport::Dir;
    std::string outbound;           // dir: where packets are written; bso: the mailer's outbound
    std::string inbound;            // where packets arrive
    std::string packets;            // where this board keeps its packets for the mailer (and the queue's)
    int graceHours = 48;            // how long the closing month still takes packets after the maintenance
    std::optional<FtnAddress> hub;  // the board every packet goes through; none: a full mesh
    std::string keyFile;            // this board's key pair (vexlo league-keygen)
    // This board's private key when it has one: its packets are signed with it, not the
    // league key's HMAC.
    std::optional<std::array<std::uint8_t, 32>> signingKey;
    std::optional<std::array<std::uint8_t, 32>> ownPublicKey;  // as this board's own member line gives it
    std::string bulletin1;                                     // plain league bulletin, "" for none
    std::string bulletin2;                                     // @X league bulletin, "" for none
    // The file of member lines [league] member_list names (absolute), "" for none. A league of
    // thousands of boards keeps its members there, so VEXLO.INI stays small; until
    // LoadMemberList has read it, `members` holds only the member lines of VEXLO.INI itself.
    std::string memberList;
    bool memberListPending = false;
    bool memberListBroken = false;  // it could not be read or was unusable: no member until mended

    // Where each member stands in `members`, as ParseSettings and LoadMemberList left them;
    // FindMember checks what it finds there against the vector and otherwise looks through it.
    struct MemberIndex;
    std::shared_ptr<const MemberIndex> memberIndex;

    const Member* FindMember(const FtnAddress& id) const;
    // This board relays every member's packet to every other member.
    bool IsHub() const { return hub && *hub == board; }
    // The boards this board's own packets go to: the hub only, when there is one (and it is not
    // this board); every member otherwise.
    std::vector<FtnAddress> SendTargets() const;
    // The display name of a board of this league (this one or a member); its address otherwise.
    std::string BoardName(const FtnAddress& id) const;
};

// The values of one key of [league], in file order (most keys have at most one).
using SettingValues = std::function<std::vector<std::string>(std::string_view key)>;

struct SettingsResult {
    std::optional<Settings> settings;   // set when the section describes a whole league
    std::vector<std::string> problems;  // for the sysop; never holds the key
};

// `doorDir` makes relative directories absolute, so a mailer's flow file can name the packet.
// A member list named by member_list is not read here (see LoadMemberList), and the checks that
// need every member (at least one, the hub among them) wait for it.
[[nodiscard]] SettingsResult ParseSettings(const SettingValues& values, const std::string& doorDir);

// The name [league] member_list may give; "member_list" lines read as member lines. Lines:
//   <zone:net/node> [ed25519:<64 hex digits>] [board name]
// (or "member = " and the same, as in VEXLO.INI); blank lines and lines starting with ";" or
// "#" are none.
inline constexpr std::string_view kMemberListKey = "member_list";
// Reads the member list settings.memberList names into settings.members, after the member lines
// of VEXLO.INI, and checks what ParseSettings left for it. Returns problems for the sysop. When
// the list cannot be read, or leaves the league without a member, or without its hub, the board
// keeps no member at all (it then takes no packet and sends none) until the list is mended.
[[nodiscard]] std::vector<std::string> LoadMemberList(Settings& settings);

// A name as the league shows it: control bytes dropped, blanks around it trimmed, cut at
// `width` characters; the same cleaning the drop-file names get.
std::string CleanName(std::string_view raw, size_t width = common::kNameWidth);

// A name from outside (a packet, a member line) as the door shows it anywhere a BBS or a
// terminal might read colour codes in it (common::InertText).
std::string InertName(std::string_view text);

}  // namespace league
