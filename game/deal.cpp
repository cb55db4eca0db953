// game/deal.cpp — dealing a game's 38 letters and placing each one: into a grid cell, the
// holding space or a discard slot; a "*" is a wildcard the player names. Written as a state
// machine: each state does its screen work and returns the next, and one loop runs them until
// the game is handed to EndGame.
//
// Screen places (rows and columns from 1): prompt row 18 from column 3; WORKING letter 5,12;
// HOLDING letter 10,12; discard slot 1 10,71; discard slot 2 5,71; grid cell of column c, row r
// at kCellRow[r], kCellCol[c].
#include "game/deal.h"

#include <string>

#include "doorkit/doorkit.h"
#include "game/playscreen.h"
#include "game/prompt.h"

namespace game {
namespace {

constexpr int kPromptRow = 18;

enum class Turn {
    Next,           // deal the next letter, place the held one by itself, or end
    Deal,           // show the dealt letter; a wildcard is named first
    Choose,         // status, then the choice for the held or the dealt letter
    ChoosePrompt,   // the choice again without redrawing the status
    PlaceNew,       // the dealt letter into a cell
    PlaceHeld,      // the held letter into a cell
    Hold,           // the dealt letter into the holding space
    Discard,        // the dealt or the held letter into a free discard slot
    Quit,           // give up the game
    AutoPlaceHeld,  // all letters dealt, one still held
    End,            // the game goes to EndGame
};

void PutAt(const std::string& letter, int row, int col, int colour) {
    doorkit::DoorPrintAt(letter, row, col, colour, 0);
}

void PutInCell(int cell, const std::string& letter, int colour) {
    const int c = (cell - 1) / 6 + 1;
    const int r = (cell - 1) % 6 + 1;
    PutAt(letter, state::kCellRow[static_cast<size_t>(r)], state::kCellCol[static_cast<size_t>(c)], colour);
}

void PutInSlot(int slot, const std::string& letter) {
    if (slot == state::kDiscard1)
        PutAt(letter, 10, 71, 12);
    else
        PutAt(letter, 5, 71, 12);
}

void ShowWorking(const std::string& letter) { PutAt(letter, 5, 12, 14); }
void ShowHolding(const std::string& letter) { PutAt(letter, 10, 12, 13); }

void Prompt(const std::string& text, int col, int colour) { doorkit::DoorPrintAt(text, kPromptRow, col, colour, 0); }

void Echo(char key, int col, int colour) { PutAt(std::string(1, key), kPromptRow, col, colour); }

bool Held(const state::GameState& g) { return !g.cells[state::kHolding].empty(); }
bool SlotFree(const state::GameState& g) {
    return g.cells[state::kDiscard1].empty() || g.cells[state::kDiscard2].empty();
}
const std::string& Dealt(const state::GameState& g) { return g.gameLetters[static_cast<size_t>(g.letterIndex)]; }

Turn NextTurn(const state::GameState& g) {
    if (g.letterIndex > state::kLettersPerGame && Held(g)) return Turn::AutoPlaceHeld;
    if (g.letterIndex > state::kLettersPerGame) return Turn::End;
    return Turn::Deal;
}

Turn DealLetter(state::GameState& g) {
    std::string& letter = g.gameLetters[static_cast<size_t>(g.letterIndex)];
    if (letter == "*") {
        ShowWorking("*");
        ClearPromptLine();
        Prompt("Wildcard - User Choice ... Pick a letter ( A to Z )  ", 3, 14);
        letter = std::string(1, GetChoiceKey("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    }
    ShowWorking(letter);
    return Turn::Choose;
}

Turn ChooseForHeld(const state::GameState& g) {
    ClearPromptLine();
    const bool slotFree = SlotFree(g);
    if (slotFree) {
        Prompt("Use Saved letter / New letter / Discard letter? (S N or D) ? ", 3, 12);
    } else {
        Prompt("   Use Saved letter / New letter / ( S or N ) ? ", 3, 12);
    }
    switch (GetChoiceKey(slotFree ? "SNDQ" : "SNQ")) {
        case 'S': return ConfirmYesNo() == 'Y' ? Turn::PlaceHeld : Turn::Choose;
        case 'N': return Turn::PlaceNew;
        case 'D': return Turn::Discard;
        default: return Turn::Quit;
    }
}

Turn ChooseForDealt(const state::GameState& g) {
    ClearPromptLine();
    const bool slotFree = SlotFree(g);
    if (slotFree) {
        Prompt("@X0BPut letter in Grid, Save or Discard ? (G S or D)  ?  ", 3, 15);
    } else {
        Prompt("@X0BPut letter in Grid or Save ? ( G or S )  ?  ", 3, 15);
    }
    const char key = GetChoiceKey(slotFree ? "GSDQ" : "GSQ");
    Echo(key, 55, 12);
    switch (key) {
        case 'Q': return ConfirmYesNo() == 'Y' ? Turn::Quit : Turn::ChoosePrompt;
        case 'S': return Turn::Hold;
        case 'D': return Turn::Discard;
        default: return Turn::PlaceNew;
    }
}

Turn ChooseAction(const state::GameState& g, bool showStatus) {
    if (showStatus) ShowTurnStatus();
    return Held(g) ? ChooseForHeld(g) : ChooseForDealt(g);
}

// "@X0E  Sure  (Y/N)   ? " at the given column of the prompt row, without clearing it first.
char AskSure(int col) {
    Prompt("@X0E  Sure  (Y/N)   ? ", col, 15);
    return GetChoiceKey("YN");
}

Turn PlaceLetter(state::GameState& g, bool held) {
    const std::string letter = held ? g.cells[state::kHolding] : Dealt(g);
    for (;;) {
        ClearPromptLine();
        Prompt("@X0BGrid Column (A-F)  ?  ", 3, 15);
        const char column = GetChoiceKey("QABCDEF");
        Echo(column, held ? 24 : 25, 13);
        if (column == 'Q') {
            if (AskSure(1) == 'Y') return Turn::End;
            continue;
        }
        Prompt("@X0BGrid Row  (1-6) ? ", 30, 15);
        const char row = GetChoiceKey("Q123456");
        Echo(row, 50, 13);
        if (row == 'Q') {
            if (AskSure(55) == 'Y') return Turn::End;
            continue;
        }
        const int cell = (column - 'A') * 6 + (row - '0');
        std::string& target = g.cells[static_cast<size_t>(cell)];
        const bool free = target.empty();
        if (free) PutInCell(cell, letter, 14);  // preview
        if (AskSure(55) == 'N') {
            if (free) PutInCell(cell, " ", 14);
            continue;
        }
        if (free) {
            target = letter;
            PutInCell(cell, letter, 13);
            if (held) {
                g.cells[state::kHolding].clear();
                ShowHolding(" ");
            } else {
                ++g.letterIndex;
            }
            return Turn::Next;
        }
        BeepTimes(2);
        ClearPromptLine();
        if (held) {
            Prompt("@X0C         Sorry, Space Already Being Used  ", 3, 12);
        } else {
            Prompt("         Sorry, Letter already in that spot              ", 3, 12);
        }
        doorkit::DoorPause(2);
    }
}

Turn HoldLetter(state::GameState& g) {
    g.cells[state::kHolding] = Dealt(g);
    ShowHolding(g.cells[state::kHolding]);
    ++g.letterIndex;
    return Turn::Next;
}

Turn DiscardLetter(state::GameState& g) {
    bool discardHeld = false;
    if (Held(g)) {
        ClearPromptLine();
        Prompt("Discard Saved letter or New letter  (S or N) ? ", 3, 12);
        discardHeld = GetChoiceKey("SN") == 'S';
    }
    const int slot = g.cells[state::kDiscard1].empty() ? state::kDiscard1 : state::kDiscard2;
    if (ConfirmYesNo() == 'N') return Turn::Next;
    if (discardHeld) {
        g.cells[static_cast<size_t>(slot)] = g.cells[state::kHolding];
        PutInSlot(slot, g.cells[state::kHolding]);
        g.cells[state::kHolding].clear();
        ShowHolding(" ");
    } else {
        g.cells[static_cast<size_t>(slot)] = Dealt(g);
        PutInSlot(slot, Dealt(g));
        ++g.letterIndex;
    }
    return Turn::Next;
}

Turn QuitGame(state::GameState& g) {
    ClearPromptLine();
    Prompt(" No points for incomplete game, Really Quit ? (Y/N)  ", 3, 13);
    if (GetChoiceKey("YN") == 'Y') {
        g.endOfDay = state::EndOfDay::GameAbandoned;
        g.gamePoints = 0;
        return Turn::End;
    }
    ShowTurnStatus();
    return Turn::Choose;
}

Turn AutoPlaceHeld(state::GameState& g) {
    int empty = 0;
    for (int cell = 1; cell <= state::kGridCells && empty == 0; ++cell) {
        if (g.cells[static_cast<size_t>(cell)].empty()) empty = cell;
    }
    // A full grid with one letter held (only one discard used): the letter stays in the holding
    // space and the game ends as it stands.
    if (empty == 0) return Turn::End;
    g.cells[static_cast<size_t>(empty)] = g.cells[state::kHolding];
    PutInCell(empty, g.cells[state::kHolding], 13);
    ShowHolding(" ");
    ShowWorking(" ");
    g.cells[state::kHolding].clear();
    return Turn::Next;
}

Turn Run(Turn turn, state::GameState& g) {
    switch (turn) {
        case Turn::Next: return NextTurn(g);
        case Turn::Deal: return DealLetter(g);
        case Turn::Choose: return ChooseAction(g, true);
        case Turn::ChoosePrompt: return ChooseAction(g, false);
        case Turn::PlaceNew: return PlaceLetter(g, false);
        case Turn::PlaceHeld: return PlaceLetter(g, true);
        case Turn::Hold: return HoldLetter(g);
        case Turn::Discard: return DiscardLetter(g);
        case Turn::Quit: return QuitGame(g);
        case Turn::AutoPlaceHeld: return AutoPlaceHeld(g);
        case Turn::End: break;
    }
    return Turn::End;
}

// The day's game number k picks segment k of the day's line, so every caller gets the same
// letters for the same day and game, also on a further day of a call.
void TakeLetters(state::GameState& g) {
    state::World& w = state::TheWorld();
    int k = g.gamesThisCall - g.gamesBeforeToday;
    if (k < 1) k = 1;
    if (k > state::kSegmentsPerDay) k = state::kSegmentsPerDay;
    int day = w.date.playDay;
    if (day < 1 || day > state::kMaxDays) day = 1;
    const std::string& letters = w.monthLetters[static_cast<size_t>(day)][static_cast<size_t>(k)];
    for (int i = 1; i <= state::kLettersPerGame; ++i) {
        // The start-up checked the configured games' segments; a missing letter is a wildcard.
        const size_t at = static_cast<size_t>(i - 1);
        g.gameLetters[static_cast<size_t>(i)] = at < letters.size() ? letters.substr(at, 1) : "*";
    }
}

}  // namespace

state::Step StartGame() {
    state::GameState& g = state::TheWorld().game;
    ++g.gamesThisCall;
    g.gameInProgress = true;
    for (auto& cell : g.cells) cell.clear();
    DrawPlayScreen();
    TakeLetters(g);
    g.letterIndex = 1;
    Turn turn = Turn::Next;
    while (turn != Turn::End) turn = Run(turn, g);
    return state::Step::EndGame;
}

}  // namespace game
