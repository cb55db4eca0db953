// state/gamestate.h — the word game's state: configuration, date, the month's letters, the player
// table with the caller's figures, and the game in progress. Plain structs in one World, which
// the top of the program (game/) owns and hands to the rooms below as a parameter; a reset for
// tests.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "formats/config.h"
#include "formats/doorini.h"
#include "formats/playerfile.h"
#include "league/settings.h"

namespace state {

struct DateState {
    int curMonth = 1;
    int curYear = 2000;
    int playDay = 1;    // the day being played
    int realDay = 1;    // today while playDay holds another day
    std::string today;  // mm-dd-yyyy as read at start
};

inline constexpr int kMaxDays = 31;
inline constexpr int kSegmentsPerDay = 7;
inline constexpr int kLettersPerGame = 38;

// monthLetters[day][game], day 1..31, game 1..7 (index 0 unused).
using MonthLetters = std::array<std::array<std::string, kSegmentsPerDay + 1>, kMaxDays + 1>;

struct CallerState {
    int playerRow = 0;
    std::string callerName;
    int32_t callerTotal = 0;
    int32_t callerBest = 0;
    std::string callerMarks;
    std::string lastOnDate;
    int makeupDay = 0;
    std::string championName;
    int32_t championPoints = 0;
    bool scoresUnsaved = false;  // a game has ended since the last save
};

inline constexpr int kWordCount = 74;

// How the day's play stands once a game is over.
enum class EndOfDay {
    PlayGoesOn,
    GameAbandoned,  // the caller left the game before it was scored
    NoFurtherDay,   // the call plays no other day: on to the score update
};
// What follows the score update.
enum class EndOfGame {
    TopScores,   // the offer of the top scores, then the farewell
    FurtherDay,  // the calendar, for another day of this call
};

// The cells of a game, numbered from 1: the grid row by row, then the two discards and the
// letter being held.
inline constexpr int kGridCells = 36;
inline constexpr int kDiscard1 = 37;
inline constexpr int kDiscard2 = 38;
inline constexpr int kHolding = 39;

struct GameState {
    std::array<std::string, kLettersPerGame + 1> gameLetters{};  // 1..38, one character each
    std::array<std::string, kHolding + 1> cells{};               // the cells above; "" = free
    int letterIndex = 1;
    std::array<std::string, kWordCount + 1> wordList{};
    std::array<int, kWordCount + 1> wordPoints{};
    int wordCount = 0;
    int listRow = 4;  // found-word list: last row written
    int listColumn = 60;

    // Call state shared by the menu, the game, the further days and the score update.
    // VEXLO.CFG's values as the call plays them: the league's games per day replace the file's,
    // and the days are counted down as the call goes on; `World::config` keeps what was read.
    int gamesPerDay = 1;
    int daysLeft = 1;  // further days this call may still play
    int gamesThisCall = 0;
    int gamesBeforeToday = 0;  // games of earlier days in this call: the day's game number is
                               // gamesThisCall - gamesBeforeToday
    int32_t gamePoints = 0;
    EndOfDay endOfDay = EndOfDay::PlayGoesOn;
    EndOfGame endOfGame = EndOfGame::TopScores;
    bool gameInProgress = false;
};

// The whole of the game's state.
struct World {
    formats::Config config;  // VEXLO.CFG as read
    DateState date;
    MonthLetters monthLetters;
    formats::PlayerTable playerTable;
    CallerState caller;
    GameState game;
    formats::DoorIni ini;                    // VEXLO.INI: empty when the board has none
    std::optional<league::Settings> league;  // set when the board plays in a league
};

// The one World of a call, which the top of the program hands down to whatever needs it.
World& TheWorld();
void ResetWorld();
// Takes VEXLO.CFG's games per day and days per call as the call's own, before anything
// (a league) changes them for the call or counts them down.
void PlayByConfig(World& world);
// Empties the grid, the word list, the points and how the day and the game ended before another
// game of the call (as before "Play another Game?"); what the call has counted so far stays.
void EmptyGameState(GameState& game);

// The steps of a call after the daily-turn gate. Each step returns the next one; RunCall loops,
// so a call of many games and days never deepens the stack.
enum class Step {
    MainMenu,
    StartGame,       // deal and place one game's letters, then EndGame
    EndGame,         // check, score, offer another game
    FurtherDays,     // "Play Another Day ?"
    UpdateScores,    // store, rank, save; then ChooseDay or the bulletins
    ChooseDay,       // calendar and the day question
    OfferTopScores,  // "View The Top 12 Scores? "
    Farewell,
};

// CellRow(r), CellCol(c) of the play screen, r and c 1..6.
inline constexpr std::array<int, 7> kCellRow = {0, 5, 7, 9, 11, 13, 15};
inline constexpr std::array<int, 7> kCellCol = {0, 29, 34, 39, 44, 49, 54};

}  // namespace state
