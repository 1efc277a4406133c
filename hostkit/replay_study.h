#pragma once
// A recording replayed to be studied, in any host: Space pauses and goes on, "." steps one
// picture while paused, Left and Right jump 5 s back and forward, "[" and "]" halve and double
// the speed (1/4x to 8x), Esc stops. The position and the speed are told to the host for its
// title or its page, never drawn into the game's picture.
//
// StudyHost sits on the replay (whose own outlet shows nothing) and does the outlet's work
// itself: it keeps the pace on the window's clock at the chosen speed and shows the pictures.
// A jump forward runs the session on as fast as it goes without showing it; a jump back asks
// for the session again from its start, run as fast to the point jumped to (restartAt()).

#include <functional>
#include <optional>
#include <string>

#include "platform/forwarding_host.h"

namespace gs {

// An outlet that shows and sounds nothing, for the replay under a StudyHost.
class SilentOutlet final : public Host {
 public:
  double now() override { return 0.0; }
  double timeOfDayAtStart() override { return 0.0; }
  void waitUntil(double /*t*/, bool /*endOnKey*/) override {}
  bool takeKeyEvent(KeyEvent& /*out*/) override { return false; }
  void present(const Page& /*visible*/, const Palette& /*palette*/) override {}
  void startTone(float /*freqHz*/, double /*startTime*/, double /*durationSeconds*/) override {}
  bool quitRequested() override { return false; }
};

// What the viewer chose, kept across the runs of one replay.
struct StudyState {
  double speed = 1.0;
  bool paused = false;
  // The viewer stopped the replay (Esc, or the window closed): the host may then go elsewhere
  // than where a replay that ran to its end goes.
  bool stopped = false;
};

class StudyHost final : public ForwardingHost {
 public:
  using Teller = std::function<void(const std::string& note)>;

  static constexpr double kJumpSeconds = 5.0;
  static constexpr double kSlowest = 0.25;
  static constexpr double kFastest = 8.0;

  // replay hands over the session's results; window shows, sounds and takes the viewer's keys.
  // The session runs unseen up to the session time fastUntil.
  StudyHost(Host& replay, Host& window, StudyState& state, double fastUntil, Teller tell);

  double now() override;
  void present(const Page& visible, const Palette& palette) override;
  void startTone(float freqHz, double startTime, double durationSeconds) override;
  bool quitRequested() override;
  void programEnded() override;

  // Where the next run of the session is to start showing, after a jump back.
  std::optional<double> restartAt() const { return restartAt_; }
  // The viewer stopped the replay, or closed the window.
  bool stopped() const { return stopped_; }

  // "replay 1:05 x2", "replay 1:05 x1/4 paused": the note for the title.
  static std::string note(double sessionSeconds, const StudyState& state);

 private:
  void takeViewerKeys(double t);
  double position(double t);
  void anchor(double t);
  void tell(double t);

  Host& window_;
  StudyState& state_;
  double fastUntil_;
  Teller tell_;
  bool anchored_ = false;
  double sessionBase_ = 0.0;
  double windowBase_ = 0.0;
  double last_ = 0.0;
  bool step_ = false;
  bool stopped_ = false;
  std::optional<double> restartAt_;
  std::string told_;
  // The picture the game last showed, held back while the session runs unseen.
  bool pageHeld_ = false;
  Page page_{};
  Palette palette_{};
};

}  // namespace gs
