// tests/scores_test.cpp — the score update after a day's games and the save that runs on the
// way out of a call, however it ends.
#include "common/plaintext.h"
#include "game/scores.h"

#include "formats/playerfile.h"
#include "tests/rules_fixture.h"
#include "store/playerstore.h"
#include "game/topscores.h"

namespace {

using formats::PlayerRow;
using formats::PlayerTable;
using rules_test::SetGrid;
using state::Step;
using state::TheWorld;

// Brings a name to the 25-character form the rows hold, so it can be compared with playerName as a
// whole.
std::string Name25(const std::string& name) { return common::FitField(name, 25); }

// Makes a row as the file holds it, with numbers as text: a total of 5 gives a month score of 5
// and, by whole-number division, a best game of 2. The day marks are 31 characters, one a day, so
// day 15 is at index 14.
PlayerRow Player(const std::string& name, long total) {
    PlayerRow row;
    row.playerName = Name25(name);
    row.playedDate = row.lastOnDate = "06-10-2026";
    row.monthScore = doorkit::SignedNumText(total);
    row.bestGame = doorkit::SignedNumText(total / 2);
    row.dayMarks = std::string(30, '0') + "1";
    return row;
}

// StartCall puts a player file on disk and loads it into the World, FinishedGame changes only the
// caller's running values there, and the call under test has to carry them into the file. OnDisk
// and OnDiskRowOf then decode that file afresh, so the expectations see what was saved and not
// what is merely in memory.
class ScoresTest : public rules_test::RulesTest {
protected:
    // A month with `others` already played; the caller (new or found) in the row the daily-turn
    // gate gives him, as the start-up leaves it.
    void StartCall(const std::vector<PlayerRow>& others, const std::string& name) {
        PlayerTable table;
        // Rows are counted from 1 to 50, which leaves 0 free to mean "not found".
        for (int n = 1; n <= 50; ++n) table[n] = formats::EmptyPlayerRow();
        // Row 1 belongs to the champion and takes no part in the ranking: a leading caller ends in
        // row 2. That is why the others are filled in from row 2 on.
        table[1] = Player("Champ Ion", 44);
        table[1].playedDate = table[1].lastOnDate = "06-01-2026";
        for (size_t i = 0; i < others.size(); ++i) table[2 + i] = others[i];
        dir.Write("VEXLO.ply", formats::EncodePlayerTable(table));
        std::string error;
        ASSERT_TRUE(store::LoadPlayerTable(state::TheWorld(), &error)) << error;

        auto& world = TheWorld();
        world.config.bulletinPath1 = "vexlo.txt";
        world.config.bulletinPath2 = "vexlo.ans";
        world.config.dictionaryDir = "";
        world.caller.callerName = name;
        world.caller.championName = world.playerTable[1].playerName;
        world.caller.championPoints = formats::TableNumber(world.playerTable[1].bestGame);
        int row = store::FindPlayerRow(world.playerTable, name);
        // A name not in the table gets the last row, in the World only; the file knows nothing of
        // him until a save succeeds.
        if (row == 0) row = 50;
        world.caller.playerRow = row;
        PlayerRow& mine = world.playerTable[row];
        // The row is made over only when it is not yet his, so a returning player keeps his score,
        // marks and earlier dates.
        if (mine.playerName != Name25(name)) {
            mine = Player(name, 0);
            mine.playedDate = mine.lastOnDate = "06-15-2026";
        }
        // The running values start from the row's text. Games add to these and not to the row, so
        // the two differ until a save brings them together.
        world.caller.callerTotal = formats::TableNumber(mine.monthScore);
        world.caller.callerBest = formats::TableNumber(mine.bestGame);
        world.caller.callerMarks = mine.dayMarks;
    }
    // A game of `points` played to its end for day 15.
    void FinishedGame(int points) {
        auto& caller = TheWorld().caller;
        // For a caller who starts at 5 with a best of 2, a game of 90 gives a total of 95 and a
        // best of 90.
        caller.callerTotal += points;
        caller.callerBest = std::max(caller.callerBest, points);
        caller.callerMarks[14] = '2';
        // Tells the save on the way out that there is something to store; a successful save clears
        // it.
        caller.scoresUnsaved = true;
    }
    PlayerTable OnDisk() const { return formats::DecodePlayerTable(dir.Read("VEXLO.ply")); }
    PlayerRow OnDiskRowOf(const std::string& name) const {
        const PlayerTable disk = OnDisk();
        const int row = store::FindPlayerRow(disk, name);
        // A name that is not found gives row 0, and this check then reports it by name. It is an
        // EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
        EXPECT_EQ(disk[row].playerName, Name25(name)) << name << " is not in the file";
        return disk[row];
    }
};

std::vector<PlayerRow> EightPlayers() {
    std::vector<PlayerRow> players;
    // Totals fall from 100 for P0 to 30 for P7, so the players already stand in rank order in rows
    // 2 to 9.
    for (int i = 0; i < 8; ++i) players.push_back(Player("P" + std::to_string(i), 100 - 10 * i));
    return players;
}

TEST_F(ScoresTest, UpdateScoresStoresRanksSavesAndWritesTheBulletins) {
    auto players = EightPlayers();
    players.push_back(Player("Climber", 5));
    StartCall(players, "Climber");
    ASSERT_EQ(TheWorld().caller.playerRow, 10);
    FinishedGame(90);                 // 95: behind P0 (100), ahead of P1 (90)
    fake.date->today = "06-16-2026";  // the date at the moment of the update
    // Taken before the update because only the pauses of the update itself are to count.
    const int64_t waitedBefore = fake.clock->totalWaited;

    EXPECT_EQ(game::UpdateScores(), Step::OfferTopScores);

    // P0 keeps row 2, the caller moves from 10 to 3 and P1 slips to 4. The World's row number has
    // to follow the move, since the next save stores by it.
    EXPECT_EQ(TheWorld().caller.playerRow, 3);
    const PlayerRow row = OnDiskRowOf("Climber");
    EXPECT_EQ(row.monthScore, " 95");
    EXPECT_EQ(row.bestGame, " 90");
    EXPECT_EQ(row.playedDate, "06-16-2026");
    EXPECT_EQ(row.lastOnDate, "06-16-2026");
    EXPECT_EQ(row.dayMarks[14], '2');
    EXPECT_EQ(OnDisk()[3].playerName, Name25("Climber"));
    EXPECT_EQ(dir.Read("VEXLO.ply").size(), 4200u);
    EXPECT_FALSE(TheWorld().caller.scoresUnsaved);
    EXPECT_GE(fake.clock->totalWaited - waitedBefore, 3 * 18);
    EXPECT_TRUE(Sent("Updating Score Files...  "));
    EXPECT_TRUE(Sent(" Writing Bulletins ...   "));

    const std::string plain = dir.Read("vexlo.txt");
    EXPECT_NE(plain.find("Climber"), std::string::npos);
    EXPECT_LT(plain.find("P0"), plain.find("Climber"));
    EXPECT_LT(plain.find("Climber"), plain.find("P1"));
    EXPECT_NE(dir.Read("vexlo.ans").find("@X0CClimber"), std::string::npos);
}

TEST_F(ScoresTest, ASecondUpdateInTheCallStoresIntoTheCallersNewRow) {
    auto players = EightPlayers();
    players.push_back(Player("Climber", 5));
    StartCall(players, "Climber");
    FinishedGame(90);
    TheWorld().game.endOfGame = state::EndOfGame::FurtherDay;
    EXPECT_EQ(game::UpdateScores(), Step::ChooseDay);
    // The first save moved him from row 10 to row 3, and P7 now stands in row 10. Storing into the
    // old row again would overwrite P7 and leave the caller in the table twice.
    ASSERT_EQ(TheWorld().caller.playerRow, 3);

    FinishedGame(10);  // 105: now the leader
    TheWorld().game.endOfGame = state::EndOfGame::TopScores;
    EXPECT_EQ(game::UpdateScores(), Step::OfferTopScores);
    EXPECT_EQ(TheWorld().caller.playerRow, 2);
    EXPECT_EQ(OnDisk()[2].playerName, Name25("Climber"));
    EXPECT_EQ(OnDisk()[2].monthScore, " 105");
    EXPECT_EQ(OnDisk()[3].playerName, Name25("P0"));
    EXPECT_EQ(store::FindPlayerRow(OnDisk(), "Climber"), 2);  // one row only
}

// Every save publishes what it saved, so a call that is cut off during the further day leaves
// bulletins that agree with the player file; the caller's screens stay as they were.
TEST_F(ScoresTest, BeforeAFurtherDayTheBulletinsShowTheSave) {
    StartCall(EightPlayers(), "Newcomer");
    FinishedGame(40);
    // The choice made at the end of the game decides the next step, and here also keeps the
    // bulletin message from the caller though both files are written.
    TheWorld().game.endOfGame = state::EndOfGame::FurtherDay;
    EXPECT_EQ(game::UpdateScores(), Step::ChooseDay);
    EXPECT_EQ(OnDiskRowOf("Newcomer").monthScore, " 40");
    EXPECT_NE(dir.Read("vexlo.txt").find("Newcomer"), std::string::npos);
    EXPECT_NE(dir.Read("vexlo.ans").find("Newcomer"), std::string::npos);
    EXPECT_TRUE(Sent("Updating Score Files...  "));
    EXPECT_FALSE(Sent("Writing Bulletins"));
}

TEST_F(ScoresTest, ASaveThatFailsIsReportedToTheSysopAndTheCallGoesOn) {
    StartCall(EightPlayers(), "Newcomer");
    // A directory under the file's name makes the save fail. It can be laid only after StartCall,
    // which writes and loads the real file.
    std::filesystem::remove(dir.path() / "VEXLO.ply");
    std::filesystem::create_directory(dir.path() / "VEXLO.ply");
    FinishedGame(40);
    EXPECT_EQ(game::UpdateScores(), Step::OfferTopScores);
    // Nothing reached the disk, so the scores still count as unsaved.
    EXPECT_TRUE(TheWorld().caller.scoresUnsaved);
    ASSERT_FALSE(fake.console->messages.empty());
    EXPECT_NE(fake.console->messages[0].find("Newcomer"), std::string::npos) << fake.console->messages[0];
    EXPECT_EQ(fake.caller->sent.find("not saved"), std::string::npos);
}

// ---- The save on the way out ------------------------------------------------------------------

TEST_F(ScoresTest, OnTheWayOutAFinishedGameIsSavedWithoutAWordToTheCaller) {
    StartCall(EightPlayers(), "Newcomer");
    FinishedGame(120);
    const std::string sentBefore = fake.caller->sent;
    game::SaveEarnedScores();
    const PlayerRow row = OnDiskRowOf("Newcomer");
    EXPECT_EQ(row.monthScore, " 120");
    EXPECT_EQ(row.dayMarks[14], '2');
    EXPECT_EQ(fake.caller->sent, sentBefore);
    EXPECT_FALSE(TheWorld().caller.scoresUnsaved);
}

TEST_F(ScoresTest, OnTheWayOutAGameInProgressIsAbandonedAndItsDayMarked) {
    StartCall(EightPlayers(), "P3");
    auto& game = TheWorld().game;
    // Twenty of the 36 cells are filled, so the game is unfinished. FinishedGame is not called:
    // the mark for day 15 must come from the save itself.
    SetGrid(game, {"SHORTS", "QQQQQQ", "QQQQQQ", "QQ    ", "      ", "      "});
    game.gameInProgress = true;
    game.gamePoints = 0;
    const std::string sentBefore = fake.caller->sent;
    game::SaveEarnedScores();
    const PlayerRow row = OnDiskRowOf("P3");
    EXPECT_EQ(row.monthScore, " 70");  // unchanged: an unfinished game scores nothing
    EXPECT_EQ(row.dayMarks[14], '2');
    EXPECT_EQ(fake.caller->sent, sentBefore);
    EXPECT_FALSE(game.gameInProgress);
}

TEST_F(ScoresTest, OnTheWayOutAFullGridStillInProgressIsScored) {
    WriteAllDictionaries({"SHORTS"});
    StartCall(EightPlayers(), "Newcomer");
    auto& game = TheWorld().game;
    // All 36 cells are filled and SHORTS is the one word in the dictionaries. Adding its 50 points
    // to the 50 already in gamePoints would save 100, so the total has to be counted from the
    // start.
    SetGrid(game, {"SHORTS", "QQQQQQ", "QQQQQQ", "QQQQQQ", "QQQQQQ", "QQQQQQ"});
    game.gameInProgress = true;
    game.gamePoints = 50;  // what the interrupted total had reached: counted once only
    game::SaveEarnedScores();
    EXPECT_EQ(OnDiskRowOf("Newcomer").monthScore, " 50");
}

TEST_F(ScoresTest, OnTheWayOutWithNothingEarnedTheFileIsLeftAlone) {
    StartCall(EightPlayers(), "Newcomer");
    const std::string before = dir.Read("VEXLO.ply");
    game::SaveEarnedScores();
    EXPECT_EQ(dir.Read("VEXLO.ply"), before);  // a new caller leaves no trace

    // Nor before the caller has a row at all.
    TheWorld().caller = state::CallerState{};
    // Set by hand so that the missing row, and not a lack of anything to save, is what holds the
    // save back.
    TheWorld().caller.scoresUnsaved = true;
    game::SaveEarnedScores();
    EXPECT_EQ(dir.Read("VEXLO.ply"), before);
}

TEST_F(ScoresTest, OnTheWayOutAFailedSaveNeitherThrowsNorSpeaksToTheCaller) {
    StartCall(EightPlayers(), "Newcomer");
    std::filesystem::remove(dir.path() / "VEXLO.ply");
    std::filesystem::create_directory(dir.path() / "VEXLO.ply");
    FinishedGame(40);
    const std::string sentBefore = fake.caller->sent;
    // This runs while the call is already ending, so a failure goes to the sysop's console and
    // must not escape as an exception.
    EXPECT_NO_THROW(game::SaveEarnedScores());
    EXPECT_EQ(fake.caller->sent, sentBefore);
    EXPECT_FALSE(fake.console->messages.empty());
}

TEST_F(ScoresTest, TheDoorKitRunsTheSaveWhenTheCallEnds) {
    StartCall(EightPlayers(), "Newcomer");
    FinishedGame(60);
    // The save must be registered before DoorExit, which runs it and then leaves by throwing
    // DoorExitSignal; the test never calls the save directly.
    doorkit::SetBeforeExit(game::SaveEarnedScores);
    EXPECT_THROW(doorkit::DoorExit(), doorkit::DoorExitSignal);
    EXPECT_EQ(OnDiskRowOf("Newcomer").monthScore, " 60");
}

}  // namespace
