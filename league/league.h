// league/league.h — what the game asks of the league: the month's seed for the letters, the
// publishing of this board's standings after a save, the import of the other boards' packets,
// and the league table for the league screen and bulletins. The game knows nothing of packets,
// keys or mailers; everything works on the door directory (the current directory).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "league/packet.h"
#include "league/settings.h"
#include "league/table.h"

namespace league {

// The seed every member hands vexldat for `month`: the first 8 bytes (big-endian) of
// HMAC-SHA256(key, "VEXLO letters yyyy-mm"), so all members draw the same letters and nobody
// without the key can tell them in advance.
std::uint64_t MonthSeed(const Settings& settings, const Month& month);

// Writes this board's standings for `month` as its packet (replacing the earlier one) and its
// own record, under the door directory's lock (the player-file save already holds it): a packet,
// a mark and a few lines, whatever the league's size. Returns lines for the sysop.
[[nodiscard]] std::vector<std::string> WriteStandings(const Settings& settings, const Month& month,
                                                      const std::vector<Standing>& rows);
// What follows WriteStandings once the door's lock is let go: the league table takes this
// board's record in (MergeOwnRecord) and the packet is handed to the transport. Returns lines
// for the sysop.
[[nodiscard]] std::vector<std::string> AfterPublishing(const Settings& settings);
// WriteStandings, then AfterPublishing at once when this process holds no door lock, else when
// the lock it holds is let go (its lines then go straight to the sysop). Returns lines for the
// sysop; empty when all went well.
[[nodiscard]] std::vector<std::string> PublishStandings(const Settings& settings, const Month& month,
                                                        const std::vector<Standing>& rows);
// Takes this board's own record into VEXLEAGUE.DAT under the table's lock: its sequence, and its
// standings that the table does not hold as new already (a month whose first standings these
// are closes the month before, as of their packet). Writes the table only when it changed.
// Returns lines for the sysop.
[[nodiscard]] std::vector<std::string> MergeOwnRecord();

struct ImportReport {
    int imported = 0;
    int refused = 0;
    int kept = 0;     // next month's packets, kept in the inbound until this board's month begins
    int waiting = 0;  // garbled but young: perhaps still being written, looked at next time
    // The import could not do its work: the inbound is missing, unreadable or cannot be cleared,
    // the league table is damaged or cannot be written.
    bool trouble = false;
    std::vector<std::string> lines;  // one per packet, and any trouble with the table
};
// True when the inbound holds a file that may be a packet; only a directory listing, no lock.
bool InboundHasPackets(const Settings& settings);
// True when ImportInbound has something to do or to say: packets in the inbound, hand-offs
// queued for the mailer, or an inbound the door cannot work. A look at the directory, no lock,
// no member needed: the call start asks this before anything of the league is read.
bool ImportHasWork(const Settings& settings);
// Whether the door can work the inbound; false, with `trouble` saying what to do about it, when
// it is missing, unreadable or not clearable by this user.
[[nodiscard]] bool CanWorkInbound(const std::string& inbound, std::string* trouble);
// Checks every packet in the inbound and merges the good ones into the league table: imported
// packets are removed, refused ones moved to inbound/bad/, next month's kept. The packets are
// read and checked before the door directory's lock is taken; the lock covers the merge and the
// table's write; the files are removed or moved to inbound/bad/, and a hub's relays marked
// (before the inbound is cleared), after it. The hand-offs to the mailer are made as well.
[[nodiscard]] ImportReport ImportInbound(const Settings& settings, const Month& today);

// mm-dd-yyyy hh:mm in local time, as the door writes its dates.
std::string TimeText(std::uint64_t seconds);

// How long a garbled packet is taken for one still being written.
inline constexpr int kYoungPacketSeconds = 60;
// The last moment a packet of `month` may have been made to count: the month's end where it
// ends last (twelve hours behind UTC) and the league's grace period after it. Packets say when
// they were made, so every board takes and refuses the same packets whenever they arrive.
std::uint64_t MonthDeadline(const Settings& settings, const Month& month);
// When `month`'s standings are final at the latest (its deadline); 0 while this board has not
// closed the month.
std::uint64_t FinalAt(const LeagueTable& table, const Settings& settings, const Month& month);
// This board and the members whose closing packet of `month` the table does not hold yet.
std::vector<FtnAddress> MissingClosing(const LeagueTable& table, const Settings& settings, const Month& month);

// Takes this board's key pair from its key file (settings.keyFile) into the settings. Returns
// problems for the sysop (a key file others may read, a damaged one, one that does not match the
// ed25519: key of this board's own member line); never the key itself. No key file is no
// problem: the board signs with the league key's HMAC, as boards did before keys of their own.
[[nodiscard]] std::vector<std::string> LoadSigningKey(Settings& settings);
// `vexlo league-keygen`: a new key pair in `path` (0600), which must not exist yet. Gives the
// public key as hex digits, or false with the reason (a file that could not be written whole is
// removed again).
[[nodiscard]] bool MakeKeyFile(const std::string& path, std::string* publicKey, std::string* error);

// VEXLEAGUE.DAT with this board's own record read over it; an empty table when there is none,
// nullopt with a reason when it is damaged.
[[nodiscard]] std::optional<LeagueTable> LoadLeagueTable(std::string* error);
// Writes VEXLEAGUE.DAT (the caller holds the table's lock, kTableLockFileName). A table over the
// limits its reader keeps (TableFits) is refused with the reason and never stored.
[[nodiscard]] bool SaveLeagueTable(const LeagueTable& table, std::string* error);

// The packet's file name for a board and month: vxl_<zone>_<net>_<node>[_<point>]_<yyyymm>.vlp.
std::string PacketFileName(const FtnAddress& board, const Month& month);
// bso: the flow file of a member in the binkley-style outbound.
std::string FlowFilePath(const Settings& settings, const FtnAddress& member);

}  // namespace league
