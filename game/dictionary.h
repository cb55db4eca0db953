// game/dictionary.h — the check of a grid's words against the dictionary files.
#pragma once
#include <string>

#include "formats/dictionaryfile.h"
#include "state/gamestate.h"

namespace game {

// One forward scan of the letter's file, stopping at the first item not sorting before `word`.
// A missing or unreadable file is told to the sysop once per run.
[[nodiscard]] formats::Lookup LookUpWord(const std::string& dictionaryDir, const std::string& word);
// Forgets which files the sysop has been told of, as at the start of a run: for tests, each of
// which is a run of its own.
void ForgetDictionaryNotes();
// Marks and scores the 74 candidates, cancels those inside a found longer word, and lists the
// found words on the play screen.
//
// The found-word list starts at column 60 below " Words - Points" (rows 5..17: the area cleared
// for it, and the two rows under it that only the grid's left part uses). A longer list goes
// on at the left of the grid, where the letter boxes were, in two narrower columns at columns 2
// and 12 (rows 4..17), in the form "  BUST 10". That holds 41 words; a grid can show at most 38
// (two diagonals and three four-letter words in each of the twelve lines). The list never
// reaches the prompt row 18 or the table rows 19..23.
void ValidateWords();
// The same check without a word on the screen: for the save at the end of a call whose line is
// gone.
void ValidateWordsQuietly();

}  // namespace game
