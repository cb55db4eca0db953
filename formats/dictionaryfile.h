// formats/dictionaryfile.h — the dictionary files <dir><initial>1.dic of VEXLO.CFG's line 13:
// one word per line in capitals, ascending. The call's lookups and `vexlo check` find and read
// them through these functions only, so both meet the same files and the same words.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace formats {

enum class Lookup { Found, PassedItsPlace, EndOfFile, NoFile };

// The directory the files are looked up in for a configured line 13 ("HOME/": the current one).
std::string DictionaryLookupDir(const std::string& configured);
// The word a line holds as a lookup compares it: blanks, tabs and the CR of CR LF around it
// dropped.
std::string_view DictionaryItem(std::string_view line);
// Opens <dir><initial>1.dic under any case of its name and of its directory's names (a
// configuration from DOS names C:\WORDS for a directory words/); -1 with errno when there is none
// or it cannot be opened.
[[nodiscard]] int OpenDictionaryFile(const std::string& dir, char initial);
// The path OpenDictionaryFile opens, or "" when there is no such file.
std::string DictionaryFilePath(const std::string& dir, char initial);

// Reads a dictionary file item by item, stopping as soon as the outcome is known.
class DictionaryScan {
public:
    explicit DictionaryScan(int fd) : fd_(fd) {}
    // Found, PassedItsPlace or EndOfFile; `failed` tells a read error from the end of the file.
    [[nodiscard]] Lookup Find(const std::string& word, bool& failed);

private:
    bool NextItem(const char*& item, size_t& length, bool& failed);
    bool Refill(bool& failed);

    int fd_;
    char buffer_[16384];
    size_t pos_ = 0;
    size_t fill_ = 0;
    bool eof_ = false;
};

}  // namespace formats
