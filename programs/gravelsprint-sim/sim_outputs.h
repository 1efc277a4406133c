#pragma once
// The simulator's pictures: one new PNG per page copy in a folder, made so that a failed run
// leaves nothing of its own behind and no run ever writes over a file that was there.

#include <string>
#include <vector>

namespace gs {

// "000012.png": the name of the picture of copy n.
std::string frameName(int n);

class FramesFolder {
 public:
  // Makes the folder if it is missing and checks that it takes files, and that no file there
  // (nor any of others, the run's other outputs) has the name of a picture the run may write,
  // every-th copies: each picture is a new file. False with the reason in error.
  bool prepare(const std::string& dir, int every, const std::vector<std::string>& others,
               std::string& error);
  // Removes the pictures of copies every, 2 * every, ... up to copies, and the folder when this
  // run made it.
  void discard(int copies, int every);

 private:
  std::string dir_;
  std::string made_;  // the outermost folder this run made, if any
};

}  // namespace gs
