#pragma once
// The race: set-up, the frame loop and its stages, in the order they run in a frame.

#include "app/game_context.h"

namespace gs {

// What RaceStart runs: sweep, start picture, countdown, starting values, first leg, the loop.
Screen startRace(Game& g);
void startLeg(Game& g);
Screen runRaceLoop(Game& g);

// The stages of one frame, in order.
bool advanceRace(Game& g);              // 1: true when the race is finished
void applyControls(Game& g);            // 2
void drawRoad(Game& g);                 // 3
void steerAndDrawOpponents(Game& g);    // 4
bool advanceScenery(Game& g);           // 5: false when the obstacle has passed
void drawSceneryAndPlayerCar(Game& g);  // 6
void playEngineTone(Game& g);           // 7
void drawOpponentDust(Game& g);         // 8
bool drawHud(Game& g);                  // 9: false when the distance left is exactly 0
bool resolveCollisions(Game& g);        // 10: false when the body is used up
bool presentFrame(Game& g);             // 11: true when Esc was read

void updatePosition(RaceState& race);
void playCrash(Game& g);

}  // namespace gs
