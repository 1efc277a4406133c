#include "session/run_session.h"

#include <cstdio>
#include <optional>

#include "app/game_flow.h"
#include "platform/services.h"

namespace gs {

namespace {

// A replay over: refused when the recording stopped following the game, or when the game
// ended with results of the recording still unread. The latter too is a session this game does
// not play (another version of it, a file put together from two), and passing it off as the
// recorded one would show the player a race that never was: so the window, the simulator and
// the page all refuse it. A recording that was cut off (a killed session, a copy cut short
// inside a block) replays what it holds, with a note saying where it ends.
SessionOutcome replayOutcome(const RecordingReader& reader, const ReplayHost& replay,
                             bool stoppedByViewer, const std::string& name) {
  SessionOutcome outcome;
  if (!reader.failure().empty()) {
    outcome.end = SessionEnd::ReplayRefused;
    outcome.message = name + " " + reader.failure();
  } else if (const auto cut = replay.cutOffNote()) {
    outcome.message = name + " " + *cut;
  } else if (!replay.stopped() && !stoppedByViewer && !replay.ranOut() && !reader.exhausted()) {
    outcome.end = SessionEnd::ReplayRefused;
    outcome.message = name + " does not follow the game: the game ended before the recording";
  }
  return outcome;
}

}  // namespace

RecordingHeader recordingHeader(const KeyRepeat& repeat) {
  return RecordingHeader{kRecordingFormatVersion, std::string(gameVersion()),
                         keyRepeatName(repeat)};
}

SessionOutcome runSession(Host& host, const SessionPlan& plan) {
  // The hosts from the outside in: the program's machine; the player's own keys, or a replay
  // in front of it (studied, or not); a recorder; the Pause key's hold; the program's own
  // nearest the game.
  Host* top = &host;
  KeyRepeat repeat = plan.keyRepeat;
  std::optional<KeyMapHost> mapped;
  if (plan.keyMap != nullptr && plan.replay == nullptr) {
    mapped.emplace(host, *plan.keyMap);
    top = &*mapped;
  }
  std::optional<ReplayHost> replay;
  SilentOutlet silent;
  std::optional<StudyHost> study;
  if (plan.replay != nullptr) {
    // A replay studied paces itself on the host; the replay under it shows nothing.
    replay.emplace(*plan.replay, plan.study != nullptr ? silent : host, plan.replayOptions);
    top = &*replay;
    if (plan.study != nullptr) {
      study.emplace(*replay, host, *plan.study, plan.studyFrom, plan.studyTold);
      top = &*study;
    }
    // The reader took only a key repeat it can read.
    repeat = parseKeyRepeat(plan.replay->header().keyRepeat).value_or(KeyRepeat{});
  }
  std::optional<RecordingWriter> writer;
  std::optional<RecordingHost> recorder;
  if (plan.record != nullptr) {
    writer.emplace(*plan.record, recordingHeader(repeat), plan.recordingStopped);
    recorder.emplace(*top, *writer);
    top = &*recorder;
    if (plan.writerChanged) plan.writerChanged(&*writer);
  }
  PauseHost pause(*top, plan.paused);
  top = &pause;
  if (plan.nearestGame) top = &plan.nearestGame(*top);

  std::optional<Services> dos;
  if (plan.serviceWatcher != nullptr)
    dos.emplace(*top, *plan.serviceWatcher, repeat);
  else
    dos.emplace(*top, repeat);
  if (plan.gameWatcher != nullptr)
    gameFlow(*dos, *plan.gameWatcher);
  else
    gameFlow(*dos);

  SessionOutcome outcome;
  const bool stoppedByViewer = study && (study->stopped() || study->restartAt());
  if (replay) outcome = replayOutcome(*plan.replay, *replay, stoppedByViewer, plan.replayName);
  if (study) outcome.restartAt = study->restartAt();
  if (writer) {
    writer->finish();
    if (plan.writerChanged) plan.writerChanged(nullptr);
    if (!writer->ok() && outcome.end == SessionEnd::Ended)
      outcome.end = SessionEnd::RecordingFailed;
  }
  outcome.copies = dos->copies();
  return outcome;
}

std::string recordingNotWritten(const std::string& shownName) {
  return "writing the recording " + shownName + " failed";
}

}  // namespace gs
