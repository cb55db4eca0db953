// formats/letterfile.cpp — reading and writing VEXLO.DAT, the month's letters.
//
// The writer never leaves half a month behind: it writes a temporary file beside the target,
// flushes it to disk and renames it over the target, so a reader sees either the old file or the
// new one. The reader takes CR LF or bare LF line ends, since a sysop may have edited the file.
#include "formats/letterfile.h"

#include "common/atomicfile.h"
#include "common/textnumber.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace formats {

namespace {

void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// Splits the file's bytes into lines; a line end is LF with an optional CR before it. A last
// line without a line end still counts, as a text reader would take it.
std::vector<std::string> SplitLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        std::size_t next = (end == std::string::npos) ? bytes.size() : end + 1;
        if (end == std::string::npos) end = bytes.size();
        std::size_t length = end - start;
        if (length > 0 && bytes[end - 1] == '\r') --length;
        lines.push_back(bytes.substr(start, length));
        start = next;
    }
    return lines;
}

}  // namespace

std::string FormatLetterFile(const DayLines& lines) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(kDays) * (kLineLength + 2));
    for (int day = 1; day <= kDays; ++day) {
        bytes += lines[day];
        bytes += "\r\n";
    }
    return bytes;
}

ReadStatus ReadLetterFile(const std::string& path, DayLines& lines, int minLineLength, std::string* error) {
    for (auto& line : lines) line.clear();
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        SetError(error, "the letter file " + path + " is a directory");
        return ReadStatus::Missing;
    }
    std::string bytes;
    std::string why;
    switch (common::ReadWholeFile(path, bytes, &why, kLargestLetterFile)) {
        case common::ReadResult::Ok: break;
        case common::ReadResult::Missing:
            SetError(error, "the letter file " + path + " is missing");
            return ReadStatus::Missing;
        case common::ReadResult::Unreadable:
            SetError(error, "the letter file " + path + " cannot be read (" + why + ")");
            return ReadStatus::Unreadable;
        case common::ReadResult::TooLarge:
            // No letter file is that long: a damaged one, made afresh as a short one is.
            SetError(error, "the letter file " + why);
            return ReadStatus::Short;
    }
    std::vector<std::string> read = SplitLines(bytes);

    int count = static_cast<int>(std::min<std::size_t>(read.size(), kDays));
    for (int day = 1; day <= count; ++day) lines[day] = std::move(read[day - 1]);
    if (count < kDays) {
        SetError(error, "the letter file " + path + " has " + std::to_string(count) + " of " + std::to_string(kDays) +
                            " lines");
        return ReadStatus::Short;
    }
    for (int day = 1; day <= kDays; ++day) {
        if (static_cast<int>(lines[day].size()) < minLineLength) {
            SetError(error, "line " + std::to_string(day) + " of the letter file " + path + " has " +
                                std::to_string(lines[day].size()) + " letters, at least " +
                                std::to_string(minLineLength) + " are needed");
            return ReadStatus::Short;
        }
    }
    return ReadStatus::Ok;
}

std::string Segment(const std::string& line, int segment) {
    if (segment < 1 || segment > kSegments) return {};
    std::size_t start = static_cast<std::size_t>(segment - 1) * kSegmentLength;
    if (start >= line.size()) return {};
    return line.substr(start, kSegmentLength);
}

std::string LetterFilePathIn(const std::string& dir) {
    namespace fs = std::filesystem;
    const std::string wanted = kLetterFileName;
    auto upper = [](std::string text) {
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return text;
    };
    std::vector<std::string> found;
    std::error_code ec;
    for (fs::directory_iterator it(dir.empty() ? "." : dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code statusError;
        if (upper(name) != wanted || it->is_directory(statusError)) continue;
        found.push_back(name);
    }
    std::sort(found.begin(), found.end());
    std::string chosen = wanted;
    if (!found.empty() && std::find(found.begin(), found.end(), wanted) == found.end()) chosen = found.front();
    return dir.empty() || dir == "." ? chosen : (fs::path(dir) / chosen).string();
}

bool WriteLetterFileAtomic(const std::string& path, const DayLines& lines, std::string* error) {
    common::WriteOptions options;
    options.temporaryInfix = kTemporaryInfix;
    return common::WriteFileAtomically(path, FormatLetterFile(lines), error, options);
}

int FirstDayWithStrayCharacter(const DayLines& lines, int length) {
    for (int day = 1; day <= kDays; ++day) {
        const std::string& line = lines[static_cast<size_t>(day)];
        for (int i = 0; i < length && i < static_cast<int>(line.size()); ++i) {
            const char c = line[static_cast<size_t>(i)];
            if (!((c >= 'A' && c <= 'Z') || c == '*')) return day;
        }
    }
    return 0;
}

int LetterSetFromLine(const std::string& line9) {
    constexpr double kLastSet = 5;
    const double toSkip = std::clamp(common::LeadingNumber(line9), 1.0, kLastSet) - 1;
    const double whole = std::floor(toSkip);
    const double rest = toSkip - whole;
    // A tie goes to the even set (whole is 0 to 4 here), as BASIC's rounding does.
    const bool up = rest > 0.5 || (rest == 0.5 && static_cast<int>(whole) % 2 != 0);
    return static_cast<int>(whole) + (up ? 1 : 0) + 1;
}

}  // namespace formats
