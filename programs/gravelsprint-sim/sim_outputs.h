#pragma once
// The simulator's output files, made so that a failed run leaves nothing half-written: each file
// is written under a temporary name beside it and renamed into place only when the run succeeds
// (an older file of that name stays as it was until then); the pictures of a failed run are
// removed again.

#include <string>

namespace gs {

class StagedFile {
 public:
  StagedFile() = default;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  // Removes the temporary file unless it was committed.
  ~StagedFile();

  // Makes the temporary file, which shows that the folder takes files. A path that names
  // something other than a plain file (a link such as /dev/stdout, a pipe, a device) is written
  // directly.
  bool begin(const std::string& path, std::string& error);
  // Where the run writes.
  const std::string& writePath() const { return direct_ ? path_ : temp_; }
  const std::string& path() const { return path_; }
  bool commit(std::string& error);
  void discard();

 private:
  std::string path_;
  std::string temp_;
  bool direct_ = false;
  bool pending_ = false;
};

class FramesFolder {
 public:
  // Makes the folder if it is missing and checks that it takes files.
  bool prepare(const std::string& dir, std::string& error);
  // Removes the pictures of copies every, 2 * every, ... up to copies, and the folder when this
  // run made it.
  void discard(int copies, int every);

 private:
  std::string dir_;
  std::string made_;  // the outermost folder this run made, if any
};

}  // namespace gs
