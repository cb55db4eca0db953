// game/flow.cpp — runs the steps of a call, each returning the next, until the farewell ends it.
// A loop rather than calls nested in calls, so a call of many games and days keeps a flat stack.
#include "game/flow.h"

#include "publish/bulletins.h"
#include "game/deal.h"
#include "game/menu.h"
#include "game/moredays.h"
#include "game/scores.h"
#include "game/wordlist.h"
#include "game/topscores.h"

namespace game {

void RunCall(Step first) {
    Step step = first;
    for (;;) {
        switch (step) {
            case Step::MainMenu: step = ShowMainMenu(); break;
            case Step::StartGame: step = StartGame(); break;
            case Step::EndGame:
                step = EndGame();
                // EndGame has scored the game and marked the day: nothing is left to abandon.
                TheWorld().game.gameInProgress = false;
                break;
            case Step::FurtherDays: step = FurtherDays(); break;
            case Step::UpdateScores: step = UpdateScores(); break;
            case Step::ChooseDay: step = ChooseDay(); break;
            case Step::OfferTopScores: step = OfferTopScores(); break;
            case Step::Farewell: Farewell();
        }
    }
}

}  // namespace game
