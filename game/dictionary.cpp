// game/dictionary.cpp — STUB. Replaced by the dictionary check.
#include "game/dictionary.h"

namespace game {
Lookup LookUpWord(const std::string&, const std::string&) { return Lookup::NoFile; }
void ValidateWords() {}
}  // namespace game
