// The window's host as the game sees it through the seam, fed synthetic SDL events: what a key
// down, the operating system's repeats, a key up, focus loss and a game pad become.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>
#include <vector>

#include "hosts/sdl/sdl_host.h"
#include "platform/services.h"
#include "platform/sound_keys.h"

namespace gs {
namespace {

// Runs on SDL's invisible drivers, asked for by name, so the host agrees to start.
class SdlHostTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // The invisible window never has the focus, and pads only play the focused window.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
  }
};

#if defined(__SANITIZE_ADDRESS__)
// On a desktop SDL opens the session bus, whose connection libdbus keeps to the end: without
// the suppressions every test here fails at exit, though only where a display is set.
TEST_F(SdlHostTest, TheLeakSuppressionsReachTheTests) {
  const char* options = std::getenv("LSAN_OPTIONS");
  ASSERT_NE(options, nullptr);
  EXPECT_NE(std::string_view(options).find("suppressions="), std::string_view::npos) << options;
}
#endif

std::vector<KeyEvent> taken(SdlHost& host) {
  std::vector<KeyEvent> out;
  KeyEvent e;
  while (host.takeKeyEvent(e)) out.push_back(e);
  return out;
}

void pushKey(std::uint32_t type, SDL_Keycode sym, SDL_Scancode scan, bool repeat) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = scan;
  e.key.repeat = repeat ? 1 : 0;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

void pushText(const char* text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  SDL_strlcpy(e.text.text, text, sizeof e.text.text);
  ASSERT_EQ(SDL_PushEvent(&e), 1);
}

TEST_F(SdlHostTest, KeysGoDownRepeatAndComeUp) {
  SdlHost host;
  taken(host);
  pushKey(SDL_KEYDOWN, SDLK_RIGHT, SDL_SCANCODE_RIGHT, false);
  pushKey(SDL_KEYDOWN, SDLK_RIGHT, SDL_SCANCODE_RIGHT, true);
  pushKey(SDL_KEYDOWN, SDLK_RIGHT, SDL_SCANCODE_RIGHT, true);
  pushKey(SDL_KEYUP, SDLK_RIGHT, SDL_SCANCODE_RIGHT, false);
  // A letter: its press comes as text after the key down.
  pushKey(SDL_KEYDOWN, SDLK_n, SDL_SCANCODE_N, false);
  pushText("n");
  pushKey(SDL_KEYDOWN, SDLK_n, SDL_SCANCODE_N, true);
  pushText("n");
  pushKey(SDL_KEYUP, SDLK_n, SDL_SCANCODE_N, false);
  const std::vector<KeyEvent> e = taken(host);
  const KeyPress right{0, kScanRight};
  const KeyPress n{'n', 0};
  const auto kRight = static_cast<std::uint32_t>(SDL_SCANCODE_RIGHT);
  const auto kN = static_cast<std::uint32_t>(SDL_SCANCODE_N);
  ASSERT_EQ(e.size(), 7U);
  EXPECT_EQ(e[0].kind, KeyEventKind::Down);
  EXPECT_EQ(e[0].press, right);
  EXPECT_EQ(e[0].key, kRight);
  EXPECT_EQ(e[1].kind, KeyEventKind::Repeat);
  EXPECT_EQ(e[2].kind, KeyEventKind::Repeat);
  EXPECT_EQ(e[3].kind, KeyEventKind::Up);
  EXPECT_EQ(e[3].key, kRight);
  EXPECT_EQ(e[4], (KeyEvent{e[4].time, KeyEventKind::Down, kN, n}));
  EXPECT_EQ(e[5], (KeyEvent{e[5].time, KeyEventKind::Repeat, kN, n}));
  EXPECT_EQ(e[6].kind, KeyEventKind::Up);
  for (std::size_t i = 1; i < e.size(); ++i) EXPECT_GE(e[i].time, e[i - 1].time);
}

TEST_F(SdlHostTest, TheOperatingSystemsRepeatsMakeNoPressesUnderThePcKeyboard) {
  SdlHost host;
  Services dos(host);
  dos.pollKey();
  pushKey(SDL_KEYDOWN, SDLK_RIGHT, SDL_SCANCODE_RIGHT, false);
  for (int i = 0; i < 5; ++i) pushKey(SDL_KEYDOWN, SDLK_RIGHT, SDL_SCANCODE_RIGHT, true);
  pushKey(SDL_KEYUP, SDLK_RIGHT, SDL_SCANCODE_RIGHT, false);
  EXPECT_EQ(dos.pollKey(), kKeyRight);
  EXPECT_EQ(dos.pollKey(), "");

  Services osRepeats(host, KeyRepeat{KeyRepeat::Mode::System});
  pushKey(SDL_KEYDOWN, SDLK_LEFT, SDL_SCANCODE_LEFT, false);
  for (int i = 0; i < 3; ++i) pushKey(SDL_KEYDOWN, SDLK_LEFT, SDL_SCANCODE_LEFT, true);
  int lefts = 0;
  while (osRepeats.pollKey() == kKeyLeft) ++lefts;
  EXPECT_EQ(lefts, 4);
}

TEST_F(SdlHostTest, LosingTheFocusReleasesEveryKey) {
  SdlHost host;
  taken(host);
  pushKey(SDL_KEYDOWN, SDLK_UP, SDL_SCANCODE_UP, false);
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  ASSERT_EQ(SDL_PushEvent(&focus), 1);
  const std::vector<KeyEvent> e = taken(host);
  ASSERT_EQ(e.size(), 2U);
  EXPECT_EQ(e[0].kind, KeyEventKind::Down);
  EXPECT_EQ(e[1].kind, KeyEventKind::AllUp);
}

TEST_F(SdlHostTest, AVirtualPadPluggedInDuringPlayTypesItsKeys) {
  SdlHost host;
  taken(host);
  const int device = SDL_JoystickAttachVirtual(
      SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(device, 0) << SDL_GetError();
  ASSERT_TRUE(SDL_IsGameController(device)) << "a virtual pad has the standard layout";
  taken(host);  // the host opens it as it arrives
  SDL_Joystick* stick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device));
  ASSERT_NE(stick, nullptr);

  const auto press = [&](SDL_GameControllerButton b, bool down) {
    ASSERT_EQ(SDL_JoystickSetVirtualButton(stick, b, down ? 1 : 0), 0) << SDL_GetError();
    SDL_JoystickUpdate();
  };
  press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
  press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
  press(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
  press(SDL_CONTROLLER_BUTTON_START, true);
  ASSERT_EQ(SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, -30000), 0);
  SDL_JoystickUpdate();
  std::vector<KeyEvent> e = taken(host);
  std::vector<KeyPress> down;
  int ups = 0;
  for (const KeyEvent& k : e) {
    if (k.kind == KeyEventKind::Down) down.push_back(k.press);
    if (k.kind == KeyEventKind::Up) ++ups;
  }
  EXPECT_EQ(down,
            (std::vector<KeyPress>{{0, kScanRight}, {'x', 0}, {kCodeEsc, 0}, {0, kScanLeft}}));
  EXPECT_EQ(ups, 1);
  EXPECT_EQ(SDL_JoystickDetachVirtual(device), 0);
  e = taken(host);
  ASSERT_FALSE(e.empty());
  EXPECT_EQ(e.back().kind, KeyEventKind::AllUp) << "a pad pulled out lets go of what it held";
}

}  // namespace
}  // namespace gs

// A counter read before its origin (a clock stepped back) is no time at all, not 1.8e10 s.
TEST(SdlClock, NeverWrapsWhenTheCounterStepsBack) {
  EXPECT_EQ(gs::secondsSince(1000, 1000, 1e9), 0.0);
  EXPECT_EQ(gs::secondsSince(1000, 999, 1e9), 0.0);
  EXPECT_EQ(gs::secondsSince(0, 3'000'000'000, 1e9), 3.0);
}
