// formats/doorini.cpp — reading VEXLO.INI.
#include "formats/doorini.h"

#include <fcntl.h>
#include <ini.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/doorsettingkeys.h"
#include "common/filelookup.h"
#include "common/safeopen.h"

namespace formats {
namespace {

// Every key of every section. A concern that gains a setting adds its row here, so an unknown
// key (a typo, a setting of a newer version) is a note and never silently ignored.
constexpr std::array kKnownKeys = {
    IniKey{"league", "name"},
    IniKey{"league", "board_id"},
    IniKey{"league", "board_name"},
    IniKey{"league", "key", false, true},
    IniKey{"league", "member", true},
    IniKey{"league", "member_list"},
    IniKey{"league", "letter_set"},
    IniKey{"league", "games_per_day"},
    IniKey{"league", "transport"},
    IniKey{"league", "outbound"},
    IniKey{"league", "inbound"},
    IniKey{"league", "packets"},
    IniKey{"league", "bulletin1"},
    IniKey{"league", "bulletin2"},
    IniKey{"league", "grace_hours"},
    IniKey{"league", "hub"},
    IniKey{"league", "signing_key"},
    IniKey{"web", "html"},
    IniKey{"web", "json"},
    IniKey{"files", "vexldat"},
};

// A VEXLO.INI is a few dozen lines, or a few thousand with a large league's member lines
// (about 100 bytes each); a file far beyond that is no VEXLO.INI.
constexpr size_t kMaxIniBytes = 64 * 1024 * 1024;

// Each byte goes through unsigned char first, since tolower is undefined for the negative values a
// plain char can hold.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The concerns' keys and, in [door], the command line's settings as the door kit names them.
const std::vector<IniKey>& AllKeys() {
    static const std::vector<IniKey> keys = [] {
        std::vector<IniKey> all(kKnownKeys.begin(), kKnownKeys.end());
        for (const std::string& key : common::DoorSettingKeys()) all.push_back(IniKey{"door", key});
        return all;
    }();
    return keys;
}

// The comparison is exact, so section and key must already be in lower case, as OnEntry makes
// them. The result is nullptr for an unknown pair.
const IniKey* FindKey(std::string_view section, std::string_view key) {
    for (const IniKey& known : AllKeys()) {
        if (known.section == section && known.key == key) return &known;
    }
    return nullptr;
}

// A section is known only through its keys: it needs at least one row in AllKeys.
bool SectionKnown(std::string_view section) {
    return std::any_of(AllKeys().begin(), AllKeys().end(), [&](const IniKey& k) { return k.section == section; });
}

// inih hands its callback a single user pointer, so the result being filled and the name that
// starts each note travel together.
struct ParseContext {
    DoorIni* ini;
    std::string name;
};

// inih calls this for each name and value it reads. Every path returns 1, because inih counts a 0
// as an error on that line; an unknown key thus leaves a note and the reading goes on.
int OnEntry(void* user, const char* sectionText, const char* keyText, const char* valueText) {
    auto& context = *static_cast<ParseContext*>(user);
    DoorIni& ini = *context.ini;
    const std::string section = Lower(sectionText ? sectionText : "");
    if (!keyText) return 1;  // a section header alone
    const std::string key = Lower(keyText);
    const IniKey* known = FindKey(section, key);
    if (!known) {
        if (!SectionKnown(section)) {
            ini.notes.push_back(context.name + ": unknown section [" + section + "] (key " + key + " ignored)");
        } else {
            ini.notes.push_back(context.name + ": unknown key " + key + " in [" + section + "] ignored");
        }
        return 1;
    }
    // This has to be asked before the entry is stored, or the first use of a key would already
    // count as its second.
    if (!known->repeatable && ini.Has(section, key)) {
        ini.notes.push_back(context.name + ": " + key + " in [" + section + "] given twice; the last one counts");
    }
    // An earlier value of the same key is kept too; Value picks the last one, and Values needs
    // them all.
    ini.entries.push_back({section, key, valueText ? valueText : ""});
    return 1;
}

}  // namespace

// OnEntry stores known keys only, so a section with just a header, or with nothing but unknown
// keys, counts as absent.
bool DoorIni::HasSection(std::string_view section) const {
    return std::any_of(entries.begin(), entries.end(), [&](const IniEntry& e) { return e.section == section; });
}

bool DoorIni::Has(std::string_view section, std::string_view key) const {
    return std::any_of(entries.begin(), entries.end(),
                       [&](const IniEntry& e) { return e.section == section && e.key == key; });
}

// Searches from the back, so the last entry wins: games_per_day given as 2 and later as 3 yields
// "3". A missing key and a key with an empty value both give an empty string; Has tells them
// apart.
std::string DoorIni::Value(std::string_view section, std::string_view key) const {
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->section == section && it->key == key) return it->value;
    }
    return {};
}

// The values come in file order, duplicates included.
std::vector<std::string> DoorIni::Values(std::string_view section, std::string_view key) const {
    std::vector<std::string> values;
    for (const IniEntry& e : entries) {
        if (e.section == section && e.key == key) values.push_back(e.value);
    }
    return values;
}

std::span<const IniKey> KnownIniKeys() { return AllKeys(); }

// A setting given twice appears twice here, in file order.
std::vector<std::pair<std::string, std::string>> DoorSectionSettings(const DoorIni& ini) {
    std::vector<std::pair<std::string, std::string>> settings;
    for (const IniEntry& entry : ini.entries) {
        if (entry.section == "door") settings.emplace_back(entry.key, entry.value);
    }
    return settings;
}

DoorIni ParseDoorIni(std::string_view text, const std::string& name) {
    DoorIni ini;
    ini.present = true;
    ini.path = name;
    ParseContext context{&ini, name};
    const std::string copy(text);  // inih wants a terminated string
    // The parser would take the first NUL for the end of the text and drop the rest without a
    // word, so such a text is refused whole.
    if (copy.find('\0') != std::string::npos) {
        ini.notes.push_back(name + " holds NUL bytes; it was not read");
        return ini;
    }
    // A positive result is the number of the first bad line. Entries OnEntry has already stored
    // stay in the result beside the note.
    const int errorLine = ini_parse_string(copy.c_str(), OnEntry, &context);
    if (errorLine > 0) {
        ini.notes.push_back(name + ": line " + std::to_string(errorLine) +
                            " is no INI line (name = value or [section])");
    }
    return ini;
}

DoorIni ReadDoorIni(const std::string& dir) {
    const std::string wanted =
        dir.empty() || dir == "." ? std::string(kDoorIniName) : common::AddBackslash(dir) + kDoorIniName;
    const std::string path = common::ResolveFileName(wanted);
    if (path.empty()) return {};

    // Opened without blocking and judged by its descriptor: a FIFO at the name is refused, not
    // waited on.
    int fd = -1;
    std::string why;
    if (common::OpenFileSafely(path, O_RDONLY, fd, &why) != common::SafeOpenResult::Ok) {
        DoorIni ini;
        ini.present = true;
        ini.path = path;
        ini.notes.push_back(why.rfind(path, 0) == 0 ? why : path + " cannot be read: " + why);
        return ini;
    }
    // The mode comes from the file we read, not from a second look at the name.
    struct stat info {};
    const bool statted = ::fstat(fd, &info) == 0;
    std::string bytes;
    bool tooLarge = false;
    if (statted && S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) > kMaxIniBytes) {
        tooLarge = true;
    } else if (statted && S_ISREG(info.st_mode)) {
        bytes.reserve(static_cast<size_t>(info.st_size));
        // Small: the whole frame is touched when the function is entered (the stack-clash
        // probes), INI or no INI, and every page of it is a fault at each call start.
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            bytes.append(buffer, static_cast<size_t>(got));
            if (bytes.size() > kMaxIniBytes) {
                tooLarge = true;
                break;
            }
        }
    }
    ::close(fd);

    DoorIni ini;
    if (!statted || !S_ISREG(info.st_mode)) {
        ini.present = true;
        ini.path = path;
        ini.notes.push_back(path + " is not a plain file; it was not read");
        return ini;
    }
    if (tooLarge) {
        ini.present = true;
        ini.path = path;
        ini.notes.push_back(path + " is larger than " + std::to_string(kMaxIniBytes / (1024 * 1024)) +
                            " MB; it was not read (a large league's members may stand in a file of their own, "
                            "named by [league] member_list)");
        return ini;
    }
    ini = ParseDoorIni(bytes, path);
    ini.readableByOthers = (info.st_mode & (S_IRGRP | S_IROTH)) != 0;
    return ini;
}

}  // namespace formats
