#pragma once
// A program's command line parsed as its main parses it: the exit status it would end with (if
// any), the options it set and what it printed.

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "programs/shared/command_line.h"

namespace gs {

template <typename Options>
struct ParsedCommandLine {
  std::optional<int> status;
  Options options;
  std::string out;
  std::string err;
};

// addOptions(app, options) declares the program's options; the program's name goes first.
template <typename Options, typename AddOptions>
ParsedCommandLine<Options> parseCommandLine(const char* program, AddOptions addOptions,
                                            const cli::Manual& manual,
                                            std::vector<const char*> args) {
  args.insert(args.begin(), program);
  ParsedCommandLine<Options> p;
  CLI::App app;
  addOptions(app, p.options);
  std::ostringstream out;
  std::ostringstream err;
  p.status = cli::parse(app, manual, static_cast<int>(args.size()), args.data(), out, err);
  p.out = out.str();
  p.err = err.str();
  return p;
}

}  // namespace gs
