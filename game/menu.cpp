// game/menu.cpp — the main menu (instructions, scores, the game, back to the BBS) and the two
// farewells, both of which end the call through DoorExit.
#include "game/menu.h"

#include <array>
#include <string>

#include "doorkit/doorkit.h"
#include "doorkit/platform/platform.h"
#include "publish/bulletins.h"
#include "game/prompt.h"
#include "game/title.h"
#include "game/topscores.h"

namespace game {
namespace {

// Shows the main menu until the caller starts a game or quits, and says goodbye at the end of a
// call. Viewing the scores or the instructions stays inside the menu's loop and prints a shorter
// menu below that screen, while the other two choices return the next step for the call's loop to
// run. The long farewell finishes through the short one, which leaves by DoorExit, so neither
// returns.
struct MenuLine {
    int row;
    int col;
    const char* text;
};

// The left texts are 36 characters wide, columns 8 to 43, so they meet the right ones at column 44
// without a gap. The prompt comes last because the lines are printed in this order.
constexpr std::array<MenuLine, 5> kFullMenu = {{
    {17, 8, "    1 -  View Instructions          "},
    {18, 8, "    2 -  View Scores                "},
    {17, 44, "    3 -  Play Game            "},
    {18, 44, "    4 -  Quit to BBS          "},
    {19, 28, "    Your Choice ?      "},
}};

// Below the score screen.
constexpr std::array<MenuLine, 4> kAfterScores = {{
    {21, 8, "    1 -  View Instructions    "},
    {21, 44, "    3 -  Play Game            "},
    {22, 44, "    4 -  Quit to BBS          "},
    {22, 8, "    Your Choice ?      "},
}};

// Below the instructions.
constexpr std::array<MenuLine, 4> kAfterInstructions = {{
    {22, 8, "    2 -  View Scores                "},
    {22, 44, "    3 -  Play Game            "},
    {23, 44, "    4 -  Quit to BBS          "},
    {23, 8, "    Your Choice ?      "},
}};

template <size_t N>
void ShowMenu(const std::array<MenuLine, N>& lines) {
    for (const MenuLine& line : lines) doorkit::DoorPrintAt(line.text, line.row, line.col, 15, 0);
}

// Needs a date that begins mm-dd: "12-24-1999" is cut to "12-24" and matches. A shorter string
// simply fails to match.
bool IsChristmas(const std::string& today) {
    const std::string monthDay = today.substr(0, 5);
    return monthDay == "12-23" || monthDay == "12-24" || monthDay == "12-25";
}

}  // namespace

state::Step ShowMainMenu() {
    state::World& w = state::TheWorld();
    const bool makeup = w.caller.makeupDay > 0;
    // After an accepted makeup day the title and the gate's messages are already on the screen.
    if (!makeup) {
        doorkit::DoorClearScreen();
        DrawTitleScreen();
    }
    // Reset once on entry, not on each pass of the loop, so every return to this step starts the
    // counts afresh.
    w.game.gamePoints = 0;
    w.game.gamesThisCall = 0;
    w.game.gamesBeforeToday = 0;
    if (makeup) {
        doorkit::DoorPrintAt(std::string(60, ' '), 17, 8, 0, 0);
        doorkit::DoorPrintAt(std::string(60, ' '), 18, 8, 0, 0);
    }
    ShowMenu(kFullMenu);
    for (;;) {
        // All four keys are asked for on every pass, even when the shorter menu leaves out the
        // screen just viewed. The default case is '1'.
        switch (GetChoiceKey("1234")) {
            case '4': return state::Step::Farewell;
            case '3': doorkit::DoorClearScreen(); return state::Step::StartGame;
            case '2':
                ShowTopScores(w.caller.championName, w.caller.championPoints);
                ShowMenu(kAfterScores);
                break;
            default:
                ShowInstructions();
                ShowMenu(kAfterInstructions);
                break;
        }
    }
}

void Farewell() {
    const formats::Config& config = state::TheWorld().config;
    doorkit::DoorClearScreen();
    if (IsChristmas(doorkit::ThePlatform().date->Today())) {
        doorkit::DoorPrintAt("Tam Orvendel and " + config.sysopName + " ,Wish You and Your Family A Merry Christmas", 4,
                             1, 4, 0);
        doorkit::DoorPause(4);
    }
    const std::string thanks = "Tam Orvendel thanks you for playing this game!";
    // When the sysop's name already holds the surname in the thanks, it is left out so that the
    // line does not name the same person twice.
    const std::string line =
        config.sysopName.find("Orvendel") != std::string::npos ? " " + thanks : config.sysopName + " and " + thanks;
    doorkit::DoorPrintAt(line, 6, 1, 11, 0);
    ShortFarewell();
}

void ShortFarewell() {
    doorkit::DoorPrintAt("Returning you to " + state::TheWorld().config.bbsName, 8, 1, 10, 0);
    // The pause has to come before the clear, or the line would vanish unread.
    doorkit::DoorPause(1);
    doorkit::DoorClearScreen();
    doorkit::DoorExit();
}

}  // namespace game
