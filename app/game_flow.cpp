/*
 * Runs the front end as a state machine: each screen function returns its successor, and gameFlow
 * loops on that value until it is Quit. Settings, race state and sprite bank live in gameFlow and
 * travel by reference in Game, so a choice stored by one screen is there for the next.
 */
#include "app/game_flow.h"

#include "platform/services.h"
#include "race/race_geometry.h"
#include "race/race_loop.h"
#include "race/race_state.h"
#include "sprites/sprite_bank.h"

namespace gs {

const char* screenName(Screen s) {
  switch (s) {
    case Screen::Title:
      return "Title";
    case Screen::MainMenu:
      return "MainMenu";
    case Screen::Setup:
      return "Setup";
    case Screen::Garage:
      return "Garage";
    case Screen::RaceStart:
      return "RaceStart";
    case Screen::Finished:
      return "Finished";
    case Screen::GameOver:
      return "GameOver";
    case Screen::Quit:
      return "Quit";
  }
  return "?";
}

Screen screenAfterRace(FrameEnd end) {
  // Every end other than Finished leads to the game over screen.
  return end == FrameEnd::Finished ? Screen::Finished : Screen::GameOver;
}

void drawMenuBackdrop(Services& dos) {
  // The full-page fill must come first, as the road and its edges paint over it.
  dos.fillBox(0, 0, 320, 200, 2);
  dos.fillBox(kRoadLeftX, 0, kRoadRightX, 200, 14);
  dos.drawLine(kRoadLeftX, 0, kRoadLeftX, 200, kRoadEdgeColor);
  dos.drawLine(kRoadRightX, 0, kRoadRightX, 200, kRoadEdgeColor);
}

Screen runScreen(Game& g, Screen s) {
  switch (s) {
    case Screen::Title:
      return titleSequence(g);
    case Screen::MainMenu:
      return mainMenu(g);
    case Screen::Setup:
      return setupScreen(g);
    case Screen::Garage:
      return garageScreen(g);
    case Screen::RaceStart: {
      RaceContext race = g.raceContext();
      return screenAfterRace(startRace(race));
    }
    case Screen::Finished:
      return finishedScreen(g);
    case Screen::GameOver:
      return gameOverScreen(g);
    case Screen::Quit:
      return Screen::Quit;
  }
  return Screen::Quit;
}

void gameFlow(Services& dos, GameWatcher& watcher) {
  GameSettings settings;
  RaceState race;
  SpriteBank bank;
  Game g{dos, settings, race, bank, watcher};
  try {
    dos.seedRandom(dos.timerSeconds());
    dos.setScreenMode();
    settings = GameSettings{};
    // Title has to run before any race: it fills the sprite bank that raceContext hands on.
    Screen next = Screen::Title;
    while (next != Screen::Quit) {
      // A screen that returns itself is announced again, as Setup is after a rejected level.
      watcher.screenBegins(next, dos.host().now());
      next = runScreen(g, next);
    }
    // The loop stops before Quit would be announced; a ProgramEnd thrown inside a screen skips
    // this.
    watcher.screenBegins(Screen::Quit, dos.host().now());
    dos.endProgram();
  } catch (const ProgramEnd&) {
    // The host asked us to stop (window closed, signal): leave from wherever we were.
  }
}

void gameFlow(Services& dos) {
  GameWatcher none;
  gameFlow(dos, none);
}

}  // namespace gs
