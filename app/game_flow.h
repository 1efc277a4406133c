#pragma once
// Start-up and the screen-to-screen flow of the front end.

#include "app/game_context.h"

namespace gs {

// Start-up, then one screen at a time until Quit; returns normally also when the host asks the
// program to stop.
void gameFlow(Services& dos, GameWatcher& watcher);
void gameFlow(Services& dos);

// Runs the screen named by s and returns the next one.
Screen runScreen(Game& g, Screen s);

void drawMenuBackdrop(Services& dos);

Screen titleSequence(Game& g);
Screen mainMenu(Game& g);
Screen setupScreen(Game& g);
Screen garageScreen(Game& g);
Screen finishedScreen(Game& g);
Screen gameOverScreen(Game& g);

}  // namespace gs
