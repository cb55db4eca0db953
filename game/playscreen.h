// game/playscreen.h — the fixed play screen: grid, letter boxes, title, status and table.
#pragma once

namespace game {

void DrawPlayScreen();
void DrawScoreTable();
void ShowTurnStatus();

}  // namespace game
