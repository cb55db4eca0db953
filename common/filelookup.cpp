// common/filelookup.cpp — is there a file of this name? Names are matched as DOS matches them:
// without regard to ASCII case, with "*" and "?" allowed in the last path component. The
// directory part is used as given; only the entries inside it are compared case-blind. The
// call, `vexlo check` and vexldat all find their files through here, so they agree on which
// file a name means.
#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "common/filelookup.h"
#include "common/textnumber.h"

namespace common {
namespace {

bool HasWildcards(std::string_view pattern) { return pattern.find_first_of("*?") != std::string_view::npos; }

// "*" matches any run of characters (none included), "?" exactly one; everything else matches
// itself without regard to ASCII case. Only these two are special, as under DOS: "[" and "\"
// are ordinary characters here.
bool WildcardMatch(std::string_view pattern, std::string_view name) {
    size_t p = 0, n = 0;
    size_t starAt = std::string_view::npos, resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            resumeAt = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || UpperAscii(pattern[p]) == UpperAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starAt != std::string_view::npos) {
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

struct SplitName {
    std::string directoryPart;  // as given, with its trailing "/", or empty for the current dir
    std::string lastPart;
};

SplitName Split(std::string_view name) {
    const size_t slash = name.rfind('/');
    if (slash == std::string_view::npos) return {std::string(), std::string(name)};
    return {std::string(name.substr(0, slash + 1)), std::string(name.substr(slash + 1))};
}

// The names of the directory's entries that match the last part and are files, not directories
// (DOS find-first with no attribute bits finds only files). Sorted, so a choice among them is the
// same on every run.
std::vector<std::string> MatchingEntries(const SplitName& split) {
    std::vector<std::string> found;
    const std::filesystem::path dir =
        split.directoryPart.empty() ? std::filesystem::path(".") : std::filesystem::path(split.directoryPart);
    std::error_code ec;
    std::filesystem::directory_iterator it(dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (!WildcardMatch(split.lastPart, entry)) continue;
        // Followed through links: a link to nowhere names no file, a link to a file does.
        std::error_code statusError;
        const std::filesystem::file_status status = it->status(statusError);
        if (statusError || !std::filesystem::exists(status) || std::filesystem::is_directory(status)) continue;
        found.push_back(entry);
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

std::string ResolveFileName(std::string_view name) {
    const SplitName split = Split(name);
    if (split.lastPart.empty()) return {};
    // A plain name spelt as the entry is wins anyway: found so, no need to read the directory.
    if (!HasWildcards(split.lastPart)) {
        std::error_code ec;
        const auto status = std::filesystem::status(std::string(name), ec);
        if (!ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status)) return std::string(name);
    }
    const std::vector<std::string> matches = MatchingEntries(split);
    if (HasWildcards(split.lastPart)) {
        // A name with wildcards names a file only when exactly one entry fits it.
        if (matches.size() != 1) return {};
        return split.directoryPart + matches.front();
    }
    if (matches.empty()) return {};
    // A plain name: the entry spelt exactly so wins over ones that differ only by case.
    const auto exact = std::find(matches.begin(), matches.end(), split.lastPart);
    return split.directoryPart + (exact != matches.end() ? *exact : matches.front());
}

std::string AddBackslash(std::string_view path) {
    std::string withSeparator(path);
    if (withSeparator.empty() || withSeparator.back() != '/') withSeparator.push_back('/');
    return withSeparator;
}

}  // namespace common
