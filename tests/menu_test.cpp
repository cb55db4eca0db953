// tests/menu_test.cpp — the main menu's choices and shorter menus, and the two farewells.
#include <gtest/gtest.h>

#include <string>

#include "game/menu.h"
#include "tests/callsetup.h"

namespace {

using callsetup::At;
using callsetup::Count;
using callsetup::EndsTheCall;

// Each test gets its own fake call and a world as a running session would leave it. The tests
// drive the menu by queuing keys on `fake.caller`, then check two different things: `sent` holds
// all that went out during the call, while `At` and `Row` read the screen as it stands at that
// moment.
struct MenuTest : ::testing::Test {
    fakes::FakePlatform fake = callsetup::InstallCall();
    void SetUp() override {
        fake.caller->DropCarrierWhenScriptEnds();
        state::World& w = state::TheWorld();
        w.config.bbsName = "Test BBS";
        w.config.sysopName = "Pat Sysop";
        // Both values start above zero so that the zeros expected after Play Game prove a reset.
        w.game.gamesThisCall = 2;
        w.game.gamePoints = 30;
    }
};

// Of the three keys only 3 is a choice on the menu. The x and the 9 must be passed over without
// ending it.
TEST_F(MenuTest, PlayGameClearsAndStarts) {
    fake.caller->Type("x93");
    EXPECT_EQ(game::ShowMainMenu(), state::Step::StartGame);
    EXPECT_EQ(state::TheWorld().game.gamesThisCall, 0);
    EXPECT_EQ(state::TheWorld().game.gamePoints, 0);
    const std::string& sent = fake.caller->sent;
    // Searched in `sent`, not on the screen, because starting a game wipes the menu before
    // `ShowMainMenu` returns.
    EXPECT_NE(sent.find("    4 -  Quit to BBS          "), std::string::npos);
    EXPECT_EQ(sent.find("Quit tk BBS"), std::string::npos);
    EXPECT_EQ(callsetup::Row(17), std::string(80, ' '));  // cleared for the game
}

// `At` takes row, column and length, counted from 1. The left choices fill 36 columns from column
// 8, so they end at 43 and the right ones start at 44 with no gap. The padding is part of the text
// and must keep these widths.
TEST_F(MenuTest, FullMenuOverTheTitle) {
    fake.caller->Type("4");
    EXPECT_EQ(game::ShowMainMenu(), state::Step::Farewell);
    EXPECT_EQ(At(17, 8, 36), "    1 -  View Instructions          ");
    EXPECT_EQ(At(18, 8, 36), "    2 -  View Scores                ");
    EXPECT_EQ(At(17, 44, 30), "    3 -  Play Game            ");
    EXPECT_EQ(At(18, 44, 30), "    4 -  Quit to BBS          ");
    EXPECT_EQ(At(19, 28, 23), "    Your Choice ?      ");
    // Quitting leaves the menu and the title on the screen, whereas Play Game blanks row 17.
    EXPECT_EQ(At(1, 1, 2), "\xB1\xB1");  // the title behind it
}

// The first 1 answers the full menu and the second answers the shorter menu that follows the
// instructions. The 2 and 3 arrive late, so the menu has to wait and the clock hook gets a chance
// to copy the screen in between.
TEST_F(MenuTest, InstructionsTwiceThenScoresThenPlay) {
    fake.caller->Type("11");
    fake.caller->TypeLater(1, "2");
    fake.caller->TypeLater(2, "3");
    // Look at the screen when each key is asked for.
    std::string afterInstructions, afterScores;
    fakes::FakeClock* clock = fake.clock;
    // The hook holds references to this test's local strings, so it must not run once the test
    // body has returned.
    clock->onAdvance = [&] {
        if (clock->totalWaited == 1) afterInstructions = callsetup::Row(23);
        if (clock->totalWaited == 2) afterScores = callsetup::Row(22);
    };
    EXPECT_EQ(game::ShowMainMenu(), state::Step::StartGame);
    EXPECT_EQ(Count(fake.caller->sent, "VEXLO  Instructions"), 2u);
    // `substr` counts from 0, so offset 43 is screen column 44, the same column as on the full
    // menu, and offset 7 is column 8.
    EXPECT_EQ(afterInstructions.substr(43, 30), "    4 -  Quit to BBS          ");
    EXPECT_EQ(afterInstructions.substr(7, 23), "    Your Choice ?      ");
    EXPECT_EQ(afterScores.substr(43, 30), "    4 -  Quit to BBS          ");
    // The shorter menu's line is the beginning of the full menu's.
    EXPECT_EQ(Count(fake.caller->sent, "    1 -  View Instructions    ") -
                  Count(fake.caller->sent, "    1 -  View Instructions          "),
              1u);
}

TEST_F(MenuTest, MakeupDaySkipsTitleAndClearing) {
    state::TheWorld().caller.makeupDay = 3;
    doorkit::DoorPrintAt("stays", 1, 1, 7, 0);
    // This message covers columns 17 to 37 of row 17, inside the space choice 1 takes, so the menu
    // must print over it completely.
    doorkit::DoorPrintAt(" YOU MISSED SOME DAYS", 17, 17, 12, 0);
    fake.caller->Type("4");
    EXPECT_EQ(game::ShowMainMenu(), state::Step::Farewell);
    EXPECT_EQ(At(1, 1, 5), "stays");
    // The 72 columns are 36 for choice 1, 30 for choice 3 and 6 blanks, which reaches column 79. A
    // leftover piece of the message would show up here.
    EXPECT_EQ(At(17, 8, 72), std::string("    1 -  View Instructions          ") + "    3 -  Play Game            " +
                                 std::string(6, ' '));
}

TEST_F(MenuTest, FarewellLines) {
    struct Case {
        std::string today;
        std::string sysop;
        bool greeting;
        std::string thanks;
    };
    const Case cases[] = {
        {"12-24-2026", "Pat Sysop", true, "Pat Sysop and Tam Orvendel thanks you for playing this game!"},
        {"12-23-2026", "Pat Sysop", true, "Pat Sysop and Tam Orvendel thanks you for playing this game!"},
        {"12-25-2026", "Pat Sysop", true, "Pat Sysop and Tam Orvendel thanks you for playing this game!"},
        {"12-26-2026", "Pat Sysop", false, "Pat Sysop and Tam Orvendel thanks you for playing this game!"},
        {"06-15-2026", "Tam Orvendel", false, " Tam Orvendel thanks you for playing this game!"},
    };
    for (const Case& c : cases) {
        // A farewell ends its call, so each case installs a new one with its own date. `SetUp` ran
        // only once, before the loop, which is why both names are filled in again.
        fake = callsetup::InstallCall(true, true, c.today);
        state::TheWorld().config.bbsName = "Test BBS";
        state::TheWorld().config.sysopName = c.sysop;
        EXPECT_TRUE(EndsTheCall([] { game::Farewell(); })) << c.today;
        const std::string& sent = fake.caller->sent;
        // Positions are kept, not just found or not found, so that the order of the lines can be
        // checked below.
        const size_t greeting =
            sent.find("Tam Orvendel and " + c.sysop + " ,Wish You and Your Family A Merry Christmas");
        const size_t thanks = sent.find(c.thanks);
        const size_t back = sent.find("Returning you to Test BBS");
        EXPECT_EQ(greeting != std::string::npos, c.greeting) << c.today;
        // `npos` is the largest `size_t`, so a missing last line would pass the `EXPECT_LT(thanks,
        // back)` below. The two asserts stop the test before that can happen.
        ASSERT_NE(thanks, std::string::npos) << c.today;
        ASSERT_NE(back, std::string::npos) << c.today;
        if (c.greeting) {
            EXPECT_LT(greeting, thanks);
        }
        EXPECT_LT(thanks, back);
        // The greeting pauses 4 seconds, the last line 1 second.
        EXPECT_GE(fake.clock->totalWaited, c.greeting ? 5 * 18 : 18) << c.today;
    }
}

// No key is typed here, so the setting made in `SetUp` is switched off first.
TEST_F(MenuTest, ShortFarewellOnlyTheLastLine) {
    fake.caller->DropCarrierWhenScriptEnds(false);
    EXPECT_TRUE(EndsTheCall([] { game::ShortFarewell(); }));
    EXPECT_EQ(fake.caller->sent.find("thanks you"), std::string::npos);
    EXPECT_NE(fake.caller->sent.find("Returning you to Test BBS"), std::string::npos);
}

}  // namespace
