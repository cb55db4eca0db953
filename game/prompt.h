// game/prompt.h — the game's one-key prompts on the prompt row (row 18).
#pragma once
#include <string>
#include <string_view>

namespace game {

// Where the game's prompts and progress lines stand, below the grid.
inline constexpr int kPromptRow = 18;
inline constexpr int kPromptColumn = 3;

// Waits for one key out of `allowed` (capital letters and digits), upper-casing what comes in.
// Other keys, extended keys among them, are ignored without echo. The wait is the kit's: the
// carrier, the idle timer, the sysop keys and the call clock are watched meanwhile.
char GetChoiceKey(std::string_view allowed);
// "@X0E  Sure  (Y/N)   ? " at row 18, column 1, then a key out of "YN".
char ConfirmYesNo();
// 74 blanks at row 18, column 3.
void ClearPromptLine();
// n bells to the caller, and to the sysop when the local sound is on.
void BeepTimes(int n);

}  // namespace game
