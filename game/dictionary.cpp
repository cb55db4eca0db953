// game/dictionary.cpp — the dictionary files and the check of a finished grid's 74 candidates.
//
// A lookup opens <dictionaryDir><initial>1.dic, reads it from the start and stops at the first
// word that does not sort before the candidate: the files are never held in memory. Words are
// compared byte by byte, with no case folding; blanks around a word and the CR of CR LF are
// ignored.
#include "game/dictionary.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <vector>

#include "doorkit/doorkit.h"
#include "doorkit/log.h"
#include "game/prompt.h"
#include "rules/scoring.h"

namespace game {
namespace {

inline constexpr const char* kHomeDir = "HOME/";
inline constexpr int kLastListRow = 17;   // row 18 is the prompt row
inline constexpr int kMainListColumn = 60;
inline constexpr int kLeftListColumn1 = 2;
inline constexpr int kLeftListColumn2 = 12;
inline constexpr int kLeftPanelWidth = 21;  // columns 1..21, left of the row numbers

// Tells the sysop once per file and run that a dictionary file is missing or unreadable.
void NoteMissingFile(const std::string& path, char initial, const std::string& why) {
    static std::set<std::string> noted;
    std::error_code ec;
    const std::string key = std::filesystem::absolute(path, ec).string();
    if (!noted.insert(ec ? path : key).second) return;
    doorkit::DoorSysopNote("Dictionary file " + path + " " + why + ": no word beginning with " +
              std::string(1, initial) + " is found.");
}

bool SameLetters(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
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

// The dictionary directory as it stands on the disk; looked for once per run and setting.
const std::string& DictionaryDirOnDisk(const std::string& dir) {
    static std::map<std::string, std::string> resolved;
    auto it = resolved.find(dir);
    if (it == resolved.end()) it = resolved.emplace(dir, FindDirectoryAnyCase(dir)).first;
    return it->second;
}

// Opens a dictionary file under any case of its name and of its directory's names.
int OpenDictionaryFile(const std::string& dir, char initial) {
    const std::string name = std::string(1, initial) + "1.dic";
    const std::string wanted = dir + name;
    // The name as written is the usual case and needs no look through the directory.
    int fd = ::open(wanted.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT) return fd;
    std::string path = doorkit::ResolveFileName(wanted);
    if (path.empty() && !dir.empty()) {
        const std::string& onDisk = DictionaryDirOnDisk(dir);
        if (onDisk != dir) path = doorkit::ResolveFileName(onDisk + name);
    }
    if (path.empty()) {
        errno = ENOENT;
        return -1;
    }
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

int CompareBytes(const char* a, size_t aLen, const std::string& b) {
    const size_t common = aLen < b.size() ? aLen : b.size();
    const int c = common ? std::memcmp(a, b.data(), common) : 0;
    if (c != 0) return c;
    if (aLen == b.size()) return 0;
    return aLen < b.size() ? -1 : 1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Reads a dictionary file item by item, stopping as soon as the outcome is known.
class DictionaryScan {
public:
    explicit DictionaryScan(int fd) : fd_(fd) {}
    // Found, PassedItsPlace or EndOfFile; `failed` tells a read error from the end of the file.
    Lookup Find(const std::string& word, bool& failed) {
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

private:
    bool NextItem(const char*& item, size_t& length, bool& failed) {
        for (;;) {
            const char* start = buffer_ + pos_;
            const char* end = static_cast<const char*>(std::memchr(start, '\n', fill_ - pos_));
            if (end || eof_) {
                if (!end && pos_ == fill_) return false;
                const char* stop = end ? end : buffer_ + fill_;
                pos_ = static_cast<size_t>(stop - buffer_) + (end ? 1 : 0);
                while (start < stop && IsBlank(*start)) ++start;
                while (stop > start && IsBlank(stop[-1])) --stop;
                item = start;
                length = static_cast<size_t>(stop - start);
                return true;
            }
            if (!Refill(failed)) return false;
        }
    }

    // Keeps the unfinished line and reads more after it. A line longer than the buffer is no
    // word of the game: it is read as its first part.
    bool Refill(bool& failed) {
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

    int fd_;
    char buffer_[16384];
    size_t pos_ = 0;
    size_t fill_ = 0;
    bool eof_ = false;
};


// The line k (3..14) whose five- and four-letter stretches lie inside a found word, or 0.
void CancelInside(GameState& game, int entry) {
    int line = 0;
    if (entry >= 3 && entry <= 14) {
        line = entry;
        game.wordList[15 + 2 * (line - 3)] = ".....";
        game.wordList[16 + 2 * (line - 3)] = ".....";
    } else if (entry >= 15 && entry <= 38) {
        line = 3 + (entry - 15) / 2;
    }
    if (line == 0) return;
    for (int j = 0; j < 3; ++j) game.wordList[39 + 3 * (line - 3) + j] = "....";
}

// Places one found word in the list (layout in dictionary.h).
void ListFoundWord(GameState& game, const std::string& word, int points) {
    if (game.listRow >= kLastListRow) {
        if (game.listColumn == kMainListColumn) {
            for (int row = 3; row <= kLastListRow; ++row)
                doorkit::DoorPrintAt(std::string(kLeftPanelWidth, ' '), row, 1, 15, 0);
            doorkit::DoorPrintAt(" Words - Points", 3, 1, 14, 0);
            game.listColumn = kLeftListColumn1;
        } else if (game.listColumn == kLeftListColumn1) {
            game.listColumn = kLeftListColumn2;
        } else {
            return;  // beyond what any grid can find
        }
        game.listRow = 3;
    }
    ++game.listRow;
    const std::string pointsText = doorkit::SignedNumText(points);
    if (game.listColumn == kMainListColumn) {
        const std::string pad(word.size() < 7 ? 7 - word.size() : 0, ' ');
        doorkit::DoorPrintAt(pad + word + " - " + pointsText, game.listRow, game.listColumn, 15, 0);
    } else {
        const std::string pad(word.size() < 6 ? 6 - word.size() : 0, ' ');
        doorkit::DoorPrintAt(pad + word + pointsText, game.listRow, game.listColumn, 15, 0);
    }
}

void CheckCandidates(bool show) {
    World& world = TheWorld();
    GameState& game = world.game;
    std::string& dir = world.config.dictionaryDir;
    game.wordCount = kWordCount;
    for (int i = 1; i <= kWordCount; ++i) {
        const std::string word = game.wordList[i];
        if (word.find('.') != std::string::npos) continue;
        if (dir == kHomeDir) dir.clear();
        if (show) doorkit::DoorPrintAt("  Checking : " + word + "     ", 21, 40, 11, 0);
        switch (LookUpWord(dir, word)) {
            case Lookup::Found: {
                const int points = PointsFor(i, word.size());
                game.wordPoints[i] = points;
                CancelInside(game, i);
                if (show) {
                    doorkit::DoorPrintAt(word + " Valid - Maybe" + doorkit::SignedNumText(points) + " points   ",
                                         20, 40, 13, 0);
                    ListFoundWord(game, word, points);
                }
                break;
            }
            case Lookup::PassedItsPlace:
                game.wordPoints[i] = kCancelled;
                break;
            case Lookup::EndOfFile:
            case Lookup::NoFile:
                break;  // not found; the points stay as they were (0)
        }
    }
}

}  // namespace

Lookup LookUpWord(const std::string& dictionaryDir, const std::string& word) {
    // Only a capital letter names a dictionary file; anything else is no word of the grid.
    if (word.empty() || word[0] < 'A' || word[0] > 'Z') return Lookup::EndOfFile;
    const std::string dir = dictionaryDir == kHomeDir ? std::string() : dictionaryDir;
    const std::string wanted = dir + word[0] + "1.dic";
    const int fd = OpenDictionaryFile(dir, word[0]);
    if (fd < 0) {
        NoteMissingFile(wanted, word[0], errno == ENOENT ? "is missing" : "cannot be read");
        return Lookup::NoFile;
    }
    bool failed = false;
    Lookup result = DictionaryScan(fd).Find(word, failed);
    ::close(fd);
    if (failed) {
        NoteMissingFile(wanted, word[0], "cannot be read");
        return Lookup::NoFile;
    }
    return result;
}

void ValidateWords() {
    ClearPromptLine();
    doorkit::DoorPrintAt("@X0C  Validating words list... please wait..       ", kPromptRow, kPromptColumn, 15, 0);
    CheckCandidates(true);
}

void ValidateWordsQuietly() { CheckCandidates(false); }

}  // namespace game
