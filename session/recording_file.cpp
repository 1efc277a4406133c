/*
 * Keeps a session's recording on disk as it is written, and loads one back for replay. On the way
 * out, FileSink takes blocks from a RecordingWriter; once a write fails it refuses more until it
 * is opened again, but can still be cut back to its last good length. On the way in,
 * openRecordingFile checks what kind of file it has, then feeds it in steps to a RecordingLoader,
 * which yields the reader or the problem.
 */
#include "session/recording_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace gs {

FileSink::~FileSink() {
  close();
}

bool FileSink::open(const std::string& path, std::string& error) {
  close();
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  // Unbuffered, so a block does not linger in the process, where a kill would lose it, and the
  // file's length stays in step with written_.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  ok_ = true;
  written_ = 0;
  failure_.clear();
  return true;
}

bool FileSink::write(std::span<const std::uint8_t> bytes) {
  if (file_ == nullptr || !ok_) return false;
  // fwrite need not set errno on a short write, so a stale value would give a false reason.
  errno = 0;
  ok_ = std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
  if (ok_) {
    written_ += bytes.size();
  } else {
    failure_ = errno != 0 ? std::strerror(errno) : "the write failed";
  }
  return ok_;
}

// written_ counts only writes that succeeded whole. After writes of 100 and 50 bytes, a third that
// stores 20 of 60 leaves 170 in the file but written_ at 150, so cutBack(150) drops the partial
// 20.
bool FileSink::cutBack(std::uint64_t size) {
  if (file_ == nullptr || size > written_) return false;
  const int fd = fileno(file_);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) return false;
  written_ = static_cast<std::size_t>(size);
  // ftruncate does not move the file position, which may lie past the new end.
  return std::fseek(file_, static_cast<long>(size), SEEK_SET) == 0;
}

// Closing again is harmless and returns the same result as before.
bool FileSink::close() {
  if (file_ == nullptr) return ok_;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  ok_ = ok_ && closed;
  return ok_;
}

std::string recordingStoppedNote(const RecordingWriter& writer, const FileSink& sink) {
  const std::string why = sink.failure().empty() ? "" : " (" + sink.failure() + ")";
  const std::string kept = writer.cutBack() ? "it keeps the session up to there"
                                            : "it could not be cut back to its last whole block";
  return "could not be written on" + why + ": " + kept + ", and the game goes on without recording";
}

namespace {

// Reads are taken in steps of this size, each checked before the next is read.
constexpr std::size_t kReadStep = 64 * 1024;

// Closes a descriptor when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// What is not a regular file is refused before a byte is read: a FIFO or a terminal could
// keep the program waiting, a device (/dev/zero) could go on for ever.
std::optional<std::string> notARecordingFile(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return "is a directory, not a recording";
  if (!S_ISREG(st.st_mode)) return "is not a regular file, not a recording";
  if (static_cast<std::uintmax_t>(st.st_size) > kMaxRecordingBytes)
    return "is too large to be a recording (over " + std::to_string(kMaxRecordingBytes >> 20U) +
           " MiB)";
  return std::nullopt;
}

}  // namespace

std::optional<RecordingReader> openRecordingFile(const std::string& path, std::string& error) {
  // Not blocking: opening a FIFO with no writer returns at once, and is then refused.
  const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) {
    error = path + " cannot be read: " + std::strerror(errno);
    return std::nullopt;
  }
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) {
    error = path + " cannot be read: " + std::strerror(errno);
    return std::nullopt;
  }
  if (const auto problem = notARecordingFile(st)) {
    error = path + " " + *problem;
    return std::nullopt;
  }
  RecordingLoader loader;
  // Only a hint: the loop reads to the end of the file, whatever size fstat gave.
  loader.reserve(static_cast<std::size_t>(st.st_size));
  std::vector<char> step(kReadStep);
  while (true) {
    const ssize_t n = ::read(fd.get(), step.data(), step.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = path + " cannot be read: " + std::strerror(errno);
      return std::nullopt;
    }
    if (n == 0) break;
    // A refusal only ends the reading; finish() below then supplies the reason.
    if (!loader.add(std::string_view(step.data(), static_cast<std::size_t>(n)))) break;
  }
  std::string problem;
  auto reader = loader.finish(problem);
  if (!reader) error = path + " " + problem;
  return reader;
}

}  // namespace gs
