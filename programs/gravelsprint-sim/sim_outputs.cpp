/*
 * Looks after the folder that takes the pictures. prepare must come first: it refuses a folder or
 * another output holding a name the run would use, makes missing folders and remembers the
 * outermost. discard relies on that, since it deletes pictures by name alone and takes away a
 * folder this run made with all that is in it.
 */
#include "programs/gravelsprint-sim/sim_outputs.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "programs/shared/file_names.h"
#include "programs/shared/output_files.h"

namespace gs {

namespace fs = std::filesystem;

namespace {

// The copy a picture's file name stands for, or 0 for a name no picture has.
int frameNumber(const std::string& name) {
  constexpr std::string_view kSuffix = ".png";
  if (name.size() < 6 + kSuffix.size() || !name.ends_with(kSuffix)) return 0;
  const std::string digits = name.substr(0, name.size() - kSuffix.size());
  // Nine digits stay below the largest int, so the sum below cannot overflow.
  if (digits.size() > 9) return 0;
  int n = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  // Only the exact spelling counts: 0000012.png reads as 12, but frameName gives 000012.png, so it
  // is no picture.
  return frameName(n) == name ? n : 0;
}

bool wouldWrite(const std::string& name, int every) {
  const int n = frameNumber(name);
  return n > 0 && every > 0 && n % every == 0;
}

}  // namespace

std::string frameName(int n) {
  std::array<char, 16> name{};
  std::snprintf(name.data(), name.size(), "%06d.png", n);
  return name.data();
}

bool FramesFolder::prepare(const std::string& dir, int every,
                           const std::vector<std::string>& others, std::string& error) {
  dir_ = dir;
  std::error_code ec;
  // Another file of the run where a picture would go.
  for (const std::string& other : others) {
    const fs::path p(other);
    if (!other.empty() && wouldWrite(p.filename().string(), every) &&
        sameFile(fs::path(p.has_parent_path() ? p.parent_path() : fs::path(".")).string(), dir)) {
      error = "a picture would be written over " + shownName(other);
      dir_.clear();
      return false;
    }
  }
  // The outermost missing folder, which a failed run takes away again.
  fs::path missing;
  // With only /a there, a dir of /a/b/c leaves missing at /a/b. symlink_status makes a dangling
  // link count as present.
  for (fs::path p = fs::absolute(dir, ec); !p.empty() && !fs::exists(fs::symlink_status(p, ec));
       p = p.parent_path()) {
    missing = p;
    if (p == p.parent_path()) break;
  }
  fs::create_directories(dir, ec);
  if (ec || !fs::is_directory(dir, ec)) {
    error = ec ? ec.message() : "not a folder";
    dir_.clear();
    return false;
  }
  made_ = missing.string();
  for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if (wouldWrite(name, every)) {
      error = "it already holds " + shownName(name) + ", which a picture would replace";
      // No copy has been written yet, so 0 copies leaves just the folder made above to take away.
      discard(0, 1);
      return false;
    }
  }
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
    const fs::path picture = fs::path(dir_) / frameName(n);
    // A link or folder under that name is not a picture of this run and stays.
    if (fs::is_regular_file(fs::symlink_status(picture, ec))) fs::remove(picture, ec);
  }
}

}  // namespace gs
