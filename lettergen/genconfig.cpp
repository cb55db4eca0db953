// lettergen/genconfig.cpp — reading VEXLO.CFG for vexldat, found as the game finds it.
#include "lettergen/genconfig.h"

#include <cerrno>
#include <cstring>
#include <sstream>

#include "common/atomicfile.h"
#include "common/filelookup.h"

namespace lettergen {

namespace {

// Callers that want no message may pass null for `error`; the status alone then tells the outcome.
void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

}  // namespace

std::string FindFileAnyCase(const std::string& dir, const std::string& name) {
    // An empty `dir` adds no slash, so the name stays relative instead of turning into
    // "/VEXLO.CFG"; "." becomes "./".
    const std::string base = dir.empty() ? std::string() : (dir.back() == '/' ? dir : dir + "/");
    return common::ResolveFileName(base + name);
}

ConfigStatus ReadConfigLines(const std::string& dir, std::vector<std::string>& lines, std::string* error) {
    lines.clear();
    std::string path = FindFileAnyCase(dir, kConfigFileName);
    if (path.empty()) {
        SetError(error, std::string("configuration file ") + kConfigFileName + " not found in " + dir);
        return ConfigStatus::Missing;
    }
    // Read as the door reads it: a FIFO or a device at the name is refused, not waited on.
    std::string bytes;
    std::string why;
    // A file that exists but cannot be read also counts as Missing; only the message tells the two
    // apart.
    if (common::ReadWholeFile(path, bytes, &why) != common::ReadResult::Ok) {
        SetError(error, "cannot open the configuration file " + path + ": " + why);
        return ConfigStatus::Missing;
    }
    std::istringstream in(bytes);
    std::string line;
    while (static_cast<int>(lines.size()) < kConfigLines && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    // A last line without a line end still counts, so 12 full lines and an unterminated 13th pass.
    if (static_cast<int>(lines.size()) < kConfigLines) {
        SetError(error, "the configuration file " + path + " has " + std::to_string(lines.size()) + " lines, " +
                            std::to_string(kConfigLines) + " are needed");
        return ConfigStatus::Short;
    }
    return ConfigStatus::Ok;
}

}  // namespace lettergen
