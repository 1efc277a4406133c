#pragma once
// What the simulator records of a run: the trace every program of ours writes, and the pictures
// shown, one PNG per copied page.

#include <ostream>
#include <string>

#include "hosts/sim/sim_host.h"
#include "session/trace.h"

namespace gs {

struct RecorderOptions {
  std::ostream* trace = nullptr;  // no trace when null
  std::string framesDir;          // no pictures when empty
  int framesEvery = 1;            // keep copies K, 2K, 3K, ...
  // The trace written by a thread of its own (TraceWriter's background mode): the stream is
  // complete only after flush().
  bool background = false;
};

class SimRecorder final : public TraceWriter {
 public:
  SimRecorder(SimHost& host, RecorderOptions options);

  void pageCopied(int n, const Page& visible, int bg, double t) override;

  // Set when a picture could not be written; the run is then stopped.
  const std::string& failure() const { return failure_; }
  // The copy whose picture was written last, 0 before the first.
  int lastFrame() const { return lastFrame_; }

 private:
  SimHost& host_;
  RecorderOptions options_;
  std::string failure_;
  int lastFrame_ = 0;
};

}  // namespace gs
