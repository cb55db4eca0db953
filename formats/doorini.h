// formats/doorini.h — VEXLO.INI, the optional file of settings beyond the 13 lines of VEXLO.CFG.
// One section per concern ([door] for what a command line may carry, [league], [web]); a board
// without the file uses none of them and plays exactly as before. Read with Debian's inih; this
// module only knows which keys exist, the concerns interpret their own values.
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace formats {

inline constexpr const char* kDoorIniName = "VEXLO.INI";

struct IniEntry {
    std::string section;  // lower case, as the concerns ask for it
    std::string key;      // lower case
    std::string value;    // blanks around it trimmed
};

// A key the door knows. `repeatable` keys (a league's members) may appear more than once; any
// other key given twice keeps its last value, with a note.
struct IniKey {
    std::string_view section;
    std::string_view key;
    bool repeatable = false;
    bool secret = false;  // never shown or logged
};

struct DoorIni {
    bool present = false;            // the file was found and read
    bool readableByOthers = false;   // group or world may read it
    std::string path;                // as found (any case)
    std::vector<IniEntry> entries;   // in file order, known keys only
    std::vector<std::string> notes;  // for the sysop: unknown keys, unreadable lines

    bool HasSection(std::string_view section) const;
    // The last value of a key; empty when not given.
    std::string Value(std::string_view section, std::string_view key) const;
    bool Has(std::string_view section, std::string_view key) const;
    // Every value of a repeatable key, in file order.
    std::vector<std::string> Values(std::string_view section, std::string_view key) const;
};

std::span<const IniKey> KnownIniKeys();

// Parses the text of a VEXLO.INI; `name` is used in the notes.
DoorIni ParseDoorIni(std::string_view text, const std::string& name = kDoorIniName);
// Reads VEXLO.INI (found under any case) from `dir`. A missing file is an empty DoorIni; a file
// that cannot be read is one with a note.
DoorIni ReadDoorIni(const std::string& dir = ".");
// The [door] section's settings, in file order, for the door kit's command line.
std::vector<std::pair<std::string, std::string>> DoorSectionSettings(const DoorIni& ini);

}  // namespace formats
