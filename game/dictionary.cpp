// game/dictionary.cpp — the check of a finished grid's 74 candidates against the dictionary
// files (formats/dictionaryfile.h), and the list of found words on the play screen.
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
#include "formats/dictionaryfile.h"
#include "game/prompt.h"
#include "rules/scoring.h"

namespace game {
namespace {

inline constexpr int kLastListRow = 17;  // row 18 is the prompt row
inline constexpr int kMainListColumn = 60;
inline constexpr int kLeftListColumn1 = 2;
inline constexpr int kLeftListColumn2 = 12;
inline constexpr int kLeftPanelWidth = 21;  // columns 1..21, left of the row numbers

// The dictionary files the sysop has been told of in this run.
std::set<std::string>& NotedFiles() {
    static std::set<std::string> noted;
    return noted;
}

// Tells the sysop once per file and run that a dictionary file is missing or unreadable.
void NoteMissingFile(const std::string& path, char initial, const std::string& why) {
    std::error_code ec;
    const std::string key = std::filesystem::absolute(path, ec).string();
    if (!NotedFiles().insert(ec ? path : key).second) return;
    doorkit::DoorSysopNote("Dictionary file " + path + " " + why + ": no word beginning with " +
                           std::string(1, initial) + " is found.");
}

// Places one found word in the list (layout in dictionary.h).
void ListFoundWord(state::GameState& game, const std::string& word, int points) {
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
    state::World& world = state::TheWorld();
    state::GameState& game = world.game;
    // "HOME/" in VEXLO.CFG is the door directory, where the lookups open their files by name.
    const std::string dir = formats::DictionaryLookupDir(world.config.dictionaryDir);
    game.wordCount = state::kWordCount;
    for (int i = 1; i <= state::kWordCount; ++i) {
        const std::string word = game.wordList[i];
        if (word.find('.') != std::string::npos) continue;
        if (show) doorkit::DoorPrintAt("  Checking : " + word + "     ", 21, 40, 11, 0);
        switch (LookUpWord(dir, word)) {
            case formats::Lookup::Found: {
                const int points = rules::PointsFor(i, word.size());
                game.wordPoints[i] = points;
                rules::CancelInside(game, i);
                if (show) {
                    doorkit::DoorPrintAt(word + " Valid - Maybe" + doorkit::SignedNumText(points) + " points   ", 20,
                                         40, 13, 0);
                    ListFoundWord(game, word, points);
                }
                break;
            }
            case formats::Lookup::PassedItsPlace: game.wordPoints[i] = rules::kCancelled; break;
            case formats::Lookup::EndOfFile:
            case formats::Lookup::NoFile: break;  // not found; the points stay as they were (0)
        }
    }
}

}  // namespace

void ForgetDictionaryNotes() { NotedFiles().clear(); }

formats::Lookup LookUpWord(const std::string& dictionaryDir, const std::string& word) {
    // Only a capital letter names a dictionary file; anything else is no word of the grid.
    if (word.empty() || word[0] < 'A' || word[0] > 'Z') return formats::Lookup::EndOfFile;
    const std::string dir = formats::DictionaryLookupDir(dictionaryDir);
    const std::string wanted = dir + word[0] + "1.dic";
    const int fd = formats::OpenDictionaryFile(dir, word[0]);
    if (fd < 0) {
        NoteMissingFile(wanted, word[0], errno == ENOENT ? "is missing" : "cannot be read");
        return formats::Lookup::NoFile;
    }
    bool failed = false;
    formats::Lookup result = formats::DictionaryScan(fd).Find(word, failed);
    ::close(fd);
    if (failed) {
        NoteMissingFile(wanted, word[0], "cannot be read");
        return formats::Lookup::NoFile;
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
