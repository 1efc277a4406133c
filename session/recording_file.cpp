#include "session/recording_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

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
  std::setvbuf(file_, nullptr, _IONBF, 0);
  ok_ = true;
  written_ = 0;
  return true;
}

bool FileSink::write(std::span<const std::uint8_t> bytes) {
  if (file_ == nullptr || !ok_) return false;
  ok_ = std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
  if (ok_) written_ += bytes.size();
  return ok_;
}

bool FileSink::close() {
  if (file_ == nullptr) return ok_;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  ok_ = ok_ && closed;
  return ok_;
}

std::optional<RecordingReader> openRecordingFile(const std::string& path, std::string& error) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    error = path + " is a directory, not a recording";
    return std::nullopt;
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    error = path + " cannot be read: " + std::strerror(errno);
    return std::nullopt;
  }
  std::string bytes;
  char buf[65536];
  std::size_t n = 0;
  bool tooLarge = false;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    if (bytes.size() + n > kMaxRecordingFileBytes) {
      tooLarge = true;
      break;
    }
    bytes.append(buf, n);
  }
  const bool readFailed = std::ferror(f) != 0;
  std::fclose(f);
  if (tooLarge) {
    error = path + " is too large to be a recording (over " +
            std::to_string(kMaxRecordingFileBytes >> 20U) + " MiB)";
    return std::nullopt;
  }
  if (readFailed) {
    error = path + " cannot be read";
    return std::nullopt;
  }
  std::string problem;
  auto reader = RecordingReader::open(std::move(bytes), problem);
  if (!reader) error = path + " " + problem;
  return reader;
}

}  // namespace gs
