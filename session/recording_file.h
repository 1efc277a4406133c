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
  // Closes the file; false when what was written did not all reach it.
  bool close();
  // Nothing has been written yet.
  bool empty() const { return written_ == 0; }

 private:
  std::FILE* file_ = nullptr;
  bool ok_ = true;
  std::size_t written_ = 0;
};

// The largest file taken for a recording: days of play.
inline constexpr std::size_t kMaxRecordingFileBytes = std::size_t{256} << 20U;

// Reads and opens a recording file. On failure error is one line that names the file and the
// problem, such as "race.rec is truncated inside its header (5 bytes)".
std::optional<RecordingReader> openRecordingFile(const std::string& path, std::string& error);

}  // namespace gs
