// fuzz/targets/dictionary.cpp — one word looked up in a dictionary file. The first byte chooses
// the initial (A..Z) and whether the file is named in lower case (found without regard to case),
// the second the word's length (1..8), the next bytes the rest of the word; what follows is the
// file <initial>1.dic.
#include <cctype>
#include <cstdint>

#include "fuzz/support.h"
#include "game/dictionary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    fuzzsupport::ClearScratchDir();
    const char initial = static_cast<char>('A' + data[0] % 26);
    const bool lowerName = (data[0] & 0x80) != 0;
    const size_t length = 1 + data[1] % 8;
    size_t at = 2;
    std::string word(1, initial);
    while (word.size() < length && at < size) word.push_back(static_cast<char>(data[at++]));
    std::string name = std::string(1, initial) + "1.dic";
    if (lowerName) name = std::string(1, static_cast<char>(std::tolower(initial))) + "1.DIC";
    fuzzsupport::WriteScratchFile(name, fuzzsupport::AsText(data + at, size - at));
    const formats::Lookup found = game::LookUpWord(fuzzsupport::ScratchDir() + "/", word);
    fuzzsupport::Require(found != formats::Lookup::NoFile, "the file written is found");
    return 0;
}
