#pragma once
// An animated GIF of a session: the pictures as the host showed them, each held for as long as
// the game held it, in the 16 colours and at the 4:3 shape of the screen (320x240, or a whole
// multiple). GIF counts time in hundredths of a second; every picture starts at its time rounded
// to one, so the delays add up to the session's clock and a long clip does not drift. Players
// stretch delays under 2 hundredths, so pictures closer together than that give way to the later.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/host.h"

struct GifFileType;

namespace gs {

struct GifClipOptions {
  int scale = 1;  // 320x240 times this
  double from = 0.0;
  double to = std::numeric_limits<double>::infinity();
};

class GifClip {
 public:
  static constexpr int kMaxScale = 8;

  GifClip() = default;
  GifClip(const GifClip&) = delete;
  GifClip& operator=(const GifClip&) = delete;
  ~GifClip();

  // Starts the file; false with the reason in error.
  bool open(const std::string& path, GifClipOptions options, std::string& error);
  // The picture the host shows from session time t on.
  void picture(const Page& visible, const Palette& palette, double t);
  // Holds the last picture until endTime (or the clip's end) and closes the file.
  bool finish(double endTime, std::string& error);

  int width() const { return width_; }
  int height() const { return height_; }
  int framesWritten() const { return frames_; }

 private:
  using Indices = std::vector<std::uint8_t>;
  void emit(long delayCs);
  void writeFrame(long delayCs, int left, int top, int w, int h, int transparent);
  void fail(const std::string& what);

  GifFileType* gif_ = nullptr;
  GifClipOptions options_;
  int width_ = 0;
  int height_ = 0;
  std::vector<int> sourceRow_;  // of each row of the clip
  Indices pending_;             // the picture waiting for its delay, 320x200 colour numbers
  Indices shown_;
  long pendingStartCs_ = 0;
  Indices frame_;   // pending_ at the clip's size
  Indices canvas_;  // what the clip shows after the frames written so far
  std::vector<std::uint8_t> line_;
  int frames_ = 0;
  std::string error_;
};

// Between the services and any host: passes every call on, and each picture shown to the clip at
// the session time of the clock's last reading.
class GifTap final : public Host {
 public:
  GifTap(Host& inner, GifClip& clip) : inner_(inner), clip_(clip) {}

  double now() override { return last_ = inner_.now(); }
  double timeOfDayAtStart() override { return inner_.timeOfDayAtStart(); }
  void waitUntil(double t, bool endOnKey) override { inner_.waitUntil(t, endOnKey); }
  bool takeKeyEvent(KeyEvent& out) override { return inner_.takeKeyEvent(out); }
  void present(const Page& visible, const Palette& palette) override {
    clip_.picture(visible, palette, last_);
    inner_.present(visible, palette);
  }
  void startTone(float freqHz, double startTime, double durationSeconds) override {
    inner_.startTone(freqHz, startTime, durationSeconds);
  }
  bool quitRequested() override { return inner_.quitRequested(); }
  void programEnded() override { inner_.programEnded(); }

  double lastClock() const { return last_; }

 private:
  Host& inner_;
  GifClip& clip_;
  double last_ = 0.0;
};

}  // namespace gs
