// fuzz/targets/league_settings.cpp — the [league] section of VEXLO.INI as a call takes it up.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/doorini.h"
#include "fuzz/support.h"
#include "store/leaguelink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::InScratchDir here;
    const formats::DoorIni ini = formats::ParseDoorIni(fuzzsupport::AsText(data, size), "VEXLO.INI");
    std::vector<std::string> notes;
    const auto settings = store::LeagueFrom(ini, notes);
    // A [league] that is not taken up always says why; the key never appears in what is said.
    if (!settings && ini.HasSection("league")) fuzzsupport::Require(!notes.empty(), "a refused league says why");
    const std::string key = ini.Value("league", "key");
    if (key.size() >= 8) {
        for (const std::string& note : notes)
            fuzzsupport::Require(note.find(key) == std::string::npos, "no key in a note");
    }
    return 0;
}
