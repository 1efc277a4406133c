#pragma once
// Recording and replaying above any host. RecordingHost sits between the game's services and a
// real host and writes down every result the services receive; ReplayHost hands the same results
// back and passes what the game shows and sounds on to another host, so the session plays again
// exactly: in the simulator far faster than real time, or in the window at the recorded pace.

#include <limits>
#include <optional>
#include <string>

#include "platform/host.h"
#include "session/recording.h"

namespace gs {

class RecordingHost final : public Host {
 public:
  RecordingHost(Host& inner, RecordingWriter& writer) : inner_(inner), writer_(writer) {}

  double now() override;
  double timeOfDayAtStart() override;
  void waitUntil(double t, bool endOnKey) override;
  bool takeKeyEvent(KeyEvent& out) override;
  void present(const Page& visible, const Palette& palette) override {
    inner_.present(visible, palette);
  }
  void startTone(float freqHz, double startTime, double durationSeconds) override {
    inner_.startTone(freqHz, startTime, durationSeconds);
  }
  bool quitRequested() override;
  void programEnded() override;

 private:
  Host& inner_;
  RecordingWriter& writer_;
};

// The replay runs as fast as the game's loops go; a host above it (the replay studied, in the
// window and the page) keeps it to the recorded pace and takes the viewer's keys.
struct ReplayOptions {
  // The replay ends once the session's clock reaches this.
  double until = std::numeric_limits<double>::infinity();
};

class ReplayHost final : public Host {
 public:
  // outlet shows the pictures and sounds the tones; its own keys are not the game's.
  ReplayHost(RecordingReader& reader, Host& outlet, ReplayOptions options = {});

  double now() override;
  double timeOfDayAtStart() override;
  void waitUntil(double t, bool endOnKey) override;
  bool takeKeyEvent(KeyEvent& out) override;
  void present(const Page& visible, const Palette& palette) override;
  void startTone(float freqHz, double startTime, double durationSeconds) override;
  bool quitRequested() override;
  void programEnded() override { outlet_.programEnded(); }

  // The recording had no more results (a killed session's end), or failed (reader.failure()).
  bool ranOut() const { return ranOut_; }
  // Ended before the recording did: by the outlet (the window closed) or `until`.
  bool stopped() const { return stopped_; }
  // Once the replay has ended, for a recording whose session was cut off (and not stopped
  // early): the note to show after the file's name, saying where the file ends and what it held.
  // A file cut inside a block is told so even when the game ended in the blocks before.
  std::optional<std::string> cutOffNote() const;

 private:
  RecordingReader& reader_;
  Host& outlet_;
  ReplayOptions options_;
  bool ranOut_ = false;
  bool stopped_ = false;
};

}  // namespace gs
