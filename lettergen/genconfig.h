// lettergen/genconfig.h — what vexldat needs of the door directory: finding a file under any
// case through the lookup the game uses, and reading the 13 lines of VEXLO.CFG.
#pragma once
#include <string>
#include <vector>

namespace lettergen {

inline constexpr const char* kConfigFileName = "VEXLO.CFG";
inline constexpr int kConfigLines = 13;
inline constexpr int kLetterSetLine = 9;

// The path of the file `name` in `dir`: the exact name when it is a file, else the first file
// (in name order) that matches without regard to ASCII case; empty when there is none.
std::string FindFileAnyCase(const std::string& dir, const std::string& name);

enum class ConfigStatus { Ok, Missing, Short };
// Reads the first 13 lines of VEXLO.CFG in `dir` (CR LF or LF). Missing or Short come with a
// message naming the file; `lines` then holds what could be read.
[[nodiscard]] ConfigStatus ReadConfigLines(const std::string& dir, std::vector<std::string>& lines, std::string* error);

}  // namespace lettergen
