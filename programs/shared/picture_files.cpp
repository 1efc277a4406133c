/*
 * Picks a folder with the help of a desktop command and saves picture bytes there, letting the
 * file system decide which name is free. The save takes the folder as given and creates none. It
 * walks the numbered names of one second until an exclusive create succeeds, and gives up at once
 * on any other error.
 */
#include "programs/shared/picture_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace gs {

std::optional<std::string> desktopPicturesFolder() {
  // The desktop's own tool knows the folder in the player's language; without it there is none.
  std::FILE* p = popen("xdg-user-dir PICTURES 2>/dev/null", "r");
  if (p == nullptr) return std::nullopt;
  std::string out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, p) != nullptr) out += buffer;
  const int status = pclose(p);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  std::error_code ec;
  // With ec, a failed lookup gives false instead of an exception, so a folder that is configured
  // but gone counts as none.
  if (status != 0 || out.empty() || !std::filesystem::is_directory(out, ec)) return std::nullopt;
  return out;
}

std::string picturesFolder(const std::string& asked) {
  if (!asked.empty()) return asked;
  return desktopPicturesFolder().value_or(".");
}

std::string pictureFileName(const std::tm& local, int nth) {
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string name = std::string("gravelsprint-") + stamp;
  if (nth > 1) name += "-" + std::to_string(nth);
  return name + ".png";
}

std::optional<std::string> savePictureFile(const std::string& folder, const std::tm& local,
                                           std::span<const std::uint8_t> bytes,
                                           std::string& error) {
  constexpr int kMostAttempts = 100;
  for (int nth = 1; nth <= kMostAttempts; ++nth) {
    const std::string path = (std::filesystem::path(folder) / pictureFileName(local, nth)).string();
    // "x": made new or not at all, so another picture of the same second is never lost.
    std::FILE* f = std::fopen(path.c_str(), "wbx");
    if (f == nullptr) {
      // Only a taken name is worth another try: a missing folder would fail the same way for every
      // number.
      if (errno == EEXIST) continue;
      error = std::strerror(errno);
      return std::nullopt;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Kept before fclose, which may change errno and hide why the write came up short.
    const int writeErrno = errno;
    if (std::fclose(f) != 0 || !written) {
      error = std::strerror(written ? errno : writeErrno);
      std::remove(path.c_str());
      return std::nullopt;
    }
    return path;
  }
  error = "too many pictures of the same second";
  return std::nullopt;
}

}  // namespace gs
