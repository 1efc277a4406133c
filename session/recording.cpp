#include "session/recording.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

#include "hostkit/crc32.h"
#include "platform/keyboard.h"

#ifndef GS_GAME_VERSION
#error "GS_GAME_VERSION is the project's version, defined by the build"
#endif

namespace gs {

namespace {

// Eight bytes that no text file starts with; the line ends and the Ctrl-Z show a copy that
// changed line endings on the way.
constexpr std::array<std::uint8_t, 8> kMagic{'G', 'S', 'R', 'E', 'C', 0x0D, 0x0A, 0x1A};
constexpr std::size_t kMaxHeaderText = 64;
constexpr std::size_t kMaxBlockPayload = 1U << 20U;
constexpr std::uint8_t kLastBlock = 1;
constexpr std::uint8_t kKeyEventKinds = 5;

// Readings this far from zero are written raw: their nanoseconds, and the differences of two
// of them, stay far inside 64 bits.
constexpr double kMaxNanosecondSeconds = 1e9;
constexpr std::int64_t kMaxNanoseconds = 1'000'000'000'000'000'000;
constexpr double kNanosecondsPerSecond = 1e9;
// No host's clock reads more than centuries since it started; the game's arithmetic on times is
// exact far beyond that, and a replay of a file that says otherwise stops.
constexpr double kMaxClockSeconds = 1e10;

// A local time of day reads up to this (not included): the last minute of a day with a leap
// second has 61 seconds, and a host hands on what the system's clock says then.
constexpr double kDaySeconds = 86401.0;

// The codes of a time: the guess itself, the raw double, or nanoseconds past the guess.
constexpr std::uint64_t kTimeIsGuess = 0;
constexpr std::uint64_t kTimeRaw = 1;
constexpr std::uint64_t kTimeNanoseconds = 2;

using Bytes = std::vector<std::uint8_t>;

void putVarint(Bytes& out, std::uint64_t v) {
  while (v >= 0x80U) {
    out.push_back(static_cast<std::uint8_t>(v | 0x80U));
    v >>= 7U;
  }
  out.push_back(static_cast<std::uint8_t>(v));
}

void putU32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8U * i)));
}

std::uint64_t bitsOf(double v) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

double doubleOf(std::uint64_t bits) {
  double v = 0.0;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

std::uint64_t zigzag(std::int64_t v) {
  return (static_cast<std::uint64_t>(v) << 1U) ^ (v < 0 ? ~std::uint64_t{0} : 0);
}

std::int64_t unzigzag(std::uint64_t v) {
  return static_cast<std::int64_t>(v >> 1U) ^ -static_cast<std::int64_t>(v & 1U);
}

std::optional<std::int64_t> nearestNanoseconds(double t) {
  if (!(std::fabs(t) <= kMaxNanosecondSeconds)) return std::nullopt;
  return std::llround(t * kNanosecondsPerSecond);
}

double fromNanoseconds(std::int64_t ns) {
  return static_cast<double>(ns) / kNanosecondsPerSecond;
}

void putTime(Bytes& out, double t, double guess) {
  if (bitsOf(t) == bitsOf(guess)) {
    putVarint(out, kTimeIsGuess);
    return;
  }
  const auto ns = nearestNanoseconds(t);
  const auto base = nearestNanoseconds(guess);
  if (ns && base && fromNanoseconds(*ns) == t) {
    putVarint(out, kTimeNanoseconds + zigzag(*ns - *base));
    return;
  }
  putVarint(out, kTimeRaw);
  const std::uint64_t bits = bitsOf(t);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8U * i)));
}

// Reads bytes [pos, end) of a buffer; every read says whether the bytes were there.
class Cursor {
 public:
  Cursor(const std::string& bytes, std::size_t pos, std::size_t end)
      : data_(reinterpret_cast<const std::uint8_t*>(bytes.data())), pos_(pos), end_(end) {}

  std::size_t pos() const { return pos_; }
  bool atEnd() const { return pos_ >= end_; }

  bool varint(std::uint64_t& v) {
    v = 0;
    for (unsigned shift = 0; shift < 64; shift += 7) {
      if (pos_ >= end_) return false;
      const std::uint8_t b = data_[pos_++];
      // The tenth byte holds the top bit only.
      if (shift == 63 && b > 1) return false;
      v |= static_cast<std::uint64_t>(b & 0x7FU) << shift;
      if ((b & 0x80U) == 0) return true;
    }
    return false;
  }

  bool byte(std::uint8_t& b) {
    if (pos_ >= end_) return false;
    b = data_[pos_++];
    return true;
  }

  bool u32(std::uint32_t& v) {
    if (end_ - pos_ < 4) return false;
    v = 0;
    for (unsigned i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(data_[pos_++]) << (8U * i);
    return true;
  }

  bool u64(std::uint64_t& v) {
    if (end_ - pos_ < 8) return false;
    v = 0;
    for (unsigned i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(data_[pos_++]) << (8U * i);
    return true;
  }

  bool skip(std::size_t n) {
    if (end_ - pos_ < n) return false;
    pos_ += n;
    return true;
  }

  bool text(std::string& out, std::size_t maxLength) {
    std::uint64_t n = 0;
    if (!varint(n) || n > maxLength || end_ - pos_ < n) return false;
    out.assign(reinterpret_cast<const char*>(data_ + pos_), static_cast<std::size_t>(n));
    pos_ += static_cast<std::size_t>(n);
    return true;
  }

  const std::uint8_t* here() const { return data_ + pos_; }

 private:
  const std::uint8_t* data_;
  std::size_t pos_;
  std::size_t end_;
};

// A time as putTime wrote it; false when the bytes are not one.
bool readTime(Cursor& in, double guess, double& t) {
  std::uint64_t code = 0;
  if (!in.varint(code)) return false;
  if (code == kTimeIsGuess) {
    t = guess;
    return true;
  }
  if (code == kTimeRaw) {
    std::uint64_t bits = 0;
    if (!in.u64(bits)) return false;
    t = doubleOf(bits);
    return true;
  }
  const auto base = nearestNanoseconds(guess);
  const std::int64_t delta = unzigzag(code - kTimeNanoseconds);
  if (!base || delta > 2 * kMaxNanoseconds || delta < -2 * kMaxNanoseconds) return false;
  const std::int64_t ns = *base + delta;
  if (ns > kMaxNanoseconds || ns < -kMaxNanoseconds) return false;
  t = fromNanoseconds(ns);
  return true;
}

// The shape of a time, without its value (which needs the guess of the moment).
bool skipTime(Cursor& in) {
  std::uint64_t code = 0;
  if (!in.varint(code)) return false;
  return code != kTimeRaw || in.skip(8);
}

// Text from the file, fit for a one-line message.
std::string shown(const std::string& text) {
  std::string out;
  for (const char c : text) out.push_back(c >= ' ' && c < 127 ? c : '?');
  return out;
}

std::string byteText(std::size_t pos) {
  return "byte " + std::to_string(pos);
}

}  // namespace

std::string_view gameVersion() {
  return GS_GAME_VERSION;
}

std::optional<std::string> otherGameVersion(const RecordingHeader& header) {
  if (header.gameVersion == gameVersion()) return std::nullopt;
  return "was recorded by GRAVELSPRINT " + shown(header.gameVersion) + "; replaying it with " +
         std::string(gameVersion());
}

double ClockGuess::guess() const {
  // A wait that returned on time leaves the clock just past what it waited for; one that ended
  // early (a key, a quit) or was already past is guessed from the last reading.
  if (waited && waitedFor > last && waitedFor <= kMaxNanosecondSeconds) return waitedFor;
  return last;
}

// --- writing ---

RecordingWriter::RecordingWriter(ByteSink& sink, const RecordingHeader& header, Stopped stopped)
    : sink_(sink), stopped_(std::move(stopped)) {
  Bytes out(kMagic.begin(), kMagic.end());
  putVarint(out, header.formatVersion);
  for (const std::string* text : {&header.gameVersion, &header.keyRepeat}) {
    const std::size_t n = std::min(text->size(), kMaxHeaderText);
    putVarint(out, n);
    out.insert(out.end(), text->begin(), text->begin() + static_cast<std::ptrdiff_t>(n));
  }
  putU32(out, crc32(out.data() + kMagic.size(), out.size() - kMagic.size()));
  put(out);
}

void RecordingWriter::put(std::span<const std::uint8_t> bytes) {
  if (!ok_) return;
  if (sink_.write(bytes)) {
    written_ += bytes.size();
    return;
  }
  // Part of the block may have gone out: without it the file ends on a block boundary again,
  // and replays as a session cut off there.
  ok_ = false;
  cutBack_ = sink_.cutBack(written_);
  if (stopped_) stopped_(*this);
}

void RecordingWriter::clockRead(double t) {
  if (finished_) return;
  putTime(clockSeg_, t, clock_.guess());
  clock_.read(t);
  if (!blockHasTime_) {
    blockStart_ = t;
    blockHasTime_ = true;
  }
  const std::size_t bytes = clockSeg_.size() + keySeg_.size() + quitSeg_.size();
  if (t - blockStart_ >= kBlockSeconds || bytes >= kBlockBytes) endBlock();
}

void RecordingWriter::waitAsked(double t) {
  clock_.wait(t);
  if (t - clock_.last >= kBlockSeconds) endBlock();
}

void RecordingWriter::timeOfDayRead(double secondsSinceMidnight) {
  if (finished_) return;
  putTime(timeOfDaySeg_, secondsSinceMidnight, timeOfDay_);
  timeOfDay_ = secondsSinceMidnight;
}

void RecordingWriter::keyEventTaken(const KeyEvent* event) {
  if (finished_) return;
  if (event == nullptr) {
    ++noKeyRun_;
    return;
  }
  putVarint(keySeg_, noKeyRun_ << 1U | 1U);
  noKeyRun_ = 0;
  keySeg_.push_back(static_cast<std::uint8_t>(event->kind));
  putTime(keySeg_, event->time, clock_.last);
  putVarint(keySeg_, event->key);
  keySeg_.push_back(event->press.code);
  keySeg_.push_back(event->press.scan);
}

void RecordingWriter::quitAsked(bool quit) {
  if (finished_) return;
  if (quitRun_ > 0 && quit != quitValue_) {
    putVarint(quitSeg_, quitRun_ << 1U | (quitValue_ ? 1U : 0U));
    quitRun_ = 0;
  }
  quitValue_ = quit;
  ++quitRun_;
}

void RecordingWriter::flushRuns() {
  if (noKeyRun_ > 0) putVarint(keySeg_, noKeyRun_ << 1U);
  noKeyRun_ = 0;
  if (quitRun_ > 0) putVarint(quitSeg_, quitRun_ << 1U | (quitValue_ ? 1U : 0U));
  quitRun_ = 0;
}

void RecordingWriter::closeBlock(bool last) {
  flushRuns();
  Bytes payload;
  putVarint(payload, blockIndex_++);
  payload.push_back(last ? kLastBlock : 0);
  for (Bytes* seg : {&timeOfDaySeg_, &clockSeg_, &keySeg_, &quitSeg_}) {
    putVarint(payload, seg->size());
    payload.insert(payload.end(), seg->begin(), seg->end());
    seg->clear();
  }
  block_.clear();
  putVarint(block_, payload.size());
  block_.insert(block_.end(), payload.begin(), payload.end());
  putU32(block_, crc32(payload.data(), payload.size()));
  put(block_);
  blockHasTime_ = false;
}

void RecordingWriter::endBlock() {
  if (finished_) return;
  const bool empty = timeOfDaySeg_.empty() && clockSeg_.empty() && keySeg_.empty() &&
                     quitSeg_.empty() && noKeyRun_ == 0 && quitRun_ == 0;
  if (!empty) closeBlock(false);
}

void RecordingWriter::finish() {
  if (finished_) return;
  closeBlock(true);
  finished_ = true;
}

// --- reading ---

namespace {

// A block's length needs at most this many bytes.
constexpr std::size_t kMaxVarintBytes = 10;

const std::uint8_t* dataOf(const std::string& bytes) {
  return reinterpret_cast<const std::uint8_t*>(bytes.data());
}

std::string blockPlace(std::size_t index, std::size_t at) {
  return " (block " + std::to_string(index) + " at " + byteText(at) + ")";
}

// The four segments' bounds in a payload, read from p on; false when one runs past it.
bool readSegments(Cursor& p, std::size_t payloadEnd, RecordingReader::Block& blk) {
  for (RecordingReader::Segment* seg : {&blk.timeOfDay, &blk.clock, &blk.keys, &blk.quits}) {
    std::uint64_t n = 0;
    if (!p.varint(n) || n > payloadEnd - p.pos()) return false;
    seg->begin = p.pos();
    seg->end = seg->begin + static_cast<std::size_t>(n);
    p.skip(static_cast<std::size_t>(n));
  }
  return true;
}

// What a segment's items are made of, checked without their values; the item's start in p when
// one is broken.
const char* brokenItems(const std::string& b, const RecordingReader::Block& blk, Cursor& p) {
  for (const RecordingReader::Segment* seg : {&blk.timeOfDay, &blk.clock}) {
    Cursor s(b, seg->begin, seg->end);
    while (!s.atEnd()) {
      p = s;
      if (!skipTime(s)) return "a broken time";
    }
  }
  for (Cursor s(b, blk.keys.begin, blk.keys.end); !s.atEnd();) {
    p = s;
    std::uint64_t v = 0;
    std::uint8_t kind = 0;
    std::uint64_t key = 0;
    if (!s.varint(v) || v == 0) return "a broken key run";
    if ((v & 1U) == 0) continue;
    if (!s.byte(kind) || kind >= kKeyEventKinds) return "an unknown kind of key event";
    if (!skipTime(s) || !s.varint(key) || key > 0xFFFFFFFFU || !s.skip(2))
      return "a broken key event";
  }
  for (Cursor s(b, blk.quits.begin, blk.quits.end); !s.atEnd();) {
    p = s;
    std::uint64_t v = 0;
    if (!s.varint(v) || (v >> 1U) == 0) return "a broken quit run";
  }
  return nullptr;
}

// Seconds to the hundredth, the same in every locale.
std::string secondsText(double t) {
  const long long cs = std::llround(std::clamp(t, 0.0, kMaxClockSeconds) * 100.0);
  const long long part = cs % 100;
  return std::to_string(cs / 100) + (part < 10 ? ".0" : ".") + std::to_string(part);
}

}  // namespace

bool RecordingReader::Block::empty() const {
  return timeOfDay.begin == timeOfDay.end && clock.begin == clock.end && keys.begin == keys.end &&
         quits.begin == quits.end;
}

RecordingLoader::Step RecordingLoader::refuse(std::string why) {
  error_ = std::move(why);
  return Step::Refused;
}

void RecordingLoader::reserve(std::size_t bytes) {
  r_.bytes_.reserve(std::min(bytes, kMaxRecordingBytes));
}

bool RecordingLoader::add(std::string_view bytes) {
  if (!error_.empty()) return false;
  if (bytes.size() > kMaxRecordingBytes - r_.bytes_.size()) {
    refuse("is too large to be a recording (over " + std::to_string(kMaxRecordingBytes >> 20U) +
           " MiB)");
    return false;
  }
  r_.bytes_.append(bytes);
  return scan();
}

bool RecordingLoader::scan() {
  while (true) {
    const Step step = headerDone_ ? checkBlock() : checkHeader();
    if (step != Step::Done) return step == Step::MoreBytes;
  }
}

RecordingLoader::Step RecordingLoader::checkHeader() {
  const std::string& b = r_.bytes_;
  const std::size_t magicSeen = std::min(b.size(), kMagic.size());
  if (std::memcmp(b.data(), kMagic.data(), magicSeen) != 0)
    return refuse("is not a GRAVELSPRINT recording");
  if (b.size() < kMagic.size()) return Step::MoreBytes;

  // Bytes that run out are a header still to come (or cut); a length past the limit is damage.
  Cursor in(b, kMagic.size(), b.size());
  const auto cutOrCorrupt = [&] {
    return in.atEnd() ? Step::MoreBytes : refuse("has a corrupt header");
  };
  std::uint64_t version = 0;
  if (!in.varint(version)) return cutOrCorrupt();
  if (version != kRecordingFormatVersion)
    return refuse("is a recording of format version " + std::to_string(version) +
                  "; this build reads version " + std::to_string(kRecordingFormatVersion));
  for (std::string* text : {&r_.header_.gameVersion, &r_.header_.keyRepeat}) {
    std::uint64_t n = 0;
    if (!in.varint(n)) return cutOrCorrupt();
    if (n > kMaxHeaderText) return refuse("has a corrupt header");
    if (!in.skip(static_cast<std::size_t>(n))) return Step::MoreBytes;
    text->assign(b, in.pos() - static_cast<std::size_t>(n), static_cast<std::size_t>(n));
  }
  const std::size_t headerEnd = in.pos();
  std::uint32_t headerCrc = 0;
  if (!in.u32(headerCrc)) return Step::MoreBytes;
  if (headerCrc != crc32(dataOf(b) + kMagic.size(), headerEnd - kMagic.size()))
    return refuse("has a corrupt header");
  if (!parseKeyRepeat(r_.header_.keyRepeat)) return refuse("has an unknown key repeat setting");
  r_.header_.formatVersion = kRecordingFormatVersion;
  headerDone_ = true;
  checked_ = r_.firstBlock_ = in.pos();
  return Step::Done;
}

// The next block, once it is whole: it passes its check, and comes in its place.
RecordingLoader::Step RecordingLoader::checkBlock() {
  const std::string& b = r_.bytes_;
  const std::size_t at = checked_;
  if (at >= b.size()) return Step::MoreBytes;
  // (Made only for a message: a file may hold millions of blocks.)
  const auto where = [&] { return blockPlace(r_.blocks_, at); };
  if (r_.ending_ == RecordingReader::Ending::Finished)
    return refuse("has data after its end mark, at " + byteText(at));

  Cursor frame(b, at, b.size());
  std::uint64_t length = 0;
  const bool lengthRead = frame.varint(length);
  if (!lengthRead && frame.atEnd() && b.size() - at < kMaxVarintBytes) return Step::MoreBytes;
  if (!lengthRead || length > kMaxBlockPayload)
    return refuse("is corrupt at " + byteText(at) + where() + ": a block cannot be so long");
  const std::size_t payloadAt = frame.pos();
  if (b.size() - payloadAt < length + 4) return Step::MoreBytes;
  const auto payloadEnd = static_cast<std::size_t>(payloadAt + length);
  frame.skip(static_cast<std::size_t>(length));
  std::uint32_t crc = 0;
  frame.u32(crc);
  if (crc != crc32(dataOf(b) + payloadAt, static_cast<std::size_t>(length)))
    return refuse("is corrupt" + where() + ": the block fails its check");

  // The payload: its number, its flags and the four segments, each of whole items.
  Cursor p(b, payloadAt, payloadEnd);
  const auto bad = [&](const char* what) {
    return refuse("is corrupt at " + byteText(p.pos()) + where() + ": " + what);
  };
  std::uint64_t index = 0;
  std::uint8_t flags = 0;
  if (!p.varint(index) || !p.byte(flags)) return bad("no block number");
  if (index != r_.blocks_) return bad("a block is missing or out of place");
  if ((flags & ~kLastBlock) != 0) return bad("unknown block flags");
  RecordingReader::Block blk;
  if (!readSegments(p, payloadEnd, blk)) return bad("a segment runs past its block");
  if (!p.atEnd()) return bad("bytes after the last segment");
  if (const char* broken = brokenItems(b, blk, p)) return bad(broken);

  ++r_.blocks_;
  if (!blk.empty()) r_.busyBlocks_ = r_.blocks_;
  if ((flags & kLastBlock) != 0) r_.ending_ = RecordingReader::Ending::Finished;
  checked_ = frame.pos();
  return Step::Done;
}

std::optional<RecordingReader> RecordingLoader::finish(std::string& error) {
  const std::string& b = r_.bytes_;
  if (!error_.empty()) {
    error = error_;
    return std::nullopt;
  }
  if (b.empty()) {
    error = "is empty, not a GRAVELSPRINT recording";
    return std::nullopt;
  }
  if (!headerDone_) {
    error = "is truncated inside its header (" + std::to_string(b.size()) + " bytes)";
    return std::nullopt;
  }
  // A block the bytes end inside is left out: the whole ones before it replay.
  if (checked_ < b.size()) {
    r_.ending_ = RecordingReader::Ending::CutInsideBlock;
    r_.cut_ = RecordingReader::Cut{r_.blocks_, checked_, b.size() - checked_};
    r_.bytes_.resize(checked_);
  }
  return std::move(r_);
}

std::optional<RecordingReader> RecordingReader::open(std::string bytes, std::string& error) {
  RecordingLoader loader;
  if (bytes.size() <= kMaxRecordingBytes) {
    loader.r_.bytes_ = std::move(bytes);
    loader.scan();
  } else {
    loader.add(bytes);
  }
  return loader.finish(error);
}

std::string cutOffNote(const RecordingReader& reader) {
  std::string where;
  if (reader.ending() == RecordingReader::Ending::CutInsideBlock) {
    const RecordingReader::Cut& c = reader.cut();
    where = ", " + std::to_string(c.bytes) + " bytes into block " + std::to_string(c.block) +
            " at " + byteText(c.offset) + ", which is left out";
  } else if (reader.blocks() == 0) {
    where = " before its first block, at " + byteText(reader.size());
  } else {
    where =
        ", after block " + std::to_string(reader.blocks() - 1) + " at " + byteText(reader.size());
  }
  return "ends where its session was cut off" + where + "; replayed the " +
         secondsText(reader.lastClock()) + " s it holds";
}

RecordingReader::Block RecordingReader::blockAt(std::size_t offset) const {
  // The frame was checked as the file was opened.
  Block blk;
  blk.offset = offset;
  Cursor frame(bytes_, offset, bytes_.size());
  std::uint64_t length = 0;
  frame.varint(length);
  const auto payloadEnd = static_cast<std::size_t>(frame.pos() + length);
  Cursor p(bytes_, frame.pos(), payloadEnd);
  std::uint64_t index = 0;
  std::uint8_t flags = 0;
  p.varint(index);
  p.byte(flags);
  readSegments(p, payloadEnd, blk);
  blk.last = (flags & kLastBlock) != 0;
  blk.next = payloadEnd + 4;
  return blk;
}

bool RecordingReader::fail(std::string why) {
  if (failure_.empty()) failure_ = std::move(why);
  return false;
}

RecordingReader::Segment& RecordingReader::segment(Kind kind) {
  switch (kind) {
    case kTimeOfDay:
      return current_.timeOfDay;
    case kClock:
      return current_.clock;
    case kKeys:
      return current_.keys;
    case kQuits:
      break;
  }
  return current_.quits;
}

bool RecordingReader::blockDone() const {
  const Block& c = current_;
  return c.timeOfDay.begin == c.timeOfDay.end && c.clock.begin == c.clock.end &&
         c.keys.begin == c.keys.end && c.quits.begin == c.quits.end && noKeyRun_ == 0 &&
         !keyAfterRun_ && quitRun_ == 0;
}

bool RecordingReader::exhausted() const {
  if (started_ && !blockDone()) return false;
  // The blocks not yet entered hold nothing (the end mark's block often does not).
  return (started_ ? block_ + 1 : 0) >= busyBlocks_;
}

bool RecordingReader::ready(Kind kind) {
  if (!failure_.empty()) return false;
  if (started_) {
    const Segment& s = segment(kind);
    if (s.begin < s.end) return true;
  }
  // The game has used up this kind of result in the block: it has passed the point where the
  // block was closed, so it must have used up every other kind there too.
  while (true) {
    if (started_ && !blockDone())
      return fail("does not follow the game: block " + std::to_string(block_) +
                  " still holds results when the game has gone past it (" +
                  byteText(current_.offset) + ")");
    const std::size_t next = started_ ? block_ + 1 : 0;
    if (next >= blocks_) {
      if (ending_ == Ending::Finished)
        return fail("does not follow the game: the game goes on past the recording's end");
      return false;
    }
    current_ = blockAt(started_ ? current_.next : firstBlock_);
    block_ = next;
    started_ = true;
    const Segment& s = segment(kind);
    if (s.begin < s.end) return true;
  }
}

bool RecordingReader::clockRead(double& t) {
  if (!ready(kClock)) return false;
  Segment& s = current_.clock;
  Cursor in(bytes_, s.begin, s.end);
  double v = 0.0;
  if (!readTime(in, clock_.guess(), v)) return fail("is corrupt at " + byteText(s.begin));
  if (!(v >= clock_.last))
    return fail("is corrupt at " + byteText(s.begin) + ": the clock runs backwards");
  if (v > kMaxClockSeconds)
    return fail("is corrupt at " + byteText(s.begin) + ": no clock reads so far");
  s.begin = in.pos();
  clock_.read(v);
  t = v;
  return true;
}

bool RecordingReader::timeOfDayRead(double& secondsSinceMidnight) {
  if (!ready(kTimeOfDay)) return false;
  Segment& s = current_.timeOfDay;
  Cursor in(bytes_, s.begin, s.end);
  double v = 0.0;
  if (!readTime(in, timeOfDay_, v)) return fail("is corrupt at " + byteText(s.begin));
  if (!(v >= 0.0 && v < kDaySeconds))
    return fail("is corrupt at " + byteText(s.begin) + ": no such time of day");
  s.begin = in.pos();
  timeOfDay_ = v;
  secondsSinceMidnight = v;
  return true;
}

bool RecordingReader::keyEventTaken(bool& got, KeyEvent& event) {
  if (noKeyRun_ == 0 && !keyAfterRun_) {
    if (!ready(kKeys)) return false;
    Segment& s = current_.keys;
    Cursor in(bytes_, s.begin, s.end);
    std::uint64_t v = 0;
    in.varint(v);  // its shape was checked when the file was opened
    s.begin = in.pos();
    noKeyRun_ = v >> 1U;
    keyAfterRun_ = (v & 1U) != 0;
  }
  if (noKeyRun_ > 0) {
    --noKeyRun_;
    got = false;
    return true;
  }
  keyAfterRun_ = false;
  Segment& s = current_.keys;
  Cursor in(bytes_, s.begin, s.end);
  std::uint8_t kind = 0;
  std::uint64_t key = 0;
  KeyEvent e;
  in.byte(kind);
  if (!readTime(in, clock_.last, e.time) || !in.varint(key) || !in.byte(e.press.code) ||
      !in.byte(e.press.scan))
    return fail("is corrupt at " + byteText(s.begin));
  if (!(std::fabs(e.time) <= kMaxClockSeconds))
    return fail("is corrupt at " + byteText(s.begin) + ": a key event at no time");
  e.kind = static_cast<KeyEventKind>(kind);
  e.key = static_cast<std::uint32_t>(key);
  s.begin = in.pos();
  got = true;
  event = e;
  return true;
}

bool RecordingReader::quitAsked(bool& quit) {
  if (quitRun_ == 0) {
    if (!ready(kQuits)) return false;
    Segment& s = current_.quits;
    Cursor in(bytes_, s.begin, s.end);
    std::uint64_t v = 0;
    in.varint(v);
    s.begin = in.pos();
    quitRun_ = v >> 1U;
    quitValue_ = (v & 1U) != 0;
  }
  --quitRun_;
  quit = quitValue_;
  return true;
}

}  // namespace gs
