// game/title.h — the title picture and the instructions.
#pragma once

namespace game {

void DrawTitleScreen();
void ShowInstructions();

}  // namespace game
