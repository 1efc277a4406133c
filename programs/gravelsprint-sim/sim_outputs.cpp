#include "programs/gravelsprint-sim/sim_outputs.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace gs {

namespace fs = std::filesystem;

StagedFile::~StagedFile() {
  discard();
}

bool StagedFile::begin(const std::string& path, std::string& error) {
  discard();
  path_ = path;
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    error = "is a directory";
    return false;
  }
  // A link is written through, not replaced: /dev/stdout is one.
  const fs::file_status status = fs::symlink_status(path, ec);
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    direct_ = true;
    return true;
  }
  const fs::path target(path);
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_ = (dir / ("." + target.filename().string() + "." + std::to_string(getpid()) + "." +
                    std::to_string(attempt) + ".partial"))
                .string();
    // 0666 less the umask, as the file would have had if written directly.
    const int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      pending_ = true;
      return true;
    }
    if (errno != EEXIST) break;
  }
  error = std::strerror(errno);
  temp_.clear();
  return false;
}

bool StagedFile::commit(std::string& error) {
  if (direct_ || !pending_) return true;
  if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
    error = std::strerror(errno);
    discard();
    return false;
  }
  pending_ = false;
  return true;
}

void StagedFile::discard() {
  if (pending_) std::remove(temp_.c_str());
  pending_ = false;
}

bool FramesFolder::prepare(const std::string& dir, std::string& error) {
  dir_ = dir;
  std::error_code ec;
  // The outermost missing folder, which a failed run takes away again.
  fs::path missing;
  for (fs::path p = fs::absolute(dir, ec); !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
    missing = p;
    if (p == p.parent_path()) break;
  }
  fs::create_directories(dir, ec);
  if (ec || !fs::is_directory(dir, ec)) {
    error = ec ? ec.message() : "not a folder";
    return false;
  }
  made_ = missing.string();
  StagedFile probe;
  if (!probe.begin((fs::path(dir) / "probe").string(), error)) {
    discard(0, 1);
    return false;
  }
  return true;
}

void FramesFolder::discard(int copies, int every) {
  if (dir_.empty()) return;
  std::error_code ec;
  if (!made_.empty()) {
    fs::remove_all(made_, ec);
    return;
  }
  for (int n = every; n <= copies && every > 0; n += every) {
    std::array<char, 16> name{};
    std::snprintf(name.data(), name.size(), "%06d.png", n);
    const fs::path picture = fs::path(dir_) / name.data();
    if (fs::is_regular_file(fs::symlink_status(picture, ec))) fs::remove(picture, ec);
  }
}

}  // namespace gs
