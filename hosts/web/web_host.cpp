#include "hosts/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "hostkit/key_tables.h"
#include "hostkit/page_pixels.h"

// The page side (page.js) keeps the clock, the canvas, the audio and the raw key events in
// Module.gsPage; these are the only calls into it.

// clang-format off
EM_JS(double, gs_page_clock_ms, (), {
  return Module.gsPage.clockMs();
});

EM_JS(double, gs_page_time_of_day_seconds, (), {
  const d = new Date();
  return d.getHours() * 3600 + d.getMinutes() * 60 + d.getSeconds() + d.getMilliseconds() / 1000;
});

EM_JS(void, gs_page_start, (double originMs, double timeOfDaySeconds), {
  Module.gsPage.start(originMs, timeOfDaySeconds);
});

EM_ASYNC_JS(void, gs_page_wait, (double ms, int endOnKey), {
  await Module.gsPage.wait(ms, endOnKey !== 0);
});

EM_JS(int, gs_page_events_waiting, (), {
  return Module.gsPage.eventsWaiting();
});

// The oldest raw key event: its kind and flags as the result (-1 when there is none), its
// page clock time in *ms, its KeyboardEvent.code and .key as UTF-8 in the two buffers.
EM_JS(int, gs_page_take_event, (double* ms, char* code, int codeSize, char* key, int keySize), {
  const e = Module.gsPage.takeEvent();
  if (!e) return -1;
  HEAPF64[ms >> 3] = e.ms;
  stringToUTF8(e.code, code, codeSize);
  stringToUTF8(e.key, key, keySize);
  return e.kind | (e.flags << 2);
});

// The key the game was last handed types nothing: the page's log says so.
EM_JS(void, gs_page_key_types_nothing, (), {
  Module.gsPage.keyTypesNothing();
});

EM_JS(void, gs_page_present, (const std::uint8_t* rgba, int bytes), {
  Module.gsPage.present(HEAPU8.subarray(rgba, rgba + bytes));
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

// setTimeout takes a 32-bit delay; waits for a key alone are cut into steps well inside it.
constexpr double kLongestWaitMs = 1000.0;
// A tone asked for now starts this far past the audio the worklet has rendered: the message
// that carries it, and the browser's rendering a whole device buffer at once, take about that.
constexpr double kToneLeadSeconds = 0.025;
// A lead past this much more means the audio stopped taking frames for a while.
constexpr double kMaxExtraLeadSeconds = 0.05;

// The raw events' kinds and flags, as page.js packs them.
constexpr int kRawDown = 0;
constexpr int kRawUp = 1;
constexpr int kRawAllUp = 2;
constexpr int kFlagRepeat = 1;
constexpr int kFlagLeftAlt = 2;
constexpr int kFlagAltGr = 4;
constexpr int kFlagNumLock = 8;
// Ctrl or the system key without AltGr: a browser shortcut, which types no text.
constexpr int kFlagShortcut = 16;
// From the page's on-screen keys.
constexpr int kFlagTouch = 32;

struct NamedKey {
  std::string_view code;
  HostKey key;
};

// The keys named by KeyboardEvent.code that mean more than the text they type.
constexpr std::array<NamedKey, 13> kNamedKeys{{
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
    : originMs_(gs_page_clock_ms()),
      timeOfDayAtStart_(gs_page_time_of_day_seconds()),
      toneClock_(ToneSynth::kDefaultRateHz, 0, 0) {
  gs_page_start(originMs_, timeOfDayAtStart_);
}

double WebHost::now() {
  return (gs_page_clock_ms() - originMs_) / 1000.0;
}

void WebHost::waitUntil(double t, bool endOnKey) {
  if (endOnKey && gs_page_events_waiting() > 0) return;
  double ms = (t - now()) * 1000.0;
  if (!(ms > 0.0)) return;
  if (ms > kLongestWaitMs) ms = kLongestWaitMs;
  gs_page_wait(ms, endOnKey ? 1 : 0);
}

bool WebHost::takeKeyEvent(KeyEvent& out) {
  // KeyboardEvent.code names are short; a key's text is one character of at most four bytes.
  std::array<char, 32> code{};
  std::array<char, 32> key{};
  for (;;) {
    double ms = 0.0;
    const int raw = gs_page_take_event(&ms, code.data(), static_cast<int>(code.size()), key.data(),
                                       static_cast<int>(key.size()));
    if (raw < 0) return false;
    const int kind = raw & 3;
    const int flags = raw >> 2;
    const double t = std::clamp((ms - originMs_) / 1000.0, lastEventTime_, now());
    lastEventTime_ = t;
    const std::string_view codeName(code.data());
    const std::uint32_t number = keyNumber(codeName, (flags & kFlagTouch) != 0);
    if (kind == kRawAllUp) {
      out = KeyEvent{t, KeyEventKind::AllUp, 0, {}};
      return true;
    }
    if (kind == kRawUp) {
      out = KeyEvent{t, KeyEventKind::Up, number, {}};
      return true;
    }
    if (kind != kRawDown) continue;
    const bool repeat = (flags & kFlagRepeat) != 0;
    KeyModifiers modifiers;
    modifiers.leftAlt = (flags & kFlagLeftAlt) != 0;
    modifiers.altGr = (flags & kFlagAltGr) != 0;
    modifiers.numLock = (flags & kFlagNumLock) != 0;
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
    if ((flags & kFlagShortcut) != 0 || !textIsTyped(modifiers) || !singleCharacter(text) ||
        presses.empty()) {
      gs_page_key_types_nothing();
      continue;
    }
    out = KeyEvent{t, downKind, number, presses.front()};
    return true;
  }
}

void WebHost::present(const Page& visible, const Palette& palette) {
  pageToRgba(visible, palette, rgba_.data());
  gs_page_present(rgba_.data(), static_cast<int>(rgba_.size()));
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
