// formats/config.cpp — VEXLO.CFG: 13 lines, read in order, shared with vexldat.
//
// Numbers are taken from the leading number of a line, as the old BASIC VAL did: blanks before
// it are skipped, a sign, digits, a decimal point and an exponent are read, anything after is
// ignored, and a line without a number counts as 0. They are rounded half away from zero.
//
// The dictionary directory is a Linux path ending in "/". Configurations written for DOS end it
// with "\": a trailing backslash becomes "/" (a backslash inside a Linux name is an ordinary
// character, so only the last one is taken as the separator). A DOS path with a drive or from a
// drive's root ("C:\WORDS", "\WORDS\") is taken from the door directory, every backslash a
// separator. "HOME", "HOME\" and "HOME/" (upper
// case) mean the door directory and are kept as "HOME/" for the dictionary check to turn into the
// current directory; an empty line becomes "/" as the separator rule makes it. Blanks at the end
// of the line are dropped first.
#include "formats/config.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "common/filelookup.h"
#include "common/plaintext.h"
#include "common/atomicfile.h"

namespace formats {
namespace {

inline constexpr const char* kConfigFileName = "VEXLO.CFG";

std::string UpperCased(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A path written for DOS: it names a drive ("C:\\WORDS") or starts at a drive's root ("\\WORDS").
bool IsDosPath(const std::string& line) {
    const bool drive = line.size() >= 2 && std::isalpha(static_cast<unsigned char>(line[0])) && line[1] == ':';
    return drive || (!line.empty() && line[0] == '\\');
}

// The drive the door ran from under DOS is the door directory here: the drive goes, every
// backslash is a separator, and the rest is taken from the door directory, where the lookups
// find it in any case ("C:\\WORDS" is words/). The drive's root is the door directory itself.
std::string FromDosPath(std::string line) {
    if (line.size() >= 2 && line[1] == ':') line.erase(0, 2);
    std::replace(line.begin(), line.end(), '\\', '/');
    const size_t start = line.find_first_not_of('/');
    line = start == std::string::npos ? std::string() : line.substr(start);
    return line.empty() ? std::string("HOME/") : common::AddBackslash(line);
}

// Blanks a sysop's editor left at the end of the line are no part of a directory's name.
std::string DictionaryDirFrom(std::string line) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
    if (line == "HOME" || line == "HOME\\" || line == "HOME/") return "HOME/";
    if (IsDosPath(line)) return FromDosPath(line);
    if (!line.empty() && line.back() == '\\') line.back() = '/';
    return common::AddBackslash(line);
}

}  // namespace

Config ParseConfigLines(const std::vector<std::string>& lines) {
    auto line = [&lines](int n) -> std::string {
        return n <= static_cast<int>(lines.size()) ? lines[n - 1] : std::string();
    };
    Config config;
    config.bbsName = line(2);
    config.sysopName = common::WithoutPadding(line(3)) + " " + common::WithoutPadding(line(4));
    config.gamesPerDay = static_cast<int>(std::clamp(common::RoundedWhole(LeadingNumber(line(6))), 1L, 3L));
    // 1 or less allows no further day; below 0 means the same as 0.
    config.daysPerCall = static_cast<int>(std::clamp(common::RoundedWhole(LeadingNumber(line(7))), 0L, 3L));
    config.letterSet = formats::LetterSetFromLine(line(9));
    config.bulletinPath1 = line(10);
    config.bulletinPath2 = line(11);
    config.localSound = UpperCased(line(12));
    config.dictionaryDir = DictionaryDirFrom(line(13));
    return config;
}

bool ReadConfigFile(const std::string& dir, Config& config, std::string* error) {
    const std::string wanted =
        dir.empty() || dir == "." ? std::string(kConfigFileName) : common::AddBackslash(dir) + kConfigFileName;
    std::string path = common::ResolveFileName(wanted);
    if (path.empty()) path = wanted;

    std::string bytes;
    std::string why;
    switch (common::ReadWholeFile(path, bytes, &why)) {
        case common::ReadResult::Ok: break;
        case common::ReadResult::Missing:
            if (error) *error = "The configuration file " + wanted + " is missing.";
            return false;
        case common::ReadResult::Unreadable:
        case common::ReadResult::TooLarge:
            if (error) *error = "The configuration file " + why + ".";
            return false;
    }

    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find('\n', pos);
        if (end == std::string::npos) end = bytes.size();
        std::string text = bytes.substr(pos, end - pos);
        if (!text.empty() && text.back() == '\r') text.pop_back();
        lines.push_back(std::move(text));
        pos = end + 1;
    }
    if (static_cast<int>(lines.size()) < kConfigLines) {
        if (error) {
            *error = "The configuration file " + path + " has " + std::to_string(lines.size()) + " lines; it needs " +
                     std::to_string(kConfigLines) + ".";
        }
        return false;
    }
    config = ParseConfigLines(lines);
    return true;
}

}  // namespace formats
