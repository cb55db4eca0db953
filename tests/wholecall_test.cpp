// tests/wholecall_test.cpp — whole calls in-process, from the drop file to the farewell, on the
// fakes: the screens the caller sees, the files left behind, and calls that end early (a dropped
// line, an idle caller) keeping what they earned.
#include <gtest/gtest.h>

#include <string>

#include "game/startup.h"
#include "tests/callsetup.h"

namespace {

using callsetup::Count;
using callsetup::EndsTheCall;
using callsetup::Slot;

constexpr const char* kToday = "06-15-2026";

// Column A reads SHORTS; nothing else in the grid is a word of the dictionary below.
const std::string kLetters = std::string("SHORTS") + "QZJXVQ" + "ZJXVQZ" + "JXVQZJ" + "XVQZJX" + "VQZJXV" + "WW";

std::string ColumnOf(int cell) { return std::string(1, static_cast<char>('A' + (cell - 1) / 6)); }
std::string RowOf(int cell) { return std::to_string((cell - 1) % 6 + 1); }
std::string Put(int cell) { return "G" + ColumnOf(cell) + RowOf(cell) + "Y"; }

struct WholeCallTest : ::testing::Test {
    fakes::TempDoorDir dir;
    fakes::FakePlatform fake;
    doorkit::ScreenBuffer atScores;  // the screen when the top scores are offered
    bool sawScores = false;

    void WriteDoor(int gamesPerDay, int daysPerCall, bool playerFile = true, bool letterFile = true) {
        dir.Write("DORINFO1.DEF", callsetup::DorinfoText("PAT", "PLAYER", "1", "60"));
        dir.Write("VEXLO.CFG", callsetup::ConfigText(gamesPerDay, daysPerCall, "HOME", "BULL1.TXT", "BULL2.TXT"));
        dir.Write("S1.dic", "SHORT\r\nSHORTS\r\n");
        if (playerFile) {
            Slot champion;
            champion.name = "Old Champ";
            champion.playedDate = champion.lastOnDate = "06-01-2026";
            champion.best = 640;
            dir.Write("VEXLO.ply", callsetup::PlayerFileBytes({champion}, "06-01-2026"));
        }
        if (letterFile) dir.Write("VEXLO.DAT", callsetup::LetterFileText(15, 1, kLetters));
    }
    // Installs the fakes; the call starts from the drop file as main would start it.
    bool Call(const std::string& keys, bool dropWhenDone = false, const std::string& lastKeys = "") {
        fake = fakes::InstallFakePlatform(true, true, kToday);
        state::ResetWorld();
        fakes::FakeClock* clock = fake.clock;
        clock->onAdvance = [this, clock] {
            if (clock->totalWaited > callsetup::kRunawayTicks) throw std::runtime_error("the call waited for ever");
            if (!sawScores && callsetup::Row(18).find("View The Top 12 Scores? ") != std::string::npos) {
                atScores = doorkit::LocalScreen();
                sawScores = true;
            }
        };
        fake.caller->Type(keys);
        if (!lastKeys.empty()) fake.caller->TypeLater(2000, lastKeys);
        if (dropWhenDone) fake.caller->DropCarrierWhenScriptEnds();
        return EndsTheCall([] {
            ASSERT_TRUE(doorkit::ReadDropFile("DORINFO1.DEF"));
            game::RunGame();
        });
    }
    std::string ScoresRow(int row) const { return std::string(atScores.RowText(row)); }
};

TEST_F(WholeCallTest, OneGameFromDropFileToFarewell) {
    WriteDoor(1, 1);
    std::string keys = "3";
    for (int cell = 1; cell <= 36; ++cell) keys += Put(cell);
    keys +=
        "DY"
        "DY";  // the last two letters discarded
    // No top scores, answered a while later so the screen can be seen waiting for it.
    EXPECT_TRUE(Call(keys, false, "N"));

    const std::string& sent = fake.caller->sent;
    EXPECT_NE(sent.find("Returning you to Test BBS"), std::string::npos);
    EXPECT_EQ(sent.find("Play another Game?"), std::string::npos);
    EXPECT_EQ(sent.find("Play Another Day ?"), std::string::npos);

    // The finished grid and its word list, as the caller saw them at the last question.
    ASSERT_TRUE(sawScores);
    for (int r = 1; r <= 6; ++r) {
        EXPECT_EQ(atScores.at(state::kCellRow[r], state::kCellCol[1]).ch, static_cast<uint8_t>(kLetters[r - 1])) << r;
    }
    EXPECT_EQ(atScores.at(state::kCellRow[6], state::kCellCol[6]).ch, static_cast<uint8_t>(kLetters[35]));
    EXPECT_EQ(ScoresRow(3).substr(59, 15), " Words - Points");
    EXPECT_EQ(ScoresRow(5).substr(59, 13), " SHORTS -  50");
    EXPECT_EQ(ScoresRow(6).substr(59, 13), std::string(13, ' '));
    EXPECT_NE(ScoresRow(22).find("This games total points  50"), std::string::npos);

    // The player file: the caller's row, ranked first, with the day marked.
    const std::string ply = dir.Read("VEXLO.ply");
    ASSERT_EQ(ply.size(), 4200u);
    const Slot me = callsetup::ReadSlot(ply, 2);
    EXPECT_EQ(me.name, callsetup::Field("Pat Player", 25));
    EXPECT_EQ(me.total, 50);
    EXPECT_EQ(me.best, 50);
    EXPECT_EQ(me.marks[14], '2');
    EXPECT_EQ(me.marks[13], '0');
    EXPECT_EQ(me.playedDate, kToday);
    EXPECT_EQ(callsetup::ReadSlot(ply, 1).name, callsetup::Field("Old Champ", 25));
    EXPECT_NE(dir.Read("BULL1.TXT").find("Pat Player"), std::string::npos);
    EXPECT_NE(dir.Read("BULL2.TXT").find("Pat Player"), std::string::npos);
}

TEST_F(WholeCallTest, SecondCallTheSameDayIsRefused) {
    WriteDoor(1, 1);
    std::string keys = "3";
    for (int cell = 1; cell <= 36; ++cell) keys += Put(cell);
    keys += "DYDYN";
    ASSERT_TRUE(Call(keys));
    sawScores = false;
    EXPECT_TRUE(Call("N"));
    EXPECT_NE(fake.caller->sent.find(" SORRY, BUT YOU ALREADY PLAYED TODAY'S TURN !"), std::string::npos);
    EXPECT_EQ(fake.caller->sent.find("3 -  Play Game"), std::string::npos);
    EXPECT_EQ(callsetup::ReadSlot(dir.Read("VEXLO.ply"), 2).total, 50);
}

TEST_F(WholeCallTest, FirstRunFromAnEmptyDoorDirectory) {
    WriteDoor(3, 3, false, false);
    // Whatever the first letter, "A" is harmless: a wildcard takes it, the choice ignores it.
    // Quit, no further game, no further day, see the scores, a key, farewell.
    EXPECT_TRUE(
        Call("3A"
             "QYY"
             "N"
             "N"
             "Y"
             " "));
    const std::string& sent = fake.caller->sent;
    EXPECT_EQ(Count(sent, "Running Monthly Maintenance for June      .. Please Wait"), 1u);
    EXPECT_NE(sent.find("Grid not completed .. skipping checking routine."), std::string::npos);
    EXPECT_NE(sent.find("Play another Game? Y/N  "), std::string::npos);
    EXPECT_NE(sent.find("Play Another Day ? (Y/N)   "), std::string::npos);
    EXPECT_NE(sent.find("Press Any Key "), std::string::npos);
    EXPECT_NE(sent.find("Returning you to Test BBS"), std::string::npos);
    EXPECT_EQ(dir.Read("VEXLO.DAT").size(), 31u * 268u);
    const std::string ply = dir.Read("VEXLO.ply");
    ASSERT_EQ(ply.size(), 4200u);
    EXPECT_EQ(callsetup::ReadSlot(ply, 1).name, callsetup::Field("No One Yet", 25));
    const Slot me = callsetup::ReadSlot(ply, 2);
    EXPECT_EQ(me.name, callsetup::Field("Pat Player", 25));
    EXPECT_EQ(me.total, 0);
    EXPECT_EQ(me.marks[14], '2');  // an abandoned game still uses the day
}

TEST_F(WholeCallTest, MakeupDayThenAFurtherDay) {
    WriteDoor(1, 2);
    // Pat played today and day 1 already; days 2..14 are open.
    Slot champion;
    champion.name = "Old Champ";
    champion.playedDate = champion.lastOnDate = "06-01-2026";
    Slot pat;
    pat.name = "Pat Player";
    pat.playedDate = pat.lastOnDate = kToday;
    pat.total = 70;
    pat.best = 70;
    pat.marks = "2" + std::string(13, '0') + "2" + std::string(15, '0') + "1";
    dir.Write("VEXLO.ply", callsetup::PlayerFileBytes({champion, pat}, "06-01-2026"));
    // Makeup day 2: quit at once; another day: day 3 (the earliest open day is offered first as
    // makeup), quit at once; then no scores.
    EXPECT_TRUE(
        Call("Y"
             "3"
             "AQYY"
             "Y"
             "3\r"
             "AQYY"
             "N"));
    const std::string& sent = fake.caller->sent;
    EXPECT_NE(sent.find("Day = 6 / 2 / 2026 "), std::string::npos);
    EXPECT_NE(sent.find("Day = 6 / 3 / 2026 "), std::string::npos);
    EXPECT_NE(sent.find("Monthly Playing Records"), std::string::npos);
    const Slot me = callsetup::ReadSlot(dir.Read("VEXLO.ply"), 2);
    EXPECT_EQ(me.name, callsetup::Field("Pat Player", 25));
    EXPECT_EQ(me.marks.substr(0, 3), "222");
    EXPECT_EQ(me.marks[3], '0');
    EXPECT_EQ(me.marks[14], '2');
    EXPECT_EQ(me.total, 70);
}

TEST_F(WholeCallTest, DroppedLineMidGameKeepsTheDay) {
    WriteDoor(1, 1);
    std::string keys = "3";
    for (int cell = 1; cell <= 10; ++cell) keys += Put(cell);
    EXPECT_TRUE(Call(keys, true));
    EXPECT_LT(fake.clock->totalWaited, 200);  // ended at once, not at a timeout
    EXPECT_EQ(fake.caller->sent.find("Returning you to"), std::string::npos);
    const Slot me = callsetup::ReadSlot(dir.Read("VEXLO.ply"), 2);
    EXPECT_EQ(me.name, callsetup::Field("Pat Player", 25));
    EXPECT_EQ(me.marks[14], '2');
    EXPECT_EQ(me.total, 0);
}

TEST_F(WholeCallTest, IdleCallerMidGameIsHungUpAndKeepsTheDay) {
    WriteDoor(1, 1);
    std::string keys = "3";
    for (int cell = 1; cell <= 10; ++cell) keys += Put(cell);
    EXPECT_TRUE(Call(keys));
    const std::string& sent = fake.caller->sent;
    EXPECT_NE(sent.find("**** Warning - User inactivity timeout in 30 seconds."), std::string::npos);
    EXPECT_NE(sent.find("**** User inactivity timeout, Hanging Up..."), std::string::npos);
    // 600 seconds of silence, and not much more.
    EXPECT_GE(fake.clock->totalWaited, 600 * 18);
    EXPECT_LT(fake.clock->totalWaited, 620 * 19);
    const Slot me = callsetup::ReadSlot(dir.Read("VEXLO.ply"), 2);
    EXPECT_EQ(me.name, callsetup::Field("Pat Player", 25));
    EXPECT_EQ(me.marks[14], '2');
}

}  // namespace
