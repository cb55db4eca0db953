// league/transport.h — the transports' side of publishing: where a packet is written and how the
// mailer learns of it.
#pragma once
#include <string>
#include <vector>

#include "league/settings.h"

namespace league {

// Writes the packet `name` atomically and, for bso, attaches it for every member. Returns lines
// for the sysop; empty when all went well.
std::vector<std::string> SendPacket(const Settings& settings, const std::string& name, const std::string& bytes);

}  // namespace league
