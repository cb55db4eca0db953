// game/dictionary.h — the dictionary files <dir><letter>1.dic and the check of a grid's words.
#pragma once
#include <string>

#include "game/gamestate.h"

namespace game {

enum class Lookup { Found, PassedItsPlace, EndOfFile, NoFile };
// One forward scan of the letter's file, stopping at the first item not sorting before `word`.
Lookup LookUpWord(const std::string& dictionaryDir, const std::string& word);
// Marks and scores the 74 candidates, cancels those inside a found longer word, and lists the
// found words on the play screen.
void ValidateWords();

}  // namespace game
