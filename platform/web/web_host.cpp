#include "platform/web/web_host.h"

#include <emscripten.h>

#include "platform/page_pixels.h"

// The page side (page.js) keeps the canvas, the audio context and the key queue in
// Module.gsPage; these are the only calls into it.

// clang-format off
EM_JS(double, gs_page_time_of_day_seconds, (), {
  const d = new Date();
  return d.getHours() * 3600 + d.getMinutes() * 60 + d.getSeconds() + d.getMilliseconds() / 1000;
});

EM_ASYNC_JS(void, gs_page_wait, (double ms, int endOnKey), {
  await Module.gsPage.wait(ms, endOnKey !== 0);
});

EM_JS(int, gs_page_keys_waiting, (), {
  return Module.gsPage.keysWaiting();
});

// The oldest press as code | scan << 8, or -1 when none is waiting.
EM_JS(int, gs_page_take_key, (), {
  return Module.gsPage.takeKey();
});

EM_JS(void, gs_page_present, (const std::uint8_t* rgba, int bytes), {
  Module.gsPage.present(HEAPU8.subarray(rgba, rgba + bytes));
});

EM_JS(void, gs_page_tone, (double freqHz, double startSeconds, double durationSeconds,
                           double nowSeconds), {
  Module.gsPage.tone(freqHz, startSeconds, durationSeconds, nowSeconds);
});

EM_JS(void, gs_page_program_ended, (), {
  Module.gsPage.programEnded();
});
// clang-format on

namespace gs {

namespace {
// setTimeout takes a 32-bit delay; waits for a key alone are cut into steps well inside it.
constexpr double kLongestWaitMs = 1000.0;
}  // namespace

WebHost::WebHost()
    : startMs_(emscripten_get_now()), timeOfDayAtStart_(gs_page_time_of_day_seconds()) {}

double WebHost::now() {
  return (emscripten_get_now() - startMs_) / 1000.0;
}

void WebHost::waitUntil(double t, bool endOnKey) {
  if (endOnKey && gs_page_keys_waiting() > 0) return;
  double ms = (t - now()) * 1000.0;
  if (!(ms > 0.0)) return;
  if (ms > kLongestWaitMs) ms = kLongestWaitMs;
  gs_page_wait(ms, endOnKey ? 1 : 0);
}

bool WebHost::takeKeyEvent(KeyEvent& out) {
  const int k = gs_page_take_key();
  if (k < 0) return false;
  out = KeyEvent{
      now(), KeyEventKind::Press, 0,
      KeyPress{static_cast<std::uint8_t>(k & 0xFF), static_cast<std::uint8_t>((k >> 8) & 0xFF)}};
  return true;
}

void WebHost::present(const Page& visible, const Palette& palette) {
  pageToRgba(visible, palette, rgba_.data());
  gs_page_present(rgba_.data(), static_cast<int>(rgba_.size()));
}

void WebHost::startTone(float freqHz, double startTime, double durationSeconds) {
  gs_page_tone(static_cast<double>(freqHz), startTime, durationSeconds, now());
}

void WebHost::programEnded() {
  gs_page_program_ended();
}

}  // namespace gs
