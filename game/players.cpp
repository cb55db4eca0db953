// game/players.cpp — STUB. Replaced by the player file.
#include "game/players.h"

namespace game {
int DaysInMonth(int, int) { return 31; }
std::string FreshDayMarks(int, int) { return std::string(31, '0'); }
std::string EncodePlayerTable(const PlayerTable&) { return std::string(kPlayerFileSize, ' '); }
PlayerTable DecodePlayerTable(const std::string&) { return PlayerTable{}; }
void CreatePlayerFile(const std::string&) {}
void ResetPlayerFile(const PlayerTable&, const std::string&) {}
bool LoadPlayerTable(std::string*) { return true; }
int FindPlayerRow(const PlayerTable&, const std::string&) { return 2; }
void SortPlayerTable(PlayerTable&) {}
bool SavePlayerTable(std::string*) { return true; }
}  // namespace game
