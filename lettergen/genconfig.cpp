// lettergen/genconfig.cpp — finding files under any case and reading VEXLO.CFG for vexldat.
#include "lettergen/genconfig.h"

#include "common/atomicfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace lettergen {

namespace {

bool SameNameAnyCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

}  // namespace

std::string FindFileAnyCase(const std::string& dir, const std::string& name) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path exact = fs::path(dir) / name;
    if (fs::exists(exact, ec)) return exact.string();
    std::vector<std::string> matches;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (SameNameAnyCase(entry, name)) matches.push_back(entry);
    }
    if (matches.empty()) return {};
    std::sort(matches.begin(), matches.end());
    return (fs::path(dir) / matches.front()).string();
}

ConfigStatus ReadConfigLines(const std::string& dir, std::vector<std::string>& lines, std::string* error) {
    lines.clear();
    std::string path = FindFileAnyCase(dir, kConfigFileName);
    std::error_code ec;
    if (path.empty() || std::filesystem::is_directory(path, ec)) {
        SetError(error, std::string("configuration file ") + kConfigFileName + " not found in " + dir);
        return ConfigStatus::Missing;
    }
    // Read as the door reads it: a FIFO or a device at the name is refused, not waited on.
    std::string bytes;
    std::string why;
    if (game::ReadWholeFile(path, bytes, &why) != game::ReadResult::Ok) {
        SetError(error, "cannot open the configuration file " + path + ": " + why);
        return ConfigStatus::Missing;
    }
    std::istringstream in(bytes);
    std::string line;
    while (static_cast<int>(lines.size()) < kConfigLines && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    if (static_cast<int>(lines.size()) < kConfigLines) {
        SetError(error, "the configuration file " + path + " has " + std::to_string(lines.size()) + " lines, " +
                            std::to_string(kConfigLines) + " are needed");
        return ConfigStatus::Short;
    }
    return ConfigStatus::Ok;
}

}  // namespace lettergen
