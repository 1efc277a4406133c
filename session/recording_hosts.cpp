/*
 * Recording takes the inner host's answer, gives it to the writer and returns it unchanged;
 * replaying takes the answer from the reader instead. The game must therefore make the same calls
 * in the same order both times. Running out or stopping early only sets a flag, which stays set
 * and reaches the game through quitRequested.
 */
#include "session/recording_hosts.h"

#include "platform/sound_keys.h"

namespace gs {

double RecordingHost::now() {
  const double t = inner_.now();
  writer_.clockRead(t);
  return t;
}

double RecordingHost::timeOfDayAtStart() {
  const double v = inner_.timeOfDayAtStart();
  writer_.timeOfDayRead(v);
  return v;
}

void RecordingHost::waitUntil(double t, bool endOnKey) {
  writer_.waitAsked(t);
  inner_.waitUntil(t, endOnKey);
}

bool RecordingHost::takeKeyEvent(KeyEvent& out) {
  const bool got = inner_.takeKeyEvent(out);
  // A poll that finds no key is recorded too, as null, because the replay needs an answer for
  // every poll.
  writer_.keyEventTaken(got ? &out : nullptr);
  return got;
}

bool RecordingHost::quitRequested() {
  const bool quit = inner_.quitRequested();
  writer_.quitAsked(quit);
  // The game leaves at once: what it played is on its way to the file before the window goes.
  if (quit) writer_.endBlock();
  return quit;
}

void RecordingHost::programEnded() {
  writer_.endBlock();
  inner_.programEnded();
}

ReplayHost::ReplayHost(RecordingReader& reader, Host& outlet, ReplayOptions options)
    : reader_(reader), outlet_(outlet), options_(options) {}

double ReplayHost::now() {
  double t = reader_.lastClock();
  if (ranOut_ || !reader_.clockRead(t)) {
    ranOut_ = true;
    // With no readings left the clock stands still at the last one, so time never jumps back to
    // zero.
    return reader_.lastClock();
  }
  // The reading that reaches the limit is still returned: with until at 10.0, a reading of 10.02
  // goes to the game and the next quitRequested gives true.
  if (t >= options_.until) stopped_ = true;
  return t;
}

double ReplayHost::timeOfDayAtStart() {
  double v = 0.0;
  if (ranOut_ || !reader_.timeOfDayRead(v)) ranOut_ = true;
  return v;
}

void ReplayHost::waitUntil(double t, bool /*endOnKey*/) {
  // The wait itself is already over: the next clock reading tells when it ended.
  reader_.waitAsked(t);
}

bool ReplayHost::takeKeyEvent(KeyEvent& out) {
  bool got = false;
  KeyEvent e;
  if (ranOut_ || !reader_.keyEventTaken(got, e)) {
    ranOut_ = true;
    return false;
  }
  if (got) out = e;
  return got;
}

std::optional<std::string> ReplayHost::cutOffNote() const {
  if (!reader_.failure().empty() || stopped_) return std::nullopt;
  // Running out between blocks earns a note as well, though the ending is not CutInsideBlock.
  if (!ranOut_ && reader_.ending() != RecordingReader::Ending::CutInsideBlock) return std::nullopt;
  return gs::cutOffNote(reader_);
}

void ReplayHost::present(const Page& visible, const Palette& palette) {
  outlet_.present(visible, palette);
}

void ReplayHost::startTone(float freqHz, double startTime, double durationSeconds) {
  outlet_.startTone(freqHz, startTime, durationSeconds);
}

bool ReplayHost::quitRequested() {
  bool quit = false;
  if (ranOut_ || !reader_.quitAsked(quit)) ranOut_ = true;
  if (outlet_.quitRequested()) stopped_ = true;
  return quit || ranOut_ || stopped_;
}

}  // namespace gs
