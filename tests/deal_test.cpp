// tests/deal_test.cpp — dealing and placing a game's letters: grid, holding space, discards,
// wildcards, refusals, quitting, and the held letter placed by itself at the end.
#include <gtest/gtest.h>

#include <string>

#include "game/deal.h"
#include "game/monthletters.h"
#include "tests/callsetup.h"

namespace {

using callsetup::Ch;
using callsetup::Count;

std::string ColumnOf(int cell) { return std::string(1, static_cast<char>('A' + (cell - 1) / 6)); }
std::string RowOf(int cell) { return std::to_string((cell - 1) % 6 + 1); }
// "Grid", the cell, "Sure": yes.
std::string Put(int cell) { return "G" + ColumnOf(cell) + RowOf(cell) + "Y"; }
// At the column prompt already: the cell and yes.
std::string CellKeys(int cell) { return ColumnOf(cell) + RowOf(cell) + "Y"; }
// With a letter held: "New letter", the cell and yes.
std::string NewLetterTo(int cell) {
    std::string keys(1, 'N');
    keys += CellKeys(cell);
    return keys;
}

struct DealTest : ::testing::Test {
    fakes::TempDoorDir dir;
    fakes::FakePlatform fake;

    void SetUpGame(const std::string& letters, int gamesPerDay = 1) {
        fake = callsetup::InstallCall();
        fake.caller->DropCarrierWhenScriptEnds();
        dir.Write("VEXLO.DAT", callsetup::LetterFileText(15, 1, letters));
        state::World& w = state::TheWorld();
        w.game.gamesPerDay = gamesPerDay;
        w.date = state::DateState{6, 2026, 15, 15, "06-15-2026"};
        w.caller.callerName = "Pat Player";
        game::LoadMonthLetters();
    }
    state::GameState& G() { return state::TheWorld().game; }
};

TEST_F(DealTest, ScriptedGameWithHoldDiscardsWildcardAndRefusals) {
    const std::string letters = "AB*CDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJK";
    ASSERT_EQ(letters.size(), 38u);
    SetUpGame(letters);
    std::string keys;
    keys += Put(1);              // A into A1
    keys += "S";                 // B held
    keys += "1!z";               // the wildcard: a digit and a sign are refused, z means Z
    keys += "GN" + CellKeys(7);  // G is no choice with a held letter; N places Z at B1
    keys += "DNY";               // C discarded into slot 1 (the new letter, not the saved one)
    keys += "SY" + CellKeys(2);  // the saved B into A2; D is offered again
    keys += "DY";                // D discarded into slot 2: nothing held, no S/N question
    keys += "DG";                // both slots used: D is refused, G accepted
    keys += "A1Y";               // taken: refused, column again
    keys += "A4N";               // previewed, cancelled
    keys += "A3Y";               // E into A3
    const int rest[] = {4,  5,  6,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                        21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36};
    for (int cell : rest) keys += Put(cell);
    fake.caller->Type(keys);

    EXPECT_EQ(game::StartGame(), state::Step::EndGame);

    state::GameState& g = G();
    EXPECT_EQ(g.gamesThisCall, 1);
    EXPECT_EQ(g.letterIndex, 39);
    EXPECT_TRUE(g.gameInProgress);
    EXPECT_EQ(g.cells[1], "A");
    EXPECT_EQ(g.cells[2], "B");
    EXPECT_EQ(g.cells[3], "E");
    EXPECT_EQ(g.cells[7], "Z");
    EXPECT_EQ(g.cells[37], "C");
    EXPECT_EQ(g.cells[38], "D");
    EXPECT_EQ(g.cells[39], "");
    EXPECT_EQ(g.gameLetters[3], "Z");
    for (int i = 0; i < 32; ++i) EXPECT_EQ(g.cells[rest[i]], letters.substr(6 + i, 1)) << "cell " << rest[i];

    // The cells as the caller sees them.
    EXPECT_EQ(Ch(5, 29), 'A');   // A1
    EXPECT_EQ(Ch(7, 29), 'B');   // A2
    EXPECT_EQ(Ch(9, 29), 'E');   // A3
    EXPECT_EQ(Ch(11, 29), 'F');  // A4, after the cancelled preview
    EXPECT_EQ(Ch(5, 34), 'Z');   // B1
    EXPECT_EQ(Ch(15, 54), 'K');  // F6, the last letter
    EXPECT_EQ(Ch(10, 71), 'C');  // discard slot 1
    EXPECT_EQ(Ch(5, 71), 'D');   // discard slot 2
    EXPECT_EQ(Ch(10, 12), ' ');  // nothing held
    EXPECT_EQ(Ch(5, 12), 'K');   // the last dealt letter stays in WORKING

    const std::string& sent = fake.caller->sent;
    EXPECT_EQ(Count(sent, "Wildcard - User Choice ... Pick a letter ( A to Z )  "), 1u);
    EXPECT_EQ(Count(sent, "Discard Saved letter or New letter  (S or N) ? "), 1u);
    EXPECT_EQ(Count(sent, "         Sorry, Letter already in that spot              "), 1u);
    EXPECT_EQ(Count(sent, "\a"), 2u);
    EXPECT_GT(Count(sent, "Put letter in Grid or Save ? ( G or S )  ?  "), 0u);
    EXPECT_GT(Count(sent, "Use Saved letter / New letter / Discard letter? (S N or D) ? "), 0u);
}

TEST_F(DealTest, QuitAtTheChoiceAbandonsTheGame) {
    SetUpGame(callsetup::PatternLetters(15, 1));
    G().gamePoints = 40;
    // Q, not sure; then Q, sure, then not really; then Q, sure, really.
    fake.caller->Type(Put(1) + "QN" + "QYN" + "QYY");
    EXPECT_EQ(game::StartGame(), state::Step::EndGame);
    EXPECT_EQ(G().endOfDay, state::EndOfDay::GameAbandoned);
    EXPECT_EQ(G().gamePoints, 0);
    EXPECT_EQ(G().letterIndex, 2);
    EXPECT_EQ(Count(fake.caller->sent, " No points for incomplete game, Really Quit ? (Y/N)  "), 2u);
}

TEST_F(DealTest, QuitAtTheColumnOrRowPromptEndsAtOnce) {
    struct Case {
        const char* name;
        std::string keys;
    };
    const Case cases[] = {
        {"column", Put(1) + "GQN" + "QY"},
        {"row", Put(1) + "GBQN" + "BQY"},
    };
    for (const Case& c : cases) {
        SetUpGame(callsetup::PatternLetters(15, 1));
        fake.caller->Type(c.keys);
        EXPECT_EQ(game::StartGame(), state::Step::EndGame) << c.name;
        EXPECT_EQ(G().endOfDay, state::EndOfDay::PlayGoesOn) << c.name;
        EXPECT_EQ(G().letterIndex, 2) << c.name;
        EXPECT_EQ(G().cells[7], "") << c.name;
        EXPECT_EQ(Ch(5, 34), ' ') << c.name;  // nothing drawn at B1
    }
}

TEST_F(DealTest, HeldLetterGoesIntoTheLastEmptyCellByItself) {
    const std::string letters = callsetup::PatternLetters(15, 1);
    SetUpGame(letters);
    // Letter 1 held to the end; with a letter held, "D" asks saved or new: letters 2 and 3
    // are discarded.
    std::string keys = "S" + std::string("DNY") + "DNY";
    for (int cell = 1; cell <= 35; ++cell) keys += NewLetterTo(cell);  // letters 4..38
    fake.caller->Type(keys);
    EXPECT_EQ(game::StartGame(), state::Step::EndGame);
    EXPECT_EQ(G().cells[36], letters.substr(0, 1));
    EXPECT_EQ(G().cells[39], "");
    EXPECT_EQ(Ch(15, 54), letters[0]);  // F6
    EXPECT_EQ(Ch(10, 12), ' ');         // HOLDING blanked
    EXPECT_EQ(Ch(5, 12), ' ');          // WORKING blanked
}

TEST_F(DealTest, HeldLetterStaysWhenTheGridIsFull) {
    const std::string letters = callsetup::PatternLetters(15, 1);
    SetUpGame(letters);
    std::string keys = "S";                                            // letter 1 held
    for (int cell = 1; cell <= 36; ++cell) keys += NewLetterTo(cell);  // letters 2..37
    keys += "DNY";                                                     // letter 38 discarded
    fake.caller->Type(keys);
    EXPECT_EQ(game::StartGame(), state::Step::EndGame);
    EXPECT_EQ(G().letterIndex, 39);
    EXPECT_EQ(G().cells[39], letters.substr(0, 1));
    EXPECT_EQ(G().cells[37], letters.substr(37, 1));
    EXPECT_EQ(G().cells[38], "");
}

TEST_F(DealTest, HeldLetterRefusedOnATakenCell) {
    SetUpGame(callsetup::PatternLetters(15, 1));
    // A1 filled, a letter held, then the saved letter aimed at A1: refused in its own words.
    fake.caller->Type(Put(1) + "S" + "SY" + "A1Y" + CellKeys(2) + "QQYY");
    EXPECT_EQ(game::StartGame(), state::Step::EndGame);
    EXPECT_EQ(Count(fake.caller->sent, "         Sorry, Space Already Being Used  "), 1u);
    EXPECT_EQ(G().cells[2], callsetup::PatternLetters(15, 1).substr(1, 1));
    EXPECT_EQ(G().letterIndex, 3);  // the held letter's placing dealt nothing new
}

TEST_F(DealTest, LettersFollowTheDayAndTheGameOfTheDay) {
    struct Case {
        int playDay;
        int gamesThisCall;
        int gamesBeforeToday;
        int segment;
    };
    const Case cases[] = {{15, 0, 0, 1}, {15, 1, 0, 2}, {15, 2, 0, 3}, {7, 3, 3, 1}, {7, 4, 3, 2}};
    for (const Case& c : cases) {
        SetUpGame(callsetup::PatternLetters(15, 1), 3);
        G().gamesThisCall = c.gamesThisCall;
        G().gamesBeforeToday = c.gamesBeforeToday;
        state::TheWorld().date.playDay = c.playDay;
        fake.caller->Type("QQYY");
        EXPECT_EQ(game::StartGame(), state::Step::EndGame);
        std::string dealt;
        for (int i = 1; i <= 38; ++i) dealt += G().gameLetters[i];
        EXPECT_EQ(dealt, callsetup::PatternLetters(c.playDay, c.segment))
            << "day " << c.playDay << " game " << c.gamesThisCall;
    }
}

}  // namespace
