// publish/bulletins.h — the two bulletin files, plain and @X colour-coded.
#pragma once
#include <string>

#include "state/gamestate.h"

namespace publish {

// The rows the bulletins and the top-twelve screen list.
inline constexpr int kFirstListedRow = 2;
inline constexpr int kLastListedRow = 13;

// One listed row as the bulletins and the top-twelve screen show it.
struct ListedRow {
    std::string name;  // 25 characters
    std::string date;  // 10 characters
    long points;
    int days;
    long average;
};

ListedRow Listed(const formats::PlayerRow& row);

// Lines 10 and 11 say NONE (or none) for a bulletin that is not written.
bool IsNoBulletin(const std::string& path);
// Where a configured bulletin, web file or league bulletin is written: the name found under any
// case, else the name as configured.
std::string BulletinPath(const std::string& configured);
std::string PlainBulletin(const formats::PlayerTable& table, const std::string& championName, long championPoints);
std::string ColourBulletin(const formats::PlayerTable& table, const std::string& championName, long championPoints);
// Writes the bulletins of `config`'s paths (VEXLO.CFG lines 10 and 11) from `table`; its row 1 is
// last month's champion. Called by the publisher, under the door's lock, right after the table
// was saved.
void WriteBulletins(const formats::Config& config, const formats::PlayerTable& table);

}  // namespace publish
