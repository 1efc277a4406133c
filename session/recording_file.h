#pragma once
// Recordings as files: the thin layer over the bytes of recording.h.

#include <cstdio>
#include <optional>
#include <string>

#include "session/recording.h"

namespace gs {

// Writes each block with one unbuffered write, so a killed program leaves whole blocks.
class FileSink final : public ByteSink {
 public:
  FileSink() = default;
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;
  ~FileSink() override;

  // Creates or empties the file; false (with the reason in error) when it cannot be written.
  bool open(const std::string& path, std::string& error);
  bool write(std::span<const std::uint8_t> bytes) override;
  bool cutBack(std::uint64_t size) override;
  // Closes the file; false when what was written did not all reach it.
  bool close();
  // Nothing has been written yet.
  bool empty() const { return written_ == 0; }
  // Why the last write failed, as the system says it ("No space left on device").
  const std::string& failure() const { return failure_; }

 private:
  std::FILE* file_ = nullptr;
  bool ok_ = true;
  std::size_t written_ = 0;
  std::string failure_;
};

// The line's words after the file's name when writing a recording stopped during the session,
// such as "could not be written on (No space left on device): it keeps the session up to
// there, and the game goes on without recording".
std::string recordingStoppedNote(const RecordingWriter& writer, const FileSink& sink);

// Reads and opens a recording file: only a regular file, checked as it is read, in steps. On
// failure error is one line that names the file and the problem, such as "race.rec is
// truncated inside its header (5 bytes)".
std::optional<RecordingReader> openRecordingFile(const std::string& path, std::string& error);

}  // namespace gs
