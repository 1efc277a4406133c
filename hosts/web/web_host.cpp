#include "hosts/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "hostkit/key_tables.h"
#include "hostkit/page_pixels.h"

// The page side (page.js) keeps the clock, the canvas, the audio and the raw key events in
// Module.gsPage; these are the only calls into it.

// clang-format off
// Whole microseconds (in a double: the page's clock runs for centuries before one is lost).
EM_JS(double, gs_page_clock_us, (), {
  return Module.gsPage.clockUs();
});

EM_JS(double, gs_page_time_of_day_seconds, (), {
  const d = new Date();
  return d.getHours() * 3600 + d.getMinutes() * 60 + d.getSeconds() + d.getMilliseconds() / 1000;
});

EM_JS(void, gs_page_start, (double originUs, double timeOfDaySeconds), {
  Module.gsPage.start(originUs, timeOfDaySeconds);
});

// Asyncify's own sleep, with no promise between it and the page's timer: the idle menu waits
// every refresh. (Listed in the link's ASYNCIFY_IMPORTS, so the game can be unwound here.)
EM_JS(void, gs_page_wait, (double ms, int endOnKey), {
  Asyncify.handleSleep((wakeUp) => Module.gsPage.wait(ms, endOnKey !== 0, wakeUp));
});

EM_JS(int, gs_page_events_waiting, (), {
  return Module.gsPage.eventsWaiting();
});

// The oldest raw key event (false when there is none): its kind and flags read by their names
// in page.js into *raw, its page clock time, its KeyboardEvent.code and .key as UTF-8.
struct RawKeyEvent {
  enum Kind : std::int32_t { Down, Up, AllUp, Other };
  std::int32_t kind = Other;
  std::int32_t repeat = 0;
  std::int32_t leftAlt = 0;
  std::int32_t altGr = 0;
  std::int32_t numLock = 0;
  // Ctrl or the system key without AltGr: a browser shortcut, which types no text.
  std::int32_t shortcut = 0;
  // From the page's on-screen keys.
  std::int32_t touch = 0;
  double us = 0.0;
};
EM_JS(int, gs_page_take_event, (RawKeyEvent* raw, char* code, int codeSize, char* key, int keySize), {
  const e = Module.gsPage.takeEvent();
  if (!e) return 0;
  // The fields in RawKeyEvent's order, 32 bits each, then the time as a double.
  const kinds = ['down', 'up', 'allUp'];
  const fields = [kinds.indexOf(e.kind) < 0 ? 3 : kinds.indexOf(e.kind), e.flags.repeat,
                  e.flags.leftAlt, e.flags.altGr, e.flags.numLock, e.flags.shortcut, e.flags.touch];
  for (let i = 0; i < fields.length; ++i) HEAP32[(raw >> 2) + i] = i === 0 ? fields[0] : (fields[i] ? 1 : 0);
  HEAPF64[(raw + 32) >> 3] = e.us;
  stringToUTF8(e.code, code, codeSize);
  stringToUTF8(e.key, key, keySize);
  return 1;
});
static_assert(offsetof(RawKeyEvent, us) == 32, "gs_page_take_event writes the time there");

// The key the game was last handed types nothing: the page's log says so.
EM_JS(void, gs_page_key_types_nothing, (), {
  Module.gsPage.keyTypesNothing();
});

// Where the page shows the picture, into view[5]: the number of its latest change, the size
// in device pixels and the whole-number factors of the sharp scaling.
EM_JS(void, gs_page_view, (int* view), {
  const v = Module.gsPage.view();
  for (let i = 0; i < 5; ++i) HEAP32[(view >> 2) + i] = v[i];
});

// The picture, R, G, B, 255 a pixel, stays where it is until the next one: the page puts the
// latest on its canvas at its next display frame.
EM_JS(void, gs_page_present, (const std::uint32_t* rgba, int width, int height), {
  Module.gsPage.present(rgba, width, height);
});

EM_JS(int, gs_page_view_changes, (), {
  return Module.gsPage.view()[0];
});

EM_JS(int, gs_page_audio_generation, (), {
  return Module.gsPage.audioGeneration();
});

EM_JS(double, gs_page_audio_rate, (), {
  return Module.gsPage.audioRate();
});

EM_JS(double, gs_page_audio_frame, (), {
  return Module.gsPage.audioFrame();
});

// shiftFrames: how far the tones already sent move first (when the clocks were mapped afresh).
EM_JS(void, gs_page_tone, (double freqHz, double startFrame, double endFrame, double hostStart,
                           double hostEnd, double shiftFrames), {
  Module.gsPage.tone(freqHz, startFrame, endFrame, hostStart, hostEnd, shiftFrames);
});

EM_JS(void, gs_page_toggle_fullscreen, (), {
  Module.gsPage.toggleFullscreen();
});

EM_JS(void, gs_page_program_ended, (), {
  Module.gsPage.programEnded();
});

EM_ASYNC_JS(void, gs_page_wait_for_play_again, (), {
  await Module.gsPage.playAgain();
});
// clang-format on

namespace gs {

namespace {

// setTimeout takes a 32-bit delay of milliseconds (24.8 days); a wait for a key alone is cut
// into steps well inside it. (Only the game's own deadline, a key or a pad's coming ends a wait
// sooner: an idle page sleeps.)
constexpr double kLongestWaitMs = 1.0e9;
// A tone asked for now starts this far past the audio the worklet has rendered: the message
// that carries it, and the browser's rendering a whole device buffer at once, take about that.
constexpr double kToneLeadSeconds = 0.025;
// A lead past this much more means the audio stopped taking frames for a while.
constexpr double kMaxExtraLeadSeconds = 0.05;

struct NamedKey {
  std::string_view code;
  HostKey key;
};

// The keys named by KeyboardEvent.code that mean more than the text they type.
constexpr std::array<NamedKey, 14> kNamedKeys{{
    {"Escape", HostKey::Escape},
    {"Enter", HostKey::Enter},
    {"NumpadEnter", HostKey::KeypadEnter},
    {"Backspace", HostKey::Backspace},
    {"ArrowUp", HostKey::Up},
    {"ArrowLeft", HostKey::Left},
    {"ArrowRight", HostKey::Right},
    {"ArrowDown", HostKey::Down},
    {"Numpad8", HostKey::KeypadUp},
    {"Numpad4", HostKey::KeypadLeft},
    {"Numpad6", HostKey::KeypadRight},
    {"Numpad2", HostKey::KeypadDown},
    {"F11", HostKey::FullscreenToggle},
    {"Pause", HostKey::Pause},
}};

HostKey hostKey(std::string_view code) {
  for (const NamedKey& k : kNamedKeys)
    if (k.code == code) return k.key;
  return HostKey::Other;
}

// The host's number for a key: the code names it, and an on-screen key is another key than
// the keyboard's key of the same name.
std::uint32_t keyNumber(std::string_view code, bool touch) {
  std::uint32_t h = 2166136261U;
  for (const char c : code) h = (h ^ static_cast<unsigned char>(c)) * 16777619U;
  return touch ? h ^ 0x80000000U : h & 0x7FFFFFFFU;
}

// KeyboardEvent.key is the text a key types when it is one character long; names such as
// "Shift" or "Dead" are longer.
bool singleCharacter(std::string_view utf8) {
  if (utf8.empty()) return false;
  const auto lead = static_cast<unsigned char>(utf8[0]);
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return utf8.size() == length;
}

}  // namespace

WebHost::WebHost()
    : originUs_(gs_page_clock_us()),
      timeOfDayAtStart_(gs_page_time_of_day_seconds()),
      toneClock_(ToneSynth::kDefaultRateHz, 0, 0) {
  gs_page_start(originUs_, timeOfDayAtStart_);
}

double WebHost::now() {
  // A whole number of microseconds since the start, over 10^6: so every reading is a whole
  // number of nanoseconds, as the recording codes it compactly.
  return (gs_page_clock_us() - originUs_) / 1e6;
}

void WebHost::waitUntil(double t, bool endOnKey) {
  // A change of the picture's size ends the wait in progress (the page then shows nothing):
  // the picture is drawn anew and the wait goes on.
  for (;;) {
    if (anyShown_ && gs_page_view_changes() != view_[0]) draw();
    if (endOnKey && gs_page_events_waiting() > 0) return;
    double ms = (t - now()) * 1000.0;
    if (!(ms > 0.0)) return;
    if (ms > kLongestWaitMs) ms = kLongestWaitMs;
    gs_page_wait(ms, endOnKey ? 1 : 0);
    if (!anyShown_ || gs_page_view_changes() == view_[0]) return;
  }
}

bool WebHost::takeKeyEvent(KeyEvent& out) {
  // KeyboardEvent.code names are short; a key's text is one character of at most four bytes.
  std::array<char, 32> code{};
  std::array<char, 32> key{};
  for (;;) {
    RawKeyEvent raw;
    if (gs_page_take_event(&raw, code.data(), static_cast<int>(code.size()), key.data(),
                           static_cast<int>(key.size())) == 0)
      return false;
    const double t = std::clamp((raw.us - originUs_) / 1e6, lastEventTime_, now());
    lastEventTime_ = t;
    const std::string_view codeName(code.data());
    const std::uint32_t number = keyNumber(codeName, raw.touch != 0);
    if (raw.kind == RawKeyEvent::AllUp) {
      out = KeyEvent{t, KeyEventKind::AllUp, 0, {}};
      return true;
    }
    if (raw.kind == RawKeyEvent::Up) {
      out = KeyEvent{t, KeyEventKind::Up, number, {}};
      return true;
    }
    if (raw.kind != RawKeyEvent::Down) continue;
    const bool repeat = raw.repeat != 0;
    KeyModifiers modifiers;
    modifiers.leftAlt = raw.leftAlt != 0;
    modifiers.altGr = raw.altGr != 0;
    modifiers.numLock = raw.numLock != 0;
    const KeyDownMeaning m = translateKeyDown(hostKey(codeName), modifiers, repeat);
    const KeyEventKind downKind = repeat ? KeyEventKind::Repeat : KeyEventKind::Down;
    if (m.action == KeyAction::ToggleFullscreen) {
      gs_page_toggle_fullscreen();
      continue;
    }
    if (m.action == KeyAction::Press) {
      out = KeyEvent{t, downKind, number, m.press};
      return true;
    }
    // Otherwise the key counts for what it types, if anything.
    const std::string_view text(key.data());
    const std::vector<KeyPress> presses = pressesForText(text);
    if (raw.shortcut != 0 || !textIsTyped(modifiers) || !singleCharacter(text) || presses.empty()) {
      gs_page_key_types_nothing();
      continue;
    }
    out = KeyEvent{t, downKind, number, presses.front()};
    return true;
  }
}

void WebHost::present(const Page& visible, const Palette& palette) {
  shown_ = visible;
  shownPalette_ = palette;
  anyShown_ = true;
  draw();
}

void WebHost::draw() {
  std::array<int, 5> view{};
  gs_page_view(view.data());
  const int width = view[1];
  const int height = view[2];
  if (width <= 0 || height <= 0) return;
  if (view != view_) {
    scaler_.layout(width, height, view[3], view[4]);
    picture_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    view_ = view;
  }
  // Bytes R, G, B, 255 read as words are pixels the scaler blends channel by channel alike.
  pageToRgba(shown_, shownPalette_, reinterpret_cast<std::uint8_t*>(rgba_.data()));
  scaler_.scale(rgba_.data(), picture_.data(), static_cast<std::size_t>(width));
  gs_page_present(picture_.data(), width, height);
}

void WebHost::startTone(float freqHz, double startTime, double durationSeconds) {
  const double endTime = startTime + durationSeconds;
  const int generation = gs_page_audio_generation();
  if (generation < 0) {
    // No sound (the player has not touched the page yet, or it is hidden): only the log.
    gs_page_tone(static_cast<double>(freqHz), -1.0, -1.0, startTime, endTime, 0.0);
    return;
  }
  const double rateHz = gs_page_audio_rate();
  if (generation != audioGeneration_) {
    audioGeneration_ = generation;
    toneClock_ = ToneClock(rateHz, std::llround(kToneLeadSeconds * rateHz),
                           std::llround((kToneLeadSeconds + kMaxExtraLeadSeconds) * rateHz));
  }
  // The page learns where the audio stands only here, so the clock is followed tone by tone.
  const std::int64_t earliest = std::llround(gs_page_audio_frame()) + ToneSynth::kStepHalfWidth + 1;
  const std::int64_t shift = toneClock_.observe(now(), earliest);
  // The frame read here is the main thread's view, behind the worklet's: the worklet moves a tone
  // that really comes too late, and says so.
  const ToneClock::Span span = toneClock_.place(startTime, endTime, 0);
  gs_page_tone(static_cast<double>(freqHz), static_cast<double>(span.start),
               static_cast<double>(span.end), startTime, endTime, static_cast<double>(shift));
}

void WebHost::programEnded() {
  gs_page_program_ended();
}

void WebHost::waitForPlayAgain() {
  gs_page_wait_for_play_again();
}

}  // namespace gs
