// game/config.h — VEXLO.CFG, the 13-line configuration file shared with vexldat.
#pragma once
#include <string>
#include <vector>

#include "doorkit/textnumber.h"
#include "game/gamestate.h"

namespace game {

inline constexpr int kConfigLines = 13;

// Derives the settings from the file's lines (at least 13).
Config ParseConfigLines(const std::vector<std::string>& lines);
// Reads VEXLO.CFG (found under any case) from `dir`. False with a message for the sysop when the
// file is missing or has fewer than 13 lines.
bool ReadConfigFile(const std::string& dir, Config& config, std::string* error);
// The leading number of a text ("  12abc" gives 12, "2.5" gives 2.5); 0 when there is none.
using doorkit::LeadingNumber;

}  // namespace game
