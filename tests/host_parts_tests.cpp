// The real platform's pure parts: where the picture goes in the window, what each key means,
// and how the speaker sounds, all checked without a window or a sound device.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "hostkit/key_tables.h"
#include "hostkit/page_pixels.h"
#include "hostkit/pause_host.h"
#include "hostkit/tone_synth.h"
#include "hostkit/view_layout.h"
#include "platform/display.h"

namespace gs {
namespace {

// --- picture layout -------------------------------------------------------------------------

TEST(ViewLayout, WorkedSizes) {
  struct Case {
    int w, h;
    ViewLayout expected;
  };
  const std::vector<Case> cases = {
      {960, 720, {{0, 0, 960, 720}, 3, 4}},        // the window as it opens
      {1920, 1080, {{240, 0, 1440, 1080}, 5, 6}},  // bars left and right
      {800, 800, {{0, 100, 800, 600}, 3, 3}},      // bars above and below
      {640, 480, {{0, 0, 640, 480}, 2, 3}},
      {1280, 800, {{106, 0, 1067, 800}, 4, 4}},
      {320, 240, {{0, 0, 320, 240}, 1, 2}},
      {321, 10, {{154, 0, 13, 10}, 1, 1}},
      {0, 0, {{0, 0, 1, 1}, 1, 1}},  // a minimised window
  };
  for (const Case& c : cases) {
    EXPECT_EQ(layoutView(c.w, c.h), c.expected) << c.w << "x" << c.h;
  }
}

TEST(ViewLayout, ThePlayersOwnLook) {
  struct Case {
    const char* what;
    int w, h;
    ViewLook look;
    ViewLayout expected;
  };
  const ViewLook integer{Scaling::Integer, Aspect::FourByThree};
  const ViewLook integerSquare{Scaling::Integer, Aspect::Square};
  const ViewLook smooth{Scaling::Smooth, Aspect::FourByThree};
  const ViewLook square{Scaling::Sharp, Aspect::Square};
  const std::vector<Case> cases = {
      {"integer: 4 x 320x240, black around", 1920, 1080, integer, {{320, 60, 1280, 960}, 4, 5}},
      {"integer: exactly 3 x 320x240", 960, 720, integer, {{0, 0, 960, 720}, 3, 4}},
      {"integer square: 5 x 320x200, each pixel 5x5",
       1920,
       1080,
       integerSquare,
       {{160, 40, 1600, 1000}, 5, 5}},
      {"integer in a window too small for one: fitted",
       300,
       200,
       integer,
       {{16, 0, 267, 200}, 1, 1}},
      {"smooth: the sharp picture's place, filtered from the page itself",
       1920,
       1080,
       smooth,
       {{240, 0, 1440, 1080}, 1, 1}},
      {"square: 16:10, bars left and right", 1920, 1080, square, {{96, 0, 1728, 1080}, 6, 6}},
      {"square: 16:10, bars above and below", 960, 720, square, {{0, 60, 960, 600}, 3, 3}},
  };
  for (const Case& c : cases) EXPECT_EQ(layoutView(c.w, c.h, 16384, c.look), c.expected) << c.what;
  EXPECT_EQ(parseScaling("sharp"), Scaling::Sharp);
  EXPECT_EQ(parseScaling("integer"), Scaling::Integer);
  EXPECT_EQ(parseScaling("smooth"), Scaling::Smooth);
  EXPECT_EQ(parseScaling("Sharp"), std::nullopt);
  EXPECT_EQ(parseAspect("4:3"), Aspect::FourByThree);
  EXPECT_EQ(parseAspect("square"), Aspect::Square);
  EXPECT_EQ(parseAspect("16:9"), std::nullopt);
}

TEST(ViewLayout, EveryWindowSizeGetsACentredFourByThreePictureWithWholeFactors) {
  for (int w = 200; w <= 4000; w += 61) {
    for (int h = 150; h <= 2400; h += 43) {
      const ViewLayout v = layoutView(w, h);
      const ViewRect& p = v.picture;
      SCOPED_TRACE(testing::Message() << w << "x" << h);
      // 4:3 to within the rounding of one pixel.
      EXPECT_LE(std::abs(p.width * 3 - p.height * 4), 3);
      // Inside the window, touching two opposite sides, bars equal to within a pixel.
      EXPECT_TRUE(p.width == w || p.height == h);
      EXPECT_GE(p.x, 0);
      EXPECT_GE(p.y, 0);
      EXPECT_LE(std::abs((w - p.x - p.width) - p.x), 1);
      EXPECT_LE(std::abs((h - p.y - p.height) - p.y), 1);
      // The sharp image is the smallest whole multiple of the page that covers the picture,
      // so the linear pass only shrinks, by less than one source pixel's worth.
      EXPECT_GE(320 * v.scaleX, p.width);
      EXPECT_LT(320 * (v.scaleX - 1), p.width);
      EXPECT_GE(200 * v.scaleY, p.height);
      EXPECT_LT(200 * (v.scaleY - 1), p.height);
    }
  }
}

TEST(ViewLayout, SharpImageStaysWithinTheRenderersTextureLimit) {
  const ViewLayout v = layoutView(7680, 4320, 2048);
  EXPECT_EQ(v.picture, (ViewRect{960, 0, 5760, 4320}));
  EXPECT_EQ(v.scaleX, 6);  // 1920 of 2048
  EXPECT_EQ(v.scaleY, 10);
}

// --- pixels ---------------------------------------------------------------------------------

TEST(PagePixels, WindowAndCanvasShowTheSameColours) {
  Page page{};
  for (std::size_t i = 0; i < page.size(); ++i) page[i] = static_cast<std::uint8_t>(i % 16);
  Palette palette = egaColors();
  palette[0] = egaColors()[8];  // attribute 0 shows the background colour
  std::vector<std::uint32_t> argb(kPageSize + 7 * kScreenHeight, 0);
  std::vector<std::uint8_t> rgba(kPageSize * 4, 0);
  pageToArgb(page, palette, argb.data(), kScreenWidth + 7);
  pageToRgba(page, palette, rgba.data());
  for (int y = 0; y < kScreenHeight; y += 37) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const auto i = static_cast<std::size_t>(y * kScreenWidth + x);
      const Rgb c = palette[page[i]];
      const std::uint32_t expected =
          0xFF000000U | std::uint32_t{c.r} << 16U | std::uint32_t{c.g} << 8U | c.b;
      ASSERT_EQ(argb[static_cast<std::size_t>(y * (kScreenWidth + 7) + x)], expected) << x;
      ASSERT_EQ(rgba[i * 4], c.r);
      ASSERT_EQ(rgba[i * 4 + 1], c.g);
      ASSERT_EQ(rgba[i * 4 + 2], c.b);
      ASSERT_EQ(rgba[i * 4 + 3], 0xFF);
    }
  }
  EXPECT_EQ(argb[0], 0xFF555555U);
}

// --- keys -----------------------------------------------------------------------------------

KeyDownMeaning pressOf(std::uint8_t code, std::uint8_t scan = 0) {
  return {KeyAction::Press, KeyPress{code, scan}};
}
const KeyDownMeaning kIgnored{};
const KeyDownMeaning kToggle{KeyAction::ToggleFullscreen, {}};

TEST(KeyMap, KeyDownTable) {
  const KeyModifiers none;
  const KeyModifiers numLock{.numLock = true};
  const KeyModifiers leftAlt{.leftAlt = true};
  const KeyModifiers altGr{.altGr = true};
  struct Case {
    const char* name;
    HostKey key;
    KeyModifiers mod;
    bool repeat;
    KeyDownMeaning expected;
  };
  const std::vector<Case> cases = {
      {"Esc", HostKey::Escape, none, false, pressOf(27)},
      {"Enter", HostKey::Enter, none, false, pressOf(13)},
      {"keypad Enter", HostKey::KeypadEnter, numLock, false, pressOf(13)},
      {"Backspace", HostKey::Backspace, none, false, pressOf(8)},
      {"Up", HostKey::Up, none, false, pressOf(0, 72)},
      {"Left", HostKey::Left, none, false, pressOf(0, 75)},
      {"Right", HostKey::Right, none, false, pressOf(0, 77)},
      {"Down", HostKey::Down, none, false, pressOf(0, 80)},
      {"Right held (repeat)", HostKey::Right, none, true, pressOf(0, 77)},
      {"Backspace held", HostKey::Backspace, none, true, pressOf(8)},
      {"Alt+Up", HostKey::Up, leftAlt, false, pressOf(0, 72)},
      {"keypad 8, Num Lock off", HostKey::KeypadUp, none, false, pressOf(0, 72)},
      {"keypad 4, Num Lock off", HostKey::KeypadLeft, none, false, pressOf(0, 75)},
      {"keypad 6, Num Lock off", HostKey::KeypadRight, none, true, pressOf(0, 77)},
      {"keypad 2, Num Lock off", HostKey::KeypadDown, none, false, pressOf(0, 80)},
      {"keypad 8, Num Lock on (a digit, sent as text)", HostKey::KeypadUp, numLock, false,
       kIgnored},
      {"F11", HostKey::FullscreenToggle, none, false, kToggle},
      {"F11 held", HostKey::FullscreenToggle, none, true, kIgnored},
      {"Alt+Enter", HostKey::Enter, leftAlt, false, kToggle},
      {"AltGr+keypad Enter", HostKey::KeypadEnter, altGr, false, kToggle},
      {"Alt+Enter held", HostKey::Enter, leftAlt, true, kIgnored},
      {"F12", HostKey::Picture, none, false, {KeyAction::TakePicture, {}}},
      {"F12 held: one picture", HostKey::Picture, none, true, kIgnored},
      {"Pause", HostKey::Pause, none, false, {KeyAction::Press, kPausePress}},
      {"Pause held: one pause, not a pause and its end", HostKey::Pause, none, true, kIgnored},
      {"any other key (letters come as text)", HostKey::Other, none, false, kIgnored},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(translateKeyDown(c.key, c.mod, c.repeat), c.expected) << c.name;
  }
}

TEST(KeyMap, TypedTextAsThePcKeyboardGaveIt) {
  struct Case {
    const char* text;
    std::vector<std::uint8_t> codes;
  };
  const std::vector<Case> cases = {
      {"e", {'e'}},
      {"E", {'E'}},  // case as typed: the menus act on lower case only
      {"12.5", {'1', '2', '.', '5'}},
      {" ", {' '}},
      {"~", {'~'}},
      {"\xc3\xa9", {130}},               // é
      {"\xc3\xbc\xc3\x9c", {129, 154}},  // ü Ü
      {"\xc3\x9f", {225}},               // ß
      {"\xc2\xa3", {156}},               // £
      {"\xe2\x82\xac", {}},              // € was not on the PC
      {"\xe6\x97\xa5", {}},              // nor a CJK character
      {"a\xff"
       "b",
       {'a', 'b'}},  // a broken byte is skipped
      {"\xc3", {}},  // and a cut-off sequence
      {"", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> codes;
    for (const KeyPress& k : pressesForText(c.text)) {
      EXPECT_EQ(k.scan, 0);
      codes.push_back(k.code);
    }
    EXPECT_EQ(codes, c.codes) << c.text;
  }
}

TEST(KeyMap, TextWithLeftAltHeldIsNotTyped) {
  EXPECT_TRUE(textIsTyped(KeyModifiers{}));
  EXPECT_TRUE(textIsTyped(KeyModifiers{.numLock = true}));
  EXPECT_TRUE(textIsTyped(KeyModifiers{.altGr = true}));  // AltGr types @, { and the like
  EXPECT_FALSE(textIsTyped(KeyModifiers{.leftAlt = true}));
  EXPECT_FALSE(textIsTyped(KeyModifiers{.leftAlt = true, .altGr = true}));
}

// --- the speaker ----------------------------------------------------------------------------

std::vector<float> renderAll(ToneSynth& synth, std::size_t n) {
  std::vector<float> out(n, 123.0F);
  // In uneven pieces, as the audio callback may ask.
  std::size_t at = 0;
  std::size_t piece = 1;
  while (at < n) {
    const std::size_t len = std::min(piece, n - at);
    synth.render(std::span<float>(out.data() + at, len));
    at += len;
    piece = piece * 3 % 1000 + 1;
  }
  return out;
}

struct ToneAt {
  float hz;
  std::int64_t start, end;
};

// Plays the tones as the host hands them over: each one queued shortly before it is due, never
// the whole run at once.
std::vector<float> play(ToneSynth& synth, const std::vector<ToneAt>& tones, std::size_t total) {
  std::vector<float> out(total, 123.0F);
  std::size_t at = 0;
  const auto renderTo = [&](std::size_t to) {
    synth.render(std::span<float>(out.data() + at, to - at));
    at = to;
  };
  for (const ToneAt& t : tones) {
    EXPECT_EQ(synth.schedule(t.hz, t.start, t.end), t.start);
    renderTo(static_cast<std::size_t>(t.start));
  }
  renderTo(total);
  return out;
}

// Sign changes between `from` and `to`, located to a fraction of a sample.
std::vector<double> zeroCrossings(const std::vector<float>& s, std::size_t from, std::size_t to) {
  std::vector<double> at;
  for (std::size_t i = from + 1; i < to; ++i) {
    if ((s[i - 1] < 0.0F) != (s[i] < 0.0F)) {
      at.push_back(static_cast<double>(i - 1) + s[i - 1] / (s[i - 1] - s[i]));
    }
  }
  return at;
}

// Power of the signal's component at freqHz (Goertzel).
double powerAt(const std::vector<float>& s, std::size_t from, std::size_t to, double freqHz) {
  const double w = 2.0 * std::numbers::pi * freqHz / ToneSynth::kDefaultRateHz;
  const double coeff = 2.0 * std::cos(w);
  double s1 = 0.0;
  double s2 = 0.0;
  for (std::size_t i = from; i < to; ++i) {
    const double s0 = s[i] + coeff * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return s1 * s1 + s2 * s2 - coeff * s1 * s2;
}

TEST(ToneSynth, FrequencyByZeroCrossings) {
  for (const float hz : {37.0F, 100.0F, 440.0F, 1000.0F, 2873.5F, 8000.0F, 15000.0F, 19000.0F}) {
    ToneSynth synth;
    synth.schedule(hz, 1000, 1000 + 48000);
    const std::vector<float> s = renderAll(synth, 50000);
    const std::vector<double> c = zeroCrossings(s, 1100, 1000 + 48000 - 100);
    ASSERT_GT(c.size(), 2U) << hz;
    const double measured = (static_cast<double>(c.size()) - 1.0) / (2.0 * (c.back() - c.front())) *
                            ToneSynth::kDefaultRateHz;
    EXPECT_NEAR(measured, hz, hz * 1e-4) << hz;
  }
}

TEST(ToneSynth, DurationsAreExactToTheSample) {
  // The tone's edges cross half its amplitude exactly at its first and after its last sample.
  struct Case {
    float hz;
    std::int64_t start, length;
  };
  const std::vector<Case> cases = {
      {37, 500, 100},   {37, 501, 257}, {37, 777, 648},    {100, 600, 4800},
      {100, 600, 4801}, {50, 640, 959}, {440, 1234, 1000}, {440, 999, 12345},
  };
  for (const Case& c : cases) {
    ToneSynth synth;
    EXPECT_EQ(synth.schedule(c.hz, c.start, c.start + c.length), c.start);
    const std::vector<float> s =
        renderAll(synth, static_cast<std::size_t>(c.start + c.length + 100));
    const float half = synth.amplitude() / 2;
    std::int64_t first = -1;
    std::int64_t last = -1;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (std::abs(s[i]) > half) {
        if (first < 0) first = static_cast<std::int64_t>(i);
        last = static_cast<std::int64_t>(i);
      }
    }
    EXPECT_EQ(first, c.start) << c.hz << " Hz, " << c.length;
    EXPECT_EQ(last + 1 - first, c.length) << c.hz << " Hz, " << c.length;
  }
}

TEST(ToneSynth, ToneAboveTheCutoffIsSilence) {
  for (const float hz : {20000.0F, 25000.0F, 32767.0F}) {
    ToneSynth synth;
    synth.schedule(hz, 100, 10100);
    for (const float v : renderAll(synth, 12000)) ASSERT_EQ(v, 0.0F) << hz;
  }
  // The title's gaps: a 25000 Hz tone between two notes is a pause between them.
  ToneSynth synth;
  synth.schedule(100, 100, 5000);
  synth.schedule(25000, 5000, 8000);
  synth.schedule(100, 8000, 12000);
  const std::vector<float> s = renderAll(synth, 13000);
  for (std::size_t i = 5000 + ToneSynth::kStepHalfWidth; i < 8000 - ToneSynth::kStepHalfWidth; ++i)
    ASSERT_EQ(s[i], 0.0F) << i;
  EXPECT_GT(std::abs(s[4000]), synth.amplitude() / 2);
  EXPECT_GT(std::abs(s[9000]), synth.amplitude() / 2);
}

TEST(ToneSynth, NoDirectCurrent) {
  // Symmetric around zero while it sounds...
  std::vector<ToneAt> tones = {{440, 100, 100 + 48000}};
  // ...and after a run of odd-length tones with gaps between them, silence is exactly zero, not
  // a leftover offset.
  std::int64_t t = 50000;
  for (int i = 0; i < 40; ++i) {
    const std::int64_t len = 97 + 31 * i;
    tones.push_back({static_cast<float>(150 + 37 * i), t, t + len});
    t += len + (i % 2) * 50;
  }
  ToneSynth synth;
  const std::vector<float> s = play(synth, tones, static_cast<std::size_t>(t + 5000));
  for (std::size_t i = 0; i < 100 - ToneSynth::kStepHalfWidth; ++i) ASSERT_EQ(s[i], 0.0F);
  double sum = 0.0;
  // 440 whole periods of 440 Hz.
  for (std::size_t i = 100; i < 100 + 48000; ++i) sum += s[i];
  EXPECT_LT(std::abs(sum / 48000.0), 1e-3 * synth.amplitude());
  for (auto i = static_cast<std::size_t>(t + ToneSynth::kStepHalfWidth); i < s.size(); ++i)
    ASSERT_EQ(s[i], 0.0F) << i;
}

TEST(ToneSynth, ToneWithoutAGapCarriesTheWaveOn) {
  // Split in two, a tone sounds exactly as it does in one piece.
  ToneSynth whole;
  whole.schedule(440, 1000, 3000);
  ToneSynth split;
  split.schedule(440, 1000, 2000);
  split.schedule(440, 2000, 3000);
  const std::vector<float> a = renderAll(whole, 3100);
  const std::vector<float> b = renderAll(split, 3100);
  for (std::size_t i = 0; i < a.size(); ++i) ASSERT_NEAR(a[i], b[i], 1e-6) << i;

  // A new pitch takes over at the end of the half-cycle under way: 100 Hz (half-cycles of 240
  // samples) for 100 samples, then 1000 Hz (24 samples).
  ToneSynth synth;
  synth.schedule(100, 1000, 1100);
  synth.schedule(1000, 1100, 2000);
  const std::vector<double> c = zeroCrossings(renderAll(synth, 2100), 1010, 1990);
  ASSERT_GE(c.size(), 10U);
  for (std::size_t k = 0; k < 10; ++k) EXPECT_NEAR(c[k], 999.5 + 240 + 24.0 * k, 0.05) << k;
}

TEST(ToneSynth, ASliverOfAGapLeftByALateFrameIsNoDropout) {
  // A reversing car's engine: 0.3-tick tones (791 samples) a little shorter than the refresh
  // they wait for, so each one starts 9 samples after the last ended.
  ToneSynth bridged;
  ToneSynth whole;
  std::int64_t at = 1000;
  for (int k = 0; k < 20; ++k) {
    bridged.schedule(440, at, at + 791);
    at += 800;
  }
  whole.schedule(440, 1000, at - 9);
  const std::vector<float> a = renderAll(bridged, static_cast<std::size_t>(at + 100));
  const std::vector<float> b = renderAll(whole, static_cast<std::size_t>(at + 100));
  for (std::size_t i = 0; i < a.size(); ++i) ASSERT_NEAR(a[i], b[i], 1e-6) << i;

  // A real pause stays a pause: 3 ms between two tones is silence.
  ToneSynth paused;
  paused.schedule(440, 1000, 2000);
  paused.schedule(440, 2144, 3000);
  const std::vector<float> c = renderAll(paused, 3100);
  for (std::size_t i = 2000 + 20; i < 2144 - 20; ++i) ASSERT_EQ(c[i], 0.0F) << i;
}

TEST(ToneSynth, RunOfShortTonesHasNoOffset) {
  // The race's engine: one 0.5-tick tone per frame, back to back, at a pitch that follows the
  // speed, here steady at 200 Hz and then changing. Restarting each 200 Hz tone (5.49 periods)
  // on the same half-cycle would leave almost half a period over each time and lift the mean by
  // nearly a tenth of the amplitude.
  std::vector<ToneAt> tones;
  std::int64_t t = 1000;
  for (int i = 0; i < 200; ++i) {
    const std::int64_t len = 1318 + (i % 3 == 0 ? 1 : 0);
    const int hz = i < 100 ? 200 : 60 + (i * 7) % 340;
    tones.push_back({static_cast<float>(hz), t, t + len});
    t += len;
  }
  ToneSynth synth;
  const std::vector<float> s = play(synth, tones, static_cast<std::size_t>(t + 100));
  double sum = 0.0;
  for (std::size_t i = 1000; i < static_cast<std::size_t>(t); ++i) sum += s[i];
  EXPECT_LT(std::abs(sum / static_cast<double>(t - 1000)), 0.005 * synth.amplitude());
}

TEST(ToneSynth, NothingFoldsBackBelowNyquist) {
  // A naive 7 kHz square puts its 5th, 7th and 9th harmonics (35, 49, 63 kHz) back at 13, 1
  // and 15 kHz, only 14 to 19 dB under the fundamental.
  ToneSynth synth;
  synth.schedule(7000, 100, 100 + 48000);
  const std::vector<float> s = renderAll(synth, 48200);
  const double fundamental = powerAt(s, 1000, 47000, 7000);
  for (const double alias : {13000.0, 1000.0, 15000.0}) {
    const double db = 10.0 * std::log10(powerAt(s, 1000, 47000, alias) / fundamental);
    EXPECT_LT(db, -60.0) << alias;
  }
}

TEST(ToneSynth, LateOrOverlappingTonesMoveLaterAndKeepTheirLength) {
  ToneSynth synth;
  renderAll(synth, 1000);
  ASSERT_EQ(synth.position(), 1000);
  // Asked to start on a sample already played: the whole tone moves to the first free sample.
  EXPECT_EQ(synth.schedule(440, 900, 1900), synth.earliestStart());
  const std::int64_t firstEnd = synth.earliestStart() + 1000;
  // Overlapping the one before by a sample: starts right where it ends.
  EXPECT_EQ(synth.schedule(440, firstEnd - 1, firstEnd + 499), firstEnd);
  // An empty tone changes nothing.
  EXPECT_EQ(synth.schedule(440, 5000, 5000), 5000);
  EXPECT_EQ(synth.schedule(440, firstEnd + 500, firstEnd + 600), firstEnd + 500);
}

}  // namespace
}  // namespace gs
