#pragma once
// Files our programs write, made so that a run that fails leaves every file the user named as it
// was: an output is written under a temporary name beside it and put in place only when the run
// ends well, so an older file of that name stays whole until then.

#include <mutex>
#include <string>
#include <vector>

namespace gs {

// The temporary files a program has under way, so that a signal that ends it can take them
// away again (from the thread that waits for signals, hence the lock).
class PartialFiles {
 public:
  // Makes a temporary file from pattern as mkstemps does (pattern takes its name) and counts it
  // in the same step, so that a signal between the two cannot leave it behind; makes none (-1,
  // errno EINTR) once removeAll has run, as the program is then ending.
  int create(std::string& pattern, int suffixLength);
  void forget(const std::string& path);
  // Removes every one of them.
  void removeAll();

 private:
  std::mutex mutex_;
  std::vector<std::string> paths_;
  bool ending_ = false;
};

class StagedFile {
 public:
  explicit StagedFile(PartialFiles* partial = nullptr) : partial_(partial) {}
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  // Removes the temporary file unless it was committed.
  ~StagedFile();

  // Finds out whether path can take the output, creating nothing: false, with the reason in
  // error, for a folder, a missing folder, or a file nobody may write.
  static bool check(const std::string& path, std::string& error);

  // Makes the temporary file in the folder of path (of its target, when path is a link to a
  // file, so the link stays and its target is replaced whole). A path that names something other
  // than a file (/dev/stdout, a pipe, a device) is written directly. With liveWhenNew, a path
  // where nothing is yet is made at once and written directly, so that it can be watched as it
  // grows; discard() takes it away again.
  bool begin(const std::string& path, std::string& error, bool liveWhenNew = false);
  // Where the run writes.
  const std::string& writePath() const { return direct_ ? path_ : temp_; }
  const std::string& path() const { return path_; }
  bool commit(std::string& error);
  void discard();

 private:
  PartialFiles* partial_;
  std::string path_;
  std::string target_;  // what the temporary file replaces
  std::string temp_;
  bool direct_ = false;
  bool pending_ = false;
  bool madeNew_ = false;
};

}  // namespace gs
