// lettergen/genconfig.h — what vexldat needs of the door directory: finding a file under any
// case, as the game does, and reading the 13 lines of VEXLO.CFG. vexldat links nothing of the
// game, so it has its own small copy of both.
#pragma once
#include <string>
#include <vector>

namespace lettergen {

inline constexpr const char* kConfigFileName = "VEXLO.CFG";
inline constexpr int kConfigLines = 13;
inline constexpr int kLetterSetLine = 9;

// The path of `name` in `dir`: the exact name when it exists, else the first entry (in name
// order) that matches without regard to ASCII case; empty when there is none.
std::string FindFileAnyCase(const std::string& dir, const std::string& name);

enum class ConfigStatus { Ok, Missing, Short };
// Reads the first 13 lines of VEXLO.CFG in `dir` (CR LF or LF). Missing or Short come with a
// message naming the file; `lines` then holds what could be read.
ConfigStatus ReadConfigLines(const std::string& dir, std::vector<std::string>& lines, std::string* error);

}  // namespace lettergen
