#pragma once
// The race: set-up, the frame loop and its stages, in the order they run in a frame.

#include <optional>

#include "race/race_context.h"

namespace gs {

// What RaceStart runs: sweep, start picture, countdown, starting values, first leg, the loop.
// Returns how the race ended: Finished, Crash or Esc.
FrameEnd startRace(RaceContext& g);
// The race's starting values for the chosen car: its figures, the player's and the opponents'
// places, the bushes, the finish band; the obstacle and the opponents' speeds come with startLeg.
void setStartingValues(RaceState& race, float carChoice);
void startLeg(RaceContext& g);
FrameEnd runRaceLoop(RaceContext& g);

// The stages of one frame, in order. A stage that ends the frame says how; the rest of the
// frame is then skipped.
std::optional<FrameEnd> advanceRace(RaceContext& g);        // 1: Finished past the line
void applyControls(RaceContext& g);                         // 2
void drawRoad(RaceContext& g);                              // 3
void steerAndDrawOpponents(RaceContext& g);                 // 4
std::optional<FrameEnd> advanceScenery(RaceContext& g);     // 5: Leg once the obstacle has passed
void drawSceneryAndPlayerCar(RaceContext& g);               // 6
void playEngineTone(RaceContext& g);                        // 7
void drawOpponentDust(RaceContext& g);                      // 8
std::optional<FrameEnd> drawHud(RaceContext& g);            // 9: Finished at exactly 0 metres
std::optional<FrameEnd> resolveCollisions(RaceContext& g);  // 10: Crash when the body is used up
std::optional<FrameEnd> presentFrame(RaceContext& g);       // 11: Esc when Esc was read

void updatePosition(RaceState& race);
void playCrash(RaceContext& g);

}  // namespace gs
