#pragma once
// A recording of a session: every result the game received through the host seam, in order.
// The game is deterministic given those results, so handing them back replays the session
// exactly, menus and all. docs/recording-format.md describes the bytes.
//
// The writer and reader work on bytes in memory: a file (recording_file.h) is a thin layer
// over them, and the browser page saves the same bytes as a download.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace gs {

inline constexpr std::uint32_t kRecordingFormatVersion = 1;

// The largest recording taken: days of play. The page learns it from here too.
inline constexpr std::size_t kMaxRecordingBytes = std::size_t{256} << 20U;

struct RecordingHeader {
  std::uint32_t formatVersion = kRecordingFormatVersion;
  std::string gameVersion;  // the game that recorded it
  std::string keyRepeat;    // the key repeat setting it played with, as keyRepeatName writes it
  friend bool operator==(const RecordingHeader&, const RecordingHeader&) = default;
};

// This build's version, which it writes into the recordings it makes.
std::string_view gameVersion();

// A recording made by another version of the game (of this format) is replayed all the same:
// most versions play a session alike, and one that does not is found as the replay leaves the
// session. For such a recording, the note to show after the file's name, "was recorded by
// GRAVELSPRINT 1.0.1; replaying it with 1.0.0"; nothing for this version's own.
std::optional<std::string> otherGameVersion(const RecordingHeader& header);

// Where the writer's bytes go: each call hands over whole blocks, so a sink that writes at once
// leaves a file that ends on a block boundary whenever the program is killed.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // False when the bytes could not all be kept (a full disk); part of them may be there. The
  // writer then cuts back and stops writing.
  virtual bool write(std::span<const std::uint8_t> bytes) = 0;
  // Takes what is kept back to its first `size` bytes: the whole blocks before a failed write,
  // so that what is left still replays. False when that fails too (or cannot be done: the
  // default, for a sink that never fails a write).
  virtual bool cutBack(std::uint64_t /*size*/) { return false; }
};

class StringSink final : public ByteSink {
 public:
  bool write(std::span<const std::uint8_t> bytes) override {
    bytes_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return true;
  }
  bool cutBack(std::uint64_t size) override {
    if (size > bytes_.size()) return false;
    bytes_.resize(static_cast<std::size_t>(size));
    return true;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// The clock readings are told apart from a guess both sides can make: the last reading, or the
// time the game last waited for when that is later. What the real clock adds beyond the guess is
// written as whole nanoseconds when the reading is a whole number of them (a host's tick count
// over its tick rate), else as the double's own eight bytes.
struct ClockGuess {
  double last = 0.0;
  double waitedFor = 0.0;
  bool waited = false;

  double guess() const;
  void read(double t) {
    last = t;
    waited = false;
  }
  void wait(double t) {
    waitedFor = t;
    waited = true;
  }
};

class RecordingWriter {
 public:
  // A block is closed, handed to the sink, once this much session time has passed in it, so a
  // session that is killed loses at most this much.
  static constexpr double kBlockSeconds = 0.5;
  // ... or once it holds this many bytes.
  static constexpr std::size_t kBlockBytes = 32 * 1024;

  // Called once, with the writer, at the moment a write fails, once the sink has been cut back
  // to its whole blocks (or could not be): the session plays on without its recording.
  using Stopped = std::function<void(const RecordingWriter&)>;

  // Writes the header at once.
  RecordingWriter(ByteSink& sink, const RecordingHeader& header, Stopped stopped = {});

  void clockRead(double t);
  void timeOfDayRead(double secondsSinceMidnight);
  // event is null when takeKeyEvent had none.
  void keyEventTaken(const KeyEvent* event);
  void quitAsked(bool quit);
  // Not a result, but what the next clock reading is guessed from. A wait that may last longer
  // than a block (a pause, a wait for a key) closes the block first, so what was played before
  // it is in the file while the game waits.
  void waitAsked(double t);

  // Closes the block now (the game ended, or the host is about to stop).
  void endBlock();
  // The last block, with the mark that the session ended here. Nothing is written after it.
  void finish();

  bool finished() const { return finished_; }
  // False once the sink failed; nothing more is written then.
  bool ok() const { return ok_; }
  // The bytes of whole blocks the sink holds (the header's among them).
  std::uint64_t bytesWritten() const { return written_; }
  // After a failure: whether the sink was cut back to bytesWritten().
  bool cutBack() const { return cutBack_; }

 private:
  void flushRuns();
  void closeBlock(bool last);
  void put(std::span<const std::uint8_t> bytes);

  ByteSink& sink_;
  Stopped stopped_;
  bool ok_ = true;
  bool cutBack_ = false;
  bool finished_ = false;
  std::uint64_t written_ = 0;
  std::uint64_t blockIndex_ = 0;
  double blockStart_ = 0.0;
  bool blockHasTime_ = false;

  ClockGuess clock_;
  double timeOfDay_ = 0.0;
  // Results not yet written: a run of takeKeyEvent calls that had nothing, and a run of equal
  // quitRequested answers.
  std::uint64_t noKeyRun_ = 0;
  std::uint64_t quitRun_ = 0;
  bool quitValue_ = false;

  std::vector<std::uint8_t> timeOfDaySeg_;
  std::vector<std::uint8_t> clockSeg_;
  std::vector<std::uint8_t> keySeg_;
  std::vector<std::uint8_t> quitSeg_;
  std::vector<std::uint8_t> block_;
};

// Reads a recording held in memory. The header and every whole block's frame and check sum are
// checked up front, so a damaged file is refused before anything runs; the results are then
// handed out in the order the game asks for them.
class RecordingReader {
 public:
  // How the bytes end.
  enum class Ending : std::uint8_t {
    Finished,        // with the session's end mark
    CutOff,          // on a block boundary with no end mark: the program was killed
    CutInsideBlock,  // inside a block (a copy cut short, a full disk): replayed to the one before
  };
  // Where a recording that ends inside a block was cut.
  struct Cut {
    std::size_t block = 0;   // the number of the block cut
    std::size_t offset = 0;  // of its first byte in the file
    std::size_t bytes = 0;   // of it that are there, left out of the replay
  };

  // A reader, or nullopt with the problem in error (a phrase to follow the file's name, such as
  // "is not a GRAVELSPRINT recording").
  static std::optional<RecordingReader> open(std::string bytes, std::string& error);

  // A block's parts, as offsets into the bytes.
  struct Segment {
    std::size_t begin = 0;
    std::size_t end = 0;
  };
  struct Block {
    std::size_t offset = 0;  // of its first byte in the file
    std::size_t next = 0;    // of the next block's
    Segment timeOfDay;
    Segment clock;
    Segment keys;
    Segment quits;
    bool last = false;  // it holds the end mark
    bool empty() const;
  };

  const RecordingHeader& header() const { return header_; }
  Ending ending() const { return ending_; }
  const Cut& cut() const { return cut_; }
  // The bytes replayed: the file's, less a block it was cut inside.
  std::size_t size() const { return bytes_.size(); }
  std::size_t blocks() const { return blocks_; }

  // The next result of each kind. False when the recording has no more: at the cut-off end of a
  // killed session, or when it does not follow the game (failure() then says why).
  bool clockRead(double& t);
  bool timeOfDayRead(double& secondsSinceMidnight);
  // got tells whether takeKeyEvent had an event, and event is it.
  bool keyEventTaken(bool& got, KeyEvent& event);
  bool quitAsked(bool& quit);
  void waitAsked(double t) { clock_.wait(t); }

  // Every result has been handed out.
  bool exhausted() const;
  // Why the recording stopped before its end: it turned out not to follow the game, or holds a
  // value no host gives. Empty while all is well.
  const std::string& failure() const { return failure_; }
  // The last clock reading handed out.
  double lastClock() const { return clock_.last; }

 private:
  friend class RecordingLoader;
  enum Kind : std::uint8_t { kTimeOfDay, kClock, kKeys, kQuits };

  RecordingReader() = default;
  // The block at offset, whose frame has been checked.
  Block blockAt(std::size_t offset) const;
  // Makes the segment of this kind readable, moving to the next block when the current one has
  // no more; false at the end or on a failure.
  bool ready(Kind kind);
  bool blockDone() const;
  bool fail(std::string why);
  Segment& segment(Kind kind);

  std::string bytes_;
  RecordingHeader header_;
  Ending ending_ = Ending::CutOff;
  Cut cut_;
  // Only counts and offsets are kept of the blocks, so that a file of many small blocks takes
  // little more memory than its bytes: each is found again as the replay comes to it.
  std::size_t firstBlock_ = 0;  // the offset of block 0
  std::size_t blocks_ = 0;
  std::size_t busyBlocks_ = 0;  // the blocks up to the last one that holds any result
  std::size_t block_ = 0;
  bool started_ = false;
  Block current_;
  std::string failure_;

  ClockGuess clock_;
  double timeOfDay_ = 0.0;
  std::uint64_t noKeyRun_ = 0;
  bool keyAfterRun_ = false;
  std::uint64_t quitRun_ = 0;
  bool quitValue_ = false;
};

// Takes a recording's bytes in steps, as they are read, and checks each part as it comes: the
// header first, then each block once it is whole. A file that is not a recording is refused from
// its first bytes, one damaged in the middle at that block, without reading on.
class RecordingLoader {
 public:
  // Room for this many bytes, when the size is known up front.
  void reserve(std::size_t bytes);
  // False once what has come is refused (error() then says why); nothing more is taken then.
  bool add(std::string_view bytes);
  const std::string& error() const { return error_; }
  // The reader of all that came, or nullopt with the problem in error.
  std::optional<RecordingReader> finish(std::string& error);

 private:
  friend class RecordingReader;
  enum class Step : std::uint8_t { Done, MoreBytes, Refused };
  // Checks what has come that was not checked yet; false once it is refused.
  bool scan();
  Step checkHeader();
  Step checkBlock();
  Step refuse(std::string why);

  RecordingReader r_;
  std::string error_;
  bool headerDone_ = false;
  // How far the bytes have been checked: the end of the header or of the last whole block.
  std::size_t checked_ = 0;
};

// For a replay that ran to the end of a recording whose session was cut off: the note to show
// after the file's name, saying where the file ends and how much of the session it held, such as
// "ends where its session was cut off, after block 15 (byte 2934); replayed the 8.50 s it holds".
std::string cutOffNote(const RecordingReader& reader);

}  // namespace gs
