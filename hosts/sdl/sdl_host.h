#pragma once
// The real machine: a window, the sound device and the keyboard, through SDL2. It only tells
// time, waits, shows a page, sounds a tone and hands over key presses; the services above keep
// every rule of the game's timing.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "hostkit/page_pixels.h"
#include "hostkit/tone_clock.h"
#include "hostkit/tone_synth.h"
#include "hostkit/view_layout.h"
#include "hosts/sdl/sdl_pads.h"
#include "platform/host.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace gs {

// How the host shows and sounds the game; none of it changes the game.
struct SdlHostSettings {
  bool fullscreen = false;
  // The window opens this many times 320x240; 0 picks the largest that fits comfortably.
  int windowScale = 0;
  bool sound = true;
  // The speaker's loudness as a share of its usual level, 0 to 1.
  float loudness = 1.0F;
  // Losing the focus pauses the game, as the Pause key does.
  bool pauseUnfocused = false;
  // How the picture is scaled and shaped.
  ViewLook look;
};

// The host could not start: what to tell the player, and the exit status.
// Seconds from origin to counter at hz counts a second; 0 for a counter that reads before the
// origin (a clock that stepped back), never a wrapped-around count.
double secondsSince(std::uint64_t origin, std::uint64_t counter, double hz);

struct SdlStartFailure {
  std::string message;
  int exitStatus = 1;
};

class SdlHost final : public Host {
 public:
  // Throws SdlStartFailure when there is no display to play on.
  explicit SdlHost(const SdlHostSettings& settings = {});
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  // Never goes back, even where the counter under it does.
  double now() override;
  double timeOfDayAtStart() override { return timeOfDayAtStart_; }
  void waitUntil(double t, bool endOnKey) override;
  bool takeKeyEvent(KeyEvent& out) override;
  void present(const Page& visible, const Palette& palette) override;
  void startTone(float freqHz, double startTime, double durationSeconds) override;
  bool quitRequested() override;
  // Asks the game to end as a closed window does; safe from any thread, and a no-op while no
  // window is open.
  static void askToQuit();

  // F12 hands the picture on the screen to taker, with the multiple of 320x240 the window shows
  // it at; the program saves it.
  using PictureTaker = std::function<void(const Page&, const Palette&, int multiple)>;
  void setPictureTaker(PictureTaker taker) { pictureTaker_ = std::move(taker); }

  // A note after the game's name in the title ("replay 1:05 x2"); empty for the name alone.
  void setTitleNote(const std::string& note);

  // The game is held by the Pause key: the title says so and the speaker stops at once.
  void showPaused(bool paused);

 private:
  // What the audio thread shares with us; touched only under the audio device's lock.
  struct Audio {
    ToneSynth synth;
    ToneClock clock;
    std::uint64_t originCounter = 0;
    double counterHz = 1.0;
  };

  void openWindow();
  void openAudio();
  void openPads();
  void pumpEvents();
  void handleEvent(const SDL_Event& e);
  void queueKey(KeyEventKind kind, std::uint32_t key, KeyPress press);
  void openRenderer();
  void setIcon();
  void setFullscreen(bool on);
  void takePicture();
  bool fullscreen() const;
  void queueEvent(const KeyEvent& e);
  void uploadPage();
  void drawFrame();
  void drawOnSurface();
  void releaseTextures();
  static void audioCallback(void* audio, std::uint8_t* stream, int bytes);

  std::uint64_t originCounter_ = 0;
  double lastNow_ = 0.0;
  double counterHz_ = 1.0;
  double timeOfDayAtStart_ = 0.0;
  SdlHostSettings settings_;
  bool videoUp_ = false;
  // Without a window manager nobody makes the window full screen; we do it ourselves, and
  // remember where it was.
  bool fullscreenByHand_ = false;
  int windowedX_ = 0;
  int windowedY_ = 0;
  int windowedWidth_ = 0;
  int windowedHeight_ = 0;
  // libasound and libwayland-client, held only so that their chatter on stderr can be turned
  // off before SDL opens them.
  void* alsaLibrary_ = nullptr;
  void* waylandLibrary_ = nullptr;
  bool quit_ = false;

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* pageTexture_ = nullptr;
  SDL_Texture* sharpTexture_ = nullptr;
  int sharpScaleX_ = 0;
  int sharpScaleY_ = 0;
  int maxTextureSize_ = 4096;
  // Without a GPU the picture is scaled on the CPU straight into the window's own image.
  bool onSurface_ = false;
  SharpScaler scaler_;
  std::vector<std::uint32_t> pagePixels_;
  const void* laidOutFor_ = nullptr;
  int laidOutWidth_ = 0;
  int laidOutHeight_ = 0;
  bool havePage_ = false;
  Page shownPage_{};
  Palette shownPalette_{};

  // Key events that have arrived and not yet been handed over.
  static constexpr std::size_t kPendingKeys = 64;
  std::array<KeyEvent, kPendingKeys> pending_{};
  // A printable key's press arrives as text right after its key-down event: which key it was,
  // and whether that key-down was the operating system's repeat.
  std::uint32_t textKey_ = 0;
  bool textKeyPending_ = false;
  bool textKeyRepeat_ = false;
  std::size_t pendingHead_ = 0;
  std::size_t pendingCount_ = 0;

  PictureTaker pictureTaker_;
  SdlPads pads_;
  std::uint32_t audioDevice_ = 0;
  Audio audio_;
};

}  // namespace gs
