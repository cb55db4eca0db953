// league/transport.h — the transports' side of publishing: where a packet is written, how the
// mailer learns of it, and the queue of what could not be handed to the mailer yet.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "league/settings.h"

namespace league {

// The queue of hand-offs still owed, in the door directory.
inline constexpr const char* kQueueFileName = "VEXLEAGUE.QUE";
// Where the door keeps a packet the packets directory would not take, until it does.
inline constexpr const char* kQueueDirName = "league-queue";

// Files the mailer must read or remove get this mode whatever the umask: the mailer runs as
// another user in the spool's group.
inline constexpr unsigned kMailerFileMode = 0660;

// One hand-off of a packet (a file of the packets directory) to the mailer: bso attaches it for
// one member, dir copies it into the outbound (member unused).
struct Handoff {
    FtnAddress member;
    std::string name;
    bool operator==(const Handoff&) const = default;
};

// Where a packet waits, one small mark each, to be handed to the mailer.
inline constexpr const char* kOutgoingDirName = "league-out";
// The lock one hand-over at a time holds.
inline constexpr const char* kHandOverLockName = "VEXLEAGUE.SND";

// Writes the packet `name` atomically into the packets directory and marks it for the mailer:
// this board's own packet for its send targets, a relay (`relayFrom` its board) for every other
// member. Costs one packet and one mark whatever the league's size; call under the door
// directory's lock, then HandOver() after it. Returns lines for the sysop.
[[nodiscard]] std::vector<std::string> QueuePacket(const Settings& settings, const std::string& name,
                                                   const std::string& bytes,
                                                   const std::optional<FtnAddress>& relayFrom = std::nullopt);
// Hands every marked packet to the mailer for each of its members (bso: a copy of its own and a
// line in each one's flow file; dir: a copy in the outbound), tries every queued hand-off again
// and attaches once more what the mailer dropped. What cannot be handed now (a busy flag held, a
// directory the door may not write) is queued. Never waits for the mailer nor for another
// process's hand-over (that one takes up the marks); outside the door's lock. Returns lines for
// the sysop, each naming the real cause.
[[nodiscard]] std::vector<std::string> HandOver(const Settings& settings);
// Whether a mark or a queued hand-off waits: a look at two names, for a call start.
bool HandOverWaits();
// The same, for callers that only retry.
[[nodiscard]] std::vector<std::string> RetryQueue(const Settings& settings);
// What the queue holds, for `vexlo check`; nullopt-like empty when there is none.
std::vector<Handoff> QueuedHandoffs();

}  // namespace league
