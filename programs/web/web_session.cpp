#include "programs/web/web_session.h"

#include <emscripten.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hostkit/crc32.h"
#include "hostkit/key_map.h"
#include "hostkit/pause_host.h"
#include "hostkit/picture_png.h"
#include "hostkit/replay_study.h"
#include "platform/keyboard.h"
#include "session/run_session.h"

// The page side (share.js) keeps the pads, the recording's bytes and the file to replay in
// Module.gsShare; these are the only calls into it.

// clang-format off
// Each pad as four numbers: connected (0 or 1), the buttons held as a bit mask, the left
// stick's x and y. Returns whether any pad is connected.
EM_JS(int, gs_share_read_pads, (double* out, int pads), {
  return Module.gsShare.readPads(HEAPF64.subarray(out >> 3, (out >> 3) + 4 * pads), pads);
});

EM_JS(void, gs_share_pad_used, (), {
  Module.gsShare.padUsed();
});

EM_JS(void, gs_share_page_shown, (double crc), {
  Module.gsShare.pageShown(crc);
});

EM_JS(int, gs_share_flush_wanted, (), {
  return Module.gsShare.flushWanted() ? 1 : 0;
});

EM_JS(void, gs_share_flushed, (), {
  Module.gsShare.flushed();
});

EM_JS(void, gs_share_recording_starts, (), {
  Module.gsShare.recordingStarts();
});

EM_JS(void, gs_share_recording_bytes, (const std::uint8_t* bytes, int size), {
  Module.gsShare.recordingBytes(HEAPU8.slice(bytes, bytes + size));
});

EM_JS(void, gs_share_recording_ends, (int ok), {
  Module.gsShare.recordingEnds(ok !== 0);
});

// The size of the recording to replay, once the page has it; -1 when there is none (or it is
// larger than maxBytes, which the page then says).
EM_ASYNC_JS(int, gs_share_replay_size, (double maxBytes), {
  return await Module.gsShare.nextReplay(maxBytes);
});

EM_JS(void, gs_share_replay_copy, (char* bytes, char* name, int nameSize), {
  const r = Module.gsShare.replayBytes();
  HEAPU8.set(r.bytes, bytes);
  stringToUTF8(r.name, name, nameSize);
});

// Returns once the player has asked for the replay to start, so that it has its sound.
EM_ASYNC_JS(void, gs_share_replay_ready, (), {
  await Module.gsShare.replayReady();
});

// stopped: the viewer stopped the replay (rather than it running to its end).
EM_JS(void, gs_share_replay_ends, (int clean, int stopped), {
  Module.gsShare.replayEnds(clean !== 0, stopped !== 0);
});

// Where the replay being studied stands and its speed, "replay 1:05 x2 paused", for the page.
EM_JS(void, gs_share_study, (const char* note), {
  Module.gsShare.study(UTF8ToString(note));
});

EM_JS(void, gs_share_paused, (int on), {
  Module.gsShare.paused(on !== 0);
});

// The player's own keys as the page keeps them, "FROM=TO FROM=TO ..."; returns the length.
EM_JS(int, gs_share_key_map, (char* out, int size), {
  const text = Module.gsShare.keyMap();
  stringToUTF8(text, out, size);
  return lengthBytesUTF8(text);
});

// The multiple of 320x240 of a picture the player asked for since the last look, or 0.
EM_JS(int, gs_share_picture_wanted, (), {
  return Module.gsShare.pictureWanted();
});

EM_JS(void, gs_share_picture_made, (const std::uint8_t* bytes, int size), {
  Module.gsShare.pictureMade(HEAPU8.slice(bytes, bytes + size));
});

EM_JS(void, gs_share_message, (const char* text), {
  Module.gsShare.message(UTF8ToString(text));
});
// clang-format on

namespace gs {

namespace {

// The browser's standard pad layout: buttons by their index.
constexpr std::array<std::optional<PadControl>, 16> kStandardButtons{{
    PadControl::South,
    PadControl::East,
    PadControl::West,
    PadControl::North,
    PadControl::LeftShoulder,
    PadControl::RightShoulder,
    std::nullopt,  // the triggers
    std::nullopt,
    PadControl::Back,
    PadControl::Start,
    std::nullopt,  // the sticks pressed in
    std::nullopt,
    PadControl::DpadUp,
    PadControl::DpadDown,
    PadControl::DpadLeft,
    PadControl::DpadRight,
}};

// While a pad is connected, a wait for a key looks at it this often: the browser tells of
// no pad button, it has to be read.
constexpr double kPadPollSeconds = 1.0 / 120.0;

// Hands the recording's blocks to the page as they are closed.
class PageSink final : public ByteSink {
 public:
  bool write(std::span<const std::uint8_t> bytes) override {
    gs_share_recording_bytes(bytes.data(), static_cast<int>(bytes.size()));
    return true;
  }
};

}  // namespace

PageSessionHost::PageSessionHost(WebHost& inner)
    : inner_(inner), padKeys_{PadKeys{0}, PadKeys{1}, PadKeys{2}, PadKeys{3}} {
  anyPad_ = pollPads() || anyPad_;
}

void PageSessionHost::queue(const PadEvents& events) {
  for (std::size_t i = 0; i < events.count; ++i) {
    // A full queue keeps its releases' room: nothing stays held for want of it.
    if (pendingEnd_ - pendingBegin_ >= pending_.size()) return;
    pending_[pendingEnd_++ % pending_.size()] = events.events[i];
  }
}

bool PageSessionHost::pollPads() {
  // Four numbers a pad, one pad after the other.
  std::array<std::array<double, 4>, kPads> raw{};
  static_assert(sizeof(raw) == kPads * 4 * sizeof(double));
  anyPad_ = gs_share_read_pads(raw.front().data(), static_cast<int>(kPads)) != 0;
  const std::size_t before = pendingEnd_;
  const double t = now();
  for (std::size_t p = 0; p < kPads; ++p) {
    PadState was = pads_[p];
    PadState is;
    is.connected = raw[p][0] != 0.0;
    is.buttons = static_cast<std::uint32_t>(raw[p][1]);
    is.x = static_cast<float>(raw[p][2]);
    is.y = static_cast<float>(raw[p][3]);
    if (!is.connected) {
      // Whatever it held comes up, so nothing goes on steering by itself.
      if (was.connected) {
        PadEvents up;
        up.add(KeyEvent{t, KeyEventKind::AllUp, 0, {}});
        queue(up);
        padKeys_[p].forget();
      }
      pads_[p] = PadState{};
      continue;
    }
    for (std::size_t b = 0; b < kStandardButtons.size(); ++b) {
      const bool down = ((is.buttons >> b) & 1U) != 0;
      if (down == (((was.buttons >> b) & 1U) != 0) || !kStandardButtons[b]) continue;
      queue(padKeys_[p].button(t, *kStandardButtons[b], down));
    }
    if (is.x != was.x) queue(padKeys_[p].stickX(t, is.x));
    if (is.y != was.y) queue(padKeys_[p].stickY(t, is.y));
    pads_[p] = is;
  }
  if (pendingEnd_ == before) return false;
  gs_share_pad_used();
  return true;
}

void PageSessionHost::waitUntil(double t, bool endOnKey) {
  // A save asked for while playing takes what has been played up to here.
  if (writer_ != nullptr && gs_share_flush_wanted() != 0) {
    writer_->endBlock();
    gs_share_flushed();
  }
  if (const int multiple = gs_share_picture_wanted(); multiple > 0) {
    const std::vector<std::uint8_t> png = picturePng(shownPage_, shownPalette_, multiple);
    gs_share_picture_made(png.data(), static_cast<int>(png.size()));
  }
  if (endOnKey && pendingEnd_ != pendingBegin_) return;
  // With a pad, a wait for a key ends early to look at it again; the game asks once more.
  if (endOnKey && anyPad_) t = std::min(t, now() + kPadPollSeconds);
  inner_.waitUntil(t, endOnKey);
}

bool PageSessionHost::takeKeyEvent(KeyEvent& out) {
  bool got = inner_.takeKeyEvent(out);
  if (got && out.kind == KeyEventKind::AllUp) {
    // The page let every key go (it was hidden): the pads' held controls count again.
    for (PadKeys& k : padKeys_) k.forget();
    pads_.fill(PadState{});
  }
  if (!got && pendingBegin_ == pendingEnd_) pollPads();
  if (!got && pendingBegin_ != pendingEnd_) {
    out = pending_[pendingBegin_++ % pending_.size()];
    got = true;
  }
  if (!got) return false;
  // The keyboard's and the pads' events come in one order of time.
  out.time = std::max(out.time, lastEventTime_);
  lastEventTime_ = out.time;
  return true;
}

void PageSessionHost::present(const Page& visible, const Palette& palette) {
  shownPage_ = visible;
  shownPalette_ = palette;
  gs_share_page_shown(static_cast<double>(crc32(visible.data(), visible.size())));
  inner_.present(visible, palette);
}

void PageSessionHost::programEnded() {
  ended_ = true;
  inner_.programEnded();
}

namespace {

// The keys panel's pairs; one the game cannot read is named on the page and left out.
KeyMap pageKeyMap() {
  std::array<char, 1024> text{};
  gs_share_key_map(text.data(), static_cast<int>(text.size()));
  KeyMap map;
  std::string_view rest(text.data());
  while (!rest.empty()) {
    const std::size_t space = rest.find(' ');
    const std::string_view word = rest.substr(0, space);
    if (const auto m = parseKeyMapping(word))
      map.add(*m);
    else if (!word.empty())
      gs_share_message(
          ("Keys: '" + std::string(word) + "' is not FROM=TO with two key names").c_str());
    rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
  }
  return map;
}

}  // namespace

bool playPageSession(WebHost& host) {
  PageSessionHost page(host);
  const auto showPaused = [](bool paused) { gs_share_paused(paused ? 1 : 0); };
  const int size = gs_share_replay_size(static_cast<double>(kMaxRecordingBytes));
  if (size >= 0) {
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::array<char, 256> name{};
    gs_share_replay_copy(bytes.data(), name.data(), static_cast<int>(name.size()));
    const std::string fileName(name.data());
    std::string error;
    std::optional<RecordingReader> reader = RecordingReader::open(std::move(bytes), error);
    if (reader) {
      // Another version of the game most likely plays it alike; the player is told all the same.
      if (const auto note = otherGameVersion(reader->header()))
        gs_share_message((fileName + " " + *note).c_str());
      gs_share_replay_ready();
      // The key or tap that started the replay is not the viewer's first choice.
      for (KeyEvent e; page.takeKeyEvent(e);) {
      }
      // Studied as in the window: a jump back plays the session again from its start, unseen
      // up to the point jumped to.
      const RecordingReader whole = *reader;
      StudyState study;
      SessionPlan plan;
      plan.replay = &*reader;
      plan.replayName = fileName;
      plan.paused = showPaused;
      plan.study = &study;
      plan.studyTold = [](const std::string& note) { gs_share_study(note.c_str()); };
      SessionOutcome outcome = runSession(page, plan);
      while (outcome.restartAt && outcome.end == SessionEnd::Ended) {
        *reader = whole;
        plan.studyFrom = *outcome.restartAt;
        outcome = runSession(page, plan);
      }
      // A recording cut off (or one the game leaves, or the viewer stops) ends the game from
      // the middle of its loops, and this page cannot go on from there: the next game opens
      // the page anew.
      const bool clean = page.ended();
      if (!clean) page.programEnded();
      gs_share_replay_ends(clean ? 1 : 0, study.stopped ? 1 : 0);
      if (!outcome.message.empty()) gs_share_message(outcome.message.c_str());
      return clean;
    }
    gs_share_message((fileName + " " + error).c_str());
  }

  PageSink sink;
  gs_share_recording_starts();
  SessionPlan plan;
  plan.record = &sink;
  // The PC's own repeat, whatever the browser's system is set to: the game feels as it did.
  plan.keyRepeat = KeyRepeat{};
  const KeyMap keyMap = pageKeyMap();
  plan.keyMap = &keyMap;
  plan.paused = showPaused;
  plan.writerChanged = [&page](RecordingWriter* writer) { page.setWriter(writer); };
  const SessionOutcome outcome = runSession(page, plan);
  gs_share_recording_ends(outcome.end == SessionEnd::Ended ? 1 : 0);
  return true;
}

}  // namespace gs
