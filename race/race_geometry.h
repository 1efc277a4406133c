#pragma once
// The figures several race stages share: where the road lies, the size of the cars and the
// obstacle, the player's row, and the dust behind every car. One home, so a stage that draws a
// car and one that tests it for contact cannot drift apart.

namespace gs {

// The road between its two edge lines, on the race screen and behind every front-end screen.
inline constexpr float kRoadLeftX = 70.0F;
inline constexpr float kRoadRightX = 250.0F;
inline constexpr float kRoadEdgeColor = 8.0F;

// Every car's image is 14 by 26 pixels; the obstacle images are 40 wide.
inline constexpr float kCarWidth = 14.0F;
inline constexpr float kCarHeight = 26.0F;
inline constexpr float kObstacleWidth = 40.0F;

// The player's car's top row: it never moves up or down the screen. Opponents above it are
// ahead, below it behind.
inline constexpr float kPlayerTopY = 140.0F;

// The dust a moving car throws up behind it: specks of this colour in a box this wide and deep.
inline constexpr float kDustColor = 6.0F;
inline constexpr float kDustWidth = 12.0F;
inline constexpr float kDustDepth = 8.0F;
// The dust starts on the first row below a car's image.
inline constexpr float kDustBelowTop = 27.0F;

}  // namespace gs
