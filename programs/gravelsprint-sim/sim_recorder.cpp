/*
 * Extends the trace writer so that each chosen page copy is also saved as a PNG; the first failure
 * is kept, ends the picture writing and asks the host to quit.
 */
#include "programs/gravelsprint-sim/sim_recorder.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "programs/gravelsprint-sim/png_image.h"
#include "programs/shared/file_names.h"

namespace gs {

// The base is built first, so trace and background are read before options is moved from.
SimRecorder::SimRecorder(SimHost& host, RecorderOptions options)
    : TraceWriter(options.trace, options.background), host_(host), options_(std::move(options)) {}

void SimRecorder::pageCopied(int n, const Page& visible, int bg, double t) {
  TraceWriter::pageCopied(n, visible, bg, t);
  if (!options_.framesDir.empty() && n % options_.framesEvery == 0 && failure_.empty()) {
    std::array<char, 16> name{};
    // The pattern must match frameName, by which FramesFolder::discard finds the pictures.
    std::snprintf(name.data(), name.size(), "%06d.png", n);
    const std::string path = (std::filesystem::path(options_.framesDir) / name.data()).string();
    std::string error;
    if (!writeNewPng(path, pageToImage(visible, host_.shownPalette()), error)) {
      failure_ = "cannot write " + shownName(path) + ": " + error;
      host_.requestQuit();
    } else {
      lastFrame_ = n;
    }
  }
}

}  // namespace gs
