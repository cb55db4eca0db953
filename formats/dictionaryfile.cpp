// formats/dictionaryfile.cpp — the dictionary files <dir><initial>1.dic: where they are, and
// their words read line by line.
//
// A lookup opens <dictionaryDir><initial>1.dic, reads it from the start and stops at the first
// word that does not sort before the candidate: the files are never held in memory. Words are
// compared byte by byte, with no case folding; blanks around a word and the CR of CR LF are
// ignored. The call and `vexlo check` both read the files through here.
#include "formats/dictionaryfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "common/filelookup.h"
#include "common/safeopen.h"
#include "common/textnumber.h"

namespace formats {
namespace {

inline constexpr const char* kHomeDir = "HOME/";

// ASCII case only, as file names are matched everywhere else: the locale's idea of case must
// not decide which directory the dictionary is read from.
bool SameLetters(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return common::UpperAscii(x) == common::UpperAscii(y);
           });
}

// The directory `dir` names, each part of it matched without regard to case where it is not
// there as written (a configuration from DOS names C:\WORDS for a directory words/), the part
// spelt exactly winning, else the first in byte order. `dir` itself when some part is not found.
std::string FindDirectoryAnyCase(const std::string& dir) {
    namespace fs = std::filesystem;
    const fs::path wanted(dir);
    fs::path found = wanted.root_path();
    for (const fs::path& part : wanted.relative_path()) {
        const std::string name = part.string();
        if (name.empty()) continue;
        std::error_code ec;
        const fs::path base = found.empty() ? fs::path(".") : found;
        if (name == "." || name == ".." || fs::is_directory(base / name, ec)) {
            found /= name;
            continue;
        }
        std::vector<std::string> matches;
        for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string entry = it->path().filename().string();
            std::error_code statusError;
            if (SameLetters(entry, name) && it->is_directory(statusError)) matches.push_back(entry);
        }
        if (matches.empty()) return dir;
        std::sort(matches.begin(), matches.end());
        found /= matches.front();
    }
    std::string text = found.string();
    if (!text.empty() && text.back() != '/') text.push_back('/');
    return text;
}

int CompareBytes(const char* a, size_t aLen, const std::string& b) {
    const size_t common = aLen < b.size() ? aLen : b.size();
    const int c = common ? std::memcmp(a, b.data(), common) : 0;
    if (c != 0) return c;
    if (aLen == b.size()) return 0;
    return aLen < b.size() ? -1 : 1;
}

}  // namespace

std::string DictionaryLookupDir(const std::string& configured) {
    return configured == kHomeDir ? std::string() : configured;
}

std::string_view DictionaryItem(std::string_view line) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!line.empty() && blank(line.front())) line.remove_prefix(1);
    while (!line.empty() && blank(line.back())) line.remove_suffix(1);
    return line;
}

namespace {

// A dictionary file as common/safeopen.h opens it: a FIFO or device at its name is refused
// (errno EINVAL) instead of stopping the call in open().
int OpenWithoutBlocking(const std::string& path) {
    int fd = -1;
    switch (common::OpenFileSafely(path, O_RDONLY, fd, nullptr)) {
        case common::SafeOpenResult::Ok: return fd;
        case common::SafeOpenResult::Missing: errno = ENOENT; return -1;
        case common::SafeOpenResult::Refused: break;
    }
    if (errno == 0 || errno == ENOENT) errno = EINVAL;
    return -1;
}

}  // namespace

// Opens a dictionary file under any case of its name and of its directory's names.
int OpenDictionaryFile(const std::string& dir, char initial) {
    const std::string name = std::string(1, initial) + "1.dic";
    const std::string wanted = dir + name;
    // The name as written is the usual case and needs no look through the directory.
    int fd = OpenWithoutBlocking(wanted);
    if (fd >= 0 || errno != ENOENT) return fd;
    std::string path = common::ResolveFileName(wanted);
    if (path.empty() && !dir.empty()) {
        // Looked for at each open: a directory spelt as written needs no look, and one that is
        // not costs a listing of its parents, next to the listing that found no file.
        const std::string onDisk = FindDirectoryAnyCase(dir);
        if (onDisk != dir) path = common::ResolveFileName(onDisk + name);
    }
    if (path.empty()) {
        errno = ENOENT;
        return -1;
    }
    return OpenWithoutBlocking(path);
}

std::string DictionaryFilePath(const std::string& dir, char initial) {
    const std::string name = std::string(1, initial) + "1.dic";
    std::string path = common::ResolveFileName(dir + name);
    if (path.empty() && !dir.empty()) {
        const std::string onDisk = FindDirectoryAnyCase(dir);
        if (onDisk != dir) path = common::ResolveFileName(onDisk + name);
    }
    return path;
}

Lookup DictionaryScan::Find(const std::string& word, bool& failed) {
    failed = false;
    for (;;) {
        const char* item = nullptr;
        size_t length = 0;
        if (!NextItem(item, length, failed)) return Lookup::EndOfFile;
        const int c = CompareBytes(item, length, word);
        if (c == 0) return Lookup::Found;
        if (c > 0) return Lookup::PassedItsPlace;
    }
}

bool DictionaryScan::NextItem(const char*& item, size_t& length, bool& failed) {
    for (;;) {
        const char* start = buffer_ + pos_;
        const char* end = static_cast<const char*>(std::memchr(start, '\n', fill_ - pos_));
        if (end || eof_) {
            if (!end && pos_ == fill_) return false;
            const char* stop = end ? end : buffer_ + fill_;
            pos_ = static_cast<size_t>(stop - buffer_) + (end ? 1 : 0);
            const std::string_view word = DictionaryItem(std::string_view(start, static_cast<size_t>(stop - start)));
            item = word.data();
            length = word.size();
            return true;
        }
        if (!Refill(failed)) return false;
    }
}

// Keeps the unfinished line and reads more after it. A line longer than the buffer is no
// word of the game: it is read as its first part.
bool DictionaryScan::Refill(bool& failed) {
    if (pos_ > 0) {
        std::memmove(buffer_, buffer_ + pos_, fill_ - pos_);
        fill_ -= pos_;
        pos_ = 0;
    }
    if (fill_ == sizeof buffer_) {
        buffer_[fill_ - 1] = '\n';
        return true;
    }
    for (;;) {
        const ssize_t n = ::read(fd_, buffer_ + fill_, sizeof buffer_ - fill_);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            failed = true;
            return false;
        }
        if (n == 0) eof_ = true;
        fill_ += static_cast<size_t>(n);
        return true;
    }
}

}  // namespace formats
