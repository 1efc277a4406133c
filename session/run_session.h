#pragma once
// One session of the game, composed alike for the window, the simulator and the page: a
// recording replayed, or the game played (and recorded as it goes), on whatever host the program
// brings. The programs differ only in their hosts, their files and how they say what happened;
// how a session ends, when a replay is refused and the words for it are the same for all three.

#include <functional>
#include <optional>
#include <string>

#include "hostkit/key_map.h"
#include "hostkit/pause_host.h"
#include "hostkit/replay_study.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/sound_keys.h"
#include "session/recording.h"
#include "session/recording_hosts.h"

namespace gs {

class GameWatcher;

// The header a recording made now starts with: this format, this game, the key repeat played.
RecordingHeader recordingHeader(const KeyRepeat& repeat);

struct SessionPlan {
  // The session to show again (it brings its own key repeat), or none: the game is played.
  RecordingReader* replay = nullptr;
  // The file replayed as messages name it.
  std::string replayName;
  ReplayOptions replayOptions;
  // Where the session is written as it is played, or none.
  ByteSink* record = nullptr;
  // How a held key repeats when the game is played.
  KeyRepeat keyRepeat;
  // Who watches the services and the game (a trace), if anyone.
  ServiceWatcher* serviceWatcher = nullptr;
  GameWatcher* gameWatcher = nullptr;
  // A host of the program's set nearest the game, over the others (the simulator's GIF tap);
  // it returns the host the game is to see.
  std::function<Host&(Host&)> nearestGame;
  // Told of the writer as the recording starts, and with null once it is finished.
  std::function<void(RecordingWriter*)> writerChanged;
  // Told at once when a write of the recording fails (a full disk): the file has been cut back to
  // its whole blocks, and the game plays on without recording. The program says so there and
  // then; the session then ends with RecordingFailed.
  RecordingWriter::Stopped recordingStopped;
  // The player's own keys, turned into the keys the game gets below any recording, so that it
  // holds what the game got (hostkit/key_map.h); none when null.
  const KeyMap* keyMap = nullptr;
  // Told as the Pause key's hold, which sits above the recording, begins and ends
  // (hostkit/pause_host.h).
  PauseHost::Listener paused;
  // A replay to study (hostkit/replay_study.h): the viewer's choices, kept across the runs of
  // one replay, the session time the run starts showing at, and who is told the position.
  StudyState* study = nullptr;
  double studyFrom = 0.0;
  StudyHost::Teller studyTold;
};

enum class SessionEnd {
  Ended,           // the game ended, or the replay did (to its end, or stopped by the player)
  ReplayRefused,   // the recording turned out not to be a session this game plays
  RecordingFailed  // the recording could not all be written (recordingStopped was told)
};

struct SessionOutcome {
  SessionEnd end = SessionEnd::Ended;
  // One line after the program's name: why the replay was refused, or (with Ended) a note
  // worth saying, such as where a recording that was cut off ends. Empty when there is none.
  std::string message;
  // Pages the game copied to the screen.
  int copies = 0;
  // A replay studied was jumped back: the session time the next run is to start showing at.
  std::optional<double> restartAt;
};

SessionOutcome runSession(Host& host, const SessionPlan& plan);

// The words for a recording that could not all be written, after the program's name.
std::string recordingNotWritten(const std::string& shownName);

}  // namespace gs
