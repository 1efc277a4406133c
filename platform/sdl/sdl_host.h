#pragma once
// The real machine: a window, the sound device and the keyboard, through SDL2. It only tells
// time, waits, shows a page, sounds a tone and hands over key presses; the services above keep
// every rule of the game's timing.

#include <array>
#include <cstdint>
#include <string>

#include "platform/host.h"
#include "platform/sdl/sdl_pads.h"
#include "platform/tone_synth.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace gs {

// The host could not start: what to tell the player, and the exit status.
struct SdlStartFailure {
  std::string message;
  int exitStatus = 1;
};

class SdlHost final : public Host {
 public:
  // Throws SdlStartFailure when there is no display to play on.
  SdlHost();
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  double now() override;
  double timeOfDayAtStart() override { return timeOfDayAtStart_; }
  void waitUntil(double t, bool endOnKey) override;
  bool takeKeyEvent(KeyEvent& out) override;
  void present(const Page& visible, const Palette& palette) override;
  void startTone(float freqHz, double startTime, double durationSeconds) override;
  bool quitRequested() override;

 private:
  // What the audio thread shares with us; touched only under the audio device's lock.
  struct Audio {
    ToneSynth synth;
    SampleClock clock;
    std::uint64_t originCounter = 0;
    double counterHz = 1.0;
  };

  void openWindow();
  void openAudio();
  void openPads();
  void pumpEvents();
  void handleEvent(const SDL_Event& e);
  void queueKey(KeyEventKind kind, std::uint32_t key, KeyPress press);
  void queueEvent(const KeyEvent& e);
  void toggleFullscreen();
  void uploadPage();
  void drawFrame();
  void releaseTextures();
  static void audioCallback(void* audio, std::uint8_t* stream, int bytes);

  std::uint64_t originCounter_ = 0;
  double counterHz_ = 1.0;
  double timeOfDayAtStart_ = 0.0;
  bool videoUp_ = false;
  bool quit_ = false;

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* pageTexture_ = nullptr;
  SDL_Texture* sharpTexture_ = nullptr;
  int sharpScaleX_ = 0;
  int sharpScaleY_ = 0;
  int maxTextureSize_ = 4096;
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

  SdlPads pads_;
  std::uint32_t audioDevice_ = 0;
  Audio audio_;
  double chainEndSeconds_ = -1.0;
  std::int64_t chainEndSample_ = 0;
};

}  // namespace gs
