#pragma once
// One session in the page: a game played (with the keyboard, the on-screen keys or a game pad,
// and recorded as it goes, so that it can be saved), or a recording replayed at its own pace.
// The page side is share.js.

#include <array>
#include <cstddef>
#include <cstdint>

#include "hostkit/gamepad.h"
#include "hosts/web/web_host.h"
#include "platform/host.h"
#include "session/recording.h"

namespace gs {

// Between the game and the page's host: adds the browser's game pads to the keyboard's key
// events, and notes the check sum of every picture shown for the page's log.
class PageSessionHost final : public Host {
 public:
  static constexpr std::size_t kPads = 4;

  explicit PageSessionHost(WebHost& inner);

  // The writer of the session's recording: a save asked for while playing closes its block.
  void setWriter(RecordingWriter* writer) { writer_ = writer; }

  double now() override { return inner_.now(); }
  double timeOfDayAtStart() override { return inner_.timeOfDayAtStart(); }
  void waitUntil(double t, bool endOnKey) override;
  bool takeKeyEvent(KeyEvent& out) override;
  void present(const Page& visible, const Palette& palette) override;
  void startTone(float freqHz, double startTime, double durationSeconds) override {
    inner_.startTone(freqHz, startTime, durationSeconds);
  }
  bool quitRequested() override { return inner_.quitRequested(); }
  void programEnded() override;

  bool ended() const { return ended_; }

 private:
  struct PadState {
    bool connected = false;
    std::uint32_t buttons = 0;
    float x = 0.0F;
    float y = 0.0F;
  };
  // Reads the pads and queues the key events of what changed; true when any came.
  bool pollPads();
  void queue(const PadEvents& events);

  WebHost& inner_;
  RecordingWriter* writer_ = nullptr;
  std::array<PadKeys, kPads> padKeys_;
  std::array<PadState, kPads> pads_{};
  bool anyPad_ = false;
  std::array<KeyEvent, 64> pending_{};
  std::size_t pendingBegin_ = 0;
  std::size_t pendingEnd_ = 0;
  double lastEventTime_ = 0.0;
  bool ended_ = false;
  // The picture on the screen, for a picture the player asks for.
  Page shownPage_{};
  Palette shownPalette_{};
};

// Plays one session on the page: the recording the page was given (by its address or by a file
// dropped on it), or else a new game, recorded. Returns when it is over; false when the game
// was left from the middle (a recording that was cut off), after which the page offers another
// game by opening itself anew.
bool playPageSession(WebHost& host);

}  // namespace gs
