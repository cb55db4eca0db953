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

void RunCall(state::Step first) {
    state::Step step = first;
    for (;;) {
        switch (step) {
            case state::Step::MainMenu: step = ShowMainMenu(); break;
            case state::Step::StartGame: step = StartGame(); break;
            case state::Step::EndGame:
                step = EndGame();
                // EndGame has scored the game and marked the day: nothing is left to abandon.
                state::TheWorld().game.gameInProgress = false;
                break;
            case state::Step::FurtherDays: step = FurtherDays(); break;
            case state::Step::UpdateScores: step = UpdateScores(); break;
            case state::Step::ChooseDay: step = ChooseDay(); break;
            case state::Step::OfferTopScores: step = OfferTopScores(); break;
            case state::Step::Farewell: Farewell();
        }
    }
}

}  // namespace game
