/*
 * Turns timed pictures into GIF frames one step behind: how long a picture lasts is known when a
 * different one follows, so picture() holds it in pending_ until then. emit() scales it into
 * frame_, finds what differs from canvas_ and hands that rectangle to writeFrame(), which brings
 * canvas_ up to date. The first write error stays in error_ and stops further frames until
 * finish() reports it. open() has to succeed first, and finish() writes the picture still held.
 */
#include "programs/gravelsprint-sim/gif_clip.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/display.h"

namespace gs {

namespace {

constexpr int kColors = 16;
constexpr int kAspectHeight = 240;
constexpr long kMinDelayCs = 2;
constexpr long kMaxDelayCs = 65535;

long centiseconds(double t) {
  return std::lround(t * 100.0);
}

// The EGA colour a palette entry shows (all of them are EGA colours; anything else gets the
// nearest).
std::uint8_t egaIndex(const Rgb& c) {
  const Palette& ega = egaColors();
  int best = 0;
  int bestDistance = std::numeric_limits<int>::max();
  for (int i = 0; i < kColors; ++i) {
    const Rgb& e = ega[static_cast<std::size_t>(i)];
    const int dr = e.r - c.r;
    const int dg = e.g - c.g;
    const int db = e.b - c.b;
    const int d = dr * dr + dg * dg + db * db;
    // Strictly less, so of two equally near entries the lower number wins.
    if (d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return static_cast<std::uint8_t>(best);
}

}  // namespace

// finish() clears gif_, so this closes a file whose clip was never finished; the picture still
// held is not written.
GifClip::~GifClip() {
  if (gif_ != nullptr) {
    int code = 0;
    EGifCloseFile(gif_, &code);
  }
}

void GifClip::fail(const std::string& what) {
  if (error_.empty())
    error_ = what + " (" + GifErrorString(gif_ != nullptr ? gif_->Error : 0) + ")";
}

bool GifClip::open(const std::string& path, GifClipOptions options, std::string& error) {
  options_ = options;
  width_ = kScreenWidth * options.scale;
  height_ = kAspectHeight * options.scale;
  // Stretches 200 rows over the clip's height by repeating some: at scale 1, rows 0 to 7 come from
  // 0, 0, 1, 2, 3, 4, 5, 5.
  sourceRow_.resize(static_cast<std::size_t>(height_));
  for (int y = 0; y < height_; ++y)
    sourceRow_[static_cast<std::size_t>(y)] = y * kScreenHeight / height_;
  int code = 0;
  gif_ = EGifOpenFileName(path.c_str(), false, &code);
  if (gif_ == nullptr) {
    error = GifErrorString(code);
    return false;
  }
  EGifSetGifVersion(gif_, true);
  std::array<GifColorType, kColors> colors{};
  for (int i = 0; i < kColors; ++i) {
    const Rgb& c = egaColors()[static_cast<std::size_t>(i)];
    colors[static_cast<std::size_t>(i)] = GifColorType{c.r, c.g, c.b};
  }
  ColorMapObject* map = GifMakeMapObject(kColors, colors.data());
  const bool described =
      map != nullptr && EGifPutScreenDesc(gif_, width_, height_, 8, 0, map) == GIF_OK;
  // The screen description took its own copy of the map, so this one goes whether or not the call
  // succeeded.
  GifFreeMapObject(map);
  // Loops for ever.
  const std::array<GifByteType, 3> loop{1, 0, 0};
  const bool looped = described &&
                      EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
                      EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") == GIF_OK &&
                      EGifPutExtensionBlock(gif_, 3, loop.data()) == GIF_OK &&
                      EGifPutExtensionTrailer(gif_) == GIF_OK;
  if (!looped) {
    error = GifErrorString(gif_->Error);
    return false;
  }
  // The screen is black until the game shows its first picture.
  pending_.assign(kPageSize, 0);
  pendingStartCs_ = centiseconds(options_.from);
  frame_.assign(static_cast<std::size_t>(width_) * height_, 0);
  canvas_ = frame_;
  line_.resize(static_cast<std::size_t>(width_));
  return true;
}

void GifClip::picture(const Page& visible, const Palette& palette, double t) {
  if (gif_ == nullptr || !error_.empty() || t >= options_.to) return;
  std::array<std::uint8_t, kColors> toEga{};
  for (int i = 0; i < kColors; ++i)
    toEga[static_cast<std::size_t>(i)] = egaIndex(palette[static_cast<std::size_t>(i)]);
  shown_.resize(kPageSize);
  // The mask keeps the lookup inside the 16 entries. Comparing translated colours means that a
  // palette change alone counts as a new picture, if it alters a colour in use.
  for (std::size_t i = 0; i < shown_.size(); ++i) shown_[i] = toEga[visible[i] & 0x0FU];
  if (shown_ == pending_) return;
  // Pictures from before the clip starts are clamped to its start: with from = 10, those at 3 and
  // 7 both give 1000, so the later replaces the earlier without a frame.
  const long at = centiseconds(std::max(t, options_.from));
  // When the gap is too short the start time stays, and the newer picture inherits it: after a
  // start at 100, one at 101 takes over, and a next one at 105 gives it a delay of 5.
  if (at - pendingStartCs_ >= kMinDelayCs) {
    emit(at - pendingStartCs_);
    pendingStartCs_ = at;
  }
  pending_.swap(shown_);
}

void GifClip::writeFrame(long delayCs, int left, int top, int w, int h, int transparent) {
  GraphicsControlBlock gcb{};
  // Each frame stays on the screen under the next one; partial frames and canvas_ both depend on
  // it.
  gcb.DisposalMode = DISPOSE_DO_NOT;
  gcb.UserInputFlag = false;
  gcb.DelayTime = static_cast<int>(delayCs);
  gcb.TransparentColor = transparent;
  std::array<GifByteType, 4> ext{};
  EGifGCBToExtension(&gcb, ext.data());
  if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, ext.data()) != GIF_OK ||
      EGifPutImageDesc(gif_, left, top, w, h, false, nullptr) != GIF_OK) {
    fail("cannot write a frame");
    return;
  }
  for (int y = top; y < top + h; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
    for (int x = 0; x < w; ++x) {
      const std::size_t i = row + static_cast<std::size_t>(left + x);
      // Compared before canvas_ is updated below, or every pixel would look unchanged.
      const bool same = frame_[i] == canvas_[i];
      line_[static_cast<std::size_t>(x)] = same && transparent != NO_TRANSPARENT_COLOR
                                               ? static_cast<std::uint8_t>(transparent)
                                               : frame_[i];
      canvas_[i] = frame_[i];
    }
    if (EGifPutLine(gif_, line_.data(), w) != GIF_OK) {
      fail("cannot write a frame");
      return;
    }
  }
  // Counted once all its lines are out; emit() takes a count of 0 to mean that nothing is on the
  // screen yet.
  ++frames_;
}

void GifClip::emit(long delayCs) {
  if (!error_.empty()) return;
  for (int y = 0; y < height_; ++y) {
    const std::uint8_t* src =
        pending_.data() +
        static_cast<std::size_t>(sourceRow_[static_cast<std::size_t>(y)]) * kScreenWidth;
    std::uint8_t* dst = frame_.data() + static_cast<std::size_t>(y) * width_;
    for (int x = 0; x < width_; ++x) dst[x] = src[x / options_.scale];
  }
  // Only the rectangle that changed, and in it the pixels that stayed as they were drawn in a
  // colour the changed ones do not use, made transparent: runs that the compression folds away.
  int left = width_;
  int right = -1;
  int top = height_;
  int bottom = -1;
  std::array<bool, kColors> used{};
  for (int y = 0; y < height_; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * width_;
    for (int x = 0; x < width_; ++x) {
      // The first frame counts every pixel as changed, so it covers the whole screen.
      if (frames_ > 0 && frame_[row + x] == canvas_[row + x]) continue;
      used[frame_[row + x]] = true;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  // A hold of 100000 hundredths becomes a frame of 65535 and, from the loop at the end, one of
  // 34465.
  long delay = delayCs;
  if (right < 0) {
    // Nothing changed (a picture shown again after one too short to keep): one pixel holds
    // the time.
    writeFrame(std::min(delay, kMaxDelayCs), 0, 0, 1, 1, NO_TRANSPARENT_COLOR);
  } else {
    int transparent = NO_TRANSPARENT_COLOR;
    if (frames_ > 0) {
      // Only changed pixels mark their colour as used: if they need 0 and 1, then 2 becomes
      // transparent, even where unchanged pixels have colour 2. With all 16 in use, the rectangle
      // is written in full.
      const auto free = std::find(used.begin(), used.end(), false);
      if (free != used.end()) transparent = static_cast<int>(free - used.begin());
    }
    writeFrame(std::min(delay, kMaxDelayCs), left, top, right - left + 1, bottom - top + 1,
               transparent);
  }
  // A GIF delay tops out at 655 seconds; a longer hold goes on in frames that change nothing.
  for (delay -= kMaxDelayCs; delay > 0 && error_.empty(); delay -= kMaxDelayCs)
    writeFrame(std::min(delay, kMaxDelayCs), 0, 0, 1, 1, NO_TRANSPARENT_COLOR);
}

bool GifClip::finish(double endTime, std::string& error) {
  if (gif_ == nullptr) {
    error = "not open";
    return false;
  }
  // An end before the clip's start counts as the start, and the last picture still gets the
  // minimum delay.
  const long end = centiseconds(std::min(std::max(endTime, options_.from), options_.to));
  emit(std::max(end - pendingStartCs_, kMinDelayCs));
  int code = 0;
  const bool closed = EGifCloseFile(gif_, &code) == GIF_OK;
  // Cleared even when closing failed, so the destructor does not close the file again.
  gif_ = nullptr;
  if (!closed && error_.empty())
    error_ = std::string("cannot finish the file (") + GifErrorString(code) + ")";
  error = error_;
  return error_.empty();
}

}  // namespace gs
