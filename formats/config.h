// formats/config.h — VEXLO.CFG, the 13-line configuration file shared with vexldat.
#pragma once
#include <string>
#include <vector>

#include "common/textnumber.h"
#include "formats/letterfile.h"

namespace formats {

// The file's values as read: a call that plays by other ones (a league's games per day, the days
// it counts down) keeps those in its own state.
struct Config {
    std::string bbsName;
    std::string sysopName;
    int gamesPerDay = 1;  // 1..3
    int daysPerCall = 1;  // 0..3; a call counts its own copy down, this stays as read
    int letterSet = 1;    // 1..5, as formats::LetterSetFromLine reads line 9
    std::string bulletinPath1;
    std::string bulletinPath2;
    std::string localSound;     // upper-cased; "YES" sounds the game's beeps locally
    std::string dictionaryDir;  // with a trailing "/"; "HOME/" is the current directory
};

inline constexpr int kConfigLines = 13;

// Derives the settings from the file's lines (at least 13).
Config ParseConfigLines(const std::vector<std::string>& lines);
// Reads VEXLO.CFG (found under any case) from `dir`. False with a message for the sysop when the
// file is missing or has fewer than 13 lines.
[[nodiscard]] bool ReadConfigFile(const std::string& dir, Config& config, std::string* error);
// The leading number of a text ("  12abc" gives 12, "2.5" gives 2.5); 0 when there is none.
using common::LeadingNumber;

}  // namespace formats
