// game/config.cpp — STUB. Replaced by the configuration reader.
#include "game/config.h"

namespace game {
Config ParseConfigLines(const std::vector<std::string>&) { return Config{}; }
bool ReadConfigFile(const std::string&, Config& config, std::string*) { config = Config{}; return true; }
double LeadingNumber(const std::string&) { return 0; }
}  // namespace game
