// league/transport.h — the transports' side of publishing: where a packet is written, how the
// mailer learns of it, and the queue of what could not be handed to the mailer yet.
#pragma once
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

// Writes the packet `name` atomically into the packets directory and hands it to the mailer
// for each of `targets` (bso: a line in each one's flow file; dir: a copy in the outbound).
// What cannot be handed now (a busy flag held, a directory the door may not write) is queued;
// every hand-off the queue held is tried again as well. Never waits for the mailer. Call under
// the door directory's lock. Returns lines for the sysop, each naming the real cause.
std::vector<std::string> SendPacket(const Settings& settings, const std::string& name, const std::string& bytes,
                                    const std::vector<FtnAddress>& targets);
// Tries every queued hand-off again; nothing when there is no queue. Under the door's lock.
std::vector<std::string> RetryQueue(const Settings& settings);
// What the queue holds, for `vexlo check`; nullopt-like empty when there is none.
std::vector<Handoff> QueuedHandoffs();

}  // namespace league
