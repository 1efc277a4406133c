#include "programs/shared/output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace gs {

namespace fs = std::filesystem;

namespace {

// The folder a file of that path goes in.
fs::path folderOf(const fs::path& path) {
  return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// What writing to path writes to: the file at the end of its links, when it is one.
fs::path writtenFile(const std::string& path) {
  std::error_code ec;
  const fs::path target = fs::canonical(path, ec);
  return ec ? fs::path(path) : target;
}

// A file that its mode lets nobody write is refused even where the system would let us (as
// root): the user protected it.
bool writeProtected(const std::string& path, const struct stat& st) {
  return (st.st_mode & 0222U) == 0 || ::access(path.c_str(), W_OK) != 0;
}

}  // namespace

int PartialFiles::create(std::string& pattern, int suffixLength) {
  const std::lock_guard lock(mutex_);
  if (ending_) {
    errno = EINTR;
    return -1;
  }
  const int fd = ::mkstemps(pattern.data(), suffixLength);
  if (fd >= 0) paths_.push_back(pattern);
  return fd;
}

void PartialFiles::forget(const std::string& path) {
  const std::lock_guard lock(mutex_);
  std::erase(paths_, path);
}

void PartialFiles::removeAll() {
  const std::lock_guard lock(mutex_);
  for (const std::string& p : paths_) ::unlink(p.c_str());
  paths_.clear();
  ending_ = true;
}

StagedFile::~StagedFile() {
  discard();
}

bool StagedFile::check(const std::string& path, std::string& error) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    error = "is a directory";
    return false;
  }
  const fs::path file = writtenFile(path);
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return true;  // a device or a pipe takes what it is given
    if (writeProtected(file, st)) {
      error = std::strerror(EACCES);
      return false;
    }
  }
  // The file is made (or replaced) in its folder.
  const fs::path folder = folderOf(file);
  if (::stat(folder.c_str(), &st) != 0) {
    error = std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    error = std::strerror(ENOTDIR);
    return false;
  }
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

bool StagedFile::begin(const std::string& path, std::string& error, bool liveWhenNew) {
  discard();
  path_ = path;
  direct_ = false;
  madeNew_ = false;
  if (!check(path, error)) return false;
  const fs::path file = writtenFile(path);
  struct stat st {};
  const bool exists = ::stat(file.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    direct_ = true;
    return true;
  }
  if (!exists && liveWhenNew) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      error = std::strerror(errno);
      return false;
    }
    ::close(fd);
    direct_ = true;
    madeNew_ = true;
    return true;
  }
  target_ = file.string();
  // A short fixed pattern, so that a name as long as the folder takes still has room beside it.
  std::string temp = (folderOf(file) / ".gs-XXXXXX.partial").string();
  const int fd = partial_ != nullptr ? partial_->create(temp, 8) : ::mkstemps(temp.data(), 8);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  // The mode the file has, or the one a new file would have had if written directly.
  mode_t mode = 0;
  if (exists) {
    mode = st.st_mode & 07777U;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666U & ~mask;
  }
  ::fchmod(fd, mode);
  ::close(fd);
  temp_ = temp;
  pending_ = true;
  return true;
}

bool StagedFile::commit(std::string& error) {
  if (madeNew_) {
    madeNew_ = false;
    return true;
  }
  if (direct_ || !pending_) return true;
  if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
    error = std::strerror(errno);
    discard();
    return false;
  }
  if (partial_ != nullptr) partial_->forget(temp_);
  pending_ = false;
  return true;
}

void StagedFile::discard() {
  if (madeNew_) ::unlink(path_.c_str());
  madeNew_ = false;
  if (pending_) {
    ::unlink(temp_.c_str());
    if (partial_ != nullptr) partial_->forget(temp_);
  }
  pending_ = false;
}

}  // namespace gs
