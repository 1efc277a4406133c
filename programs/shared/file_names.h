#pragma once
// The files a command line names: no program of ours writes over a file it reads, nor writes
// two things into one file, whatever spellings the user gave them.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace gs {

// True when the two paths name one file: the same existing file, or the same spelling once made
// absolute.
bool sameFile(const std::string& a, const std::string& b);

namespace cli {

// A file as an option names it; an empty path is an option not given.
struct FileOption {
  std::string_view option;  // "--trace"
  std::string path;
};

// The first output that names an input or an output before it, as one line without the
// program's name: "--trace names the --replay file X; it would be overwritten" or "--trace and
// --record name the same file X". Nothing when every output is a file of its own. show gives a
// path as the program's messages show it.
std::optional<std::string> overwrittenFile(
    std::span<const FileOption> inputs, std::span<const FileOption> outputs,
    const std::function<std::string(const std::string&)>& show);

}  // namespace cli
}  // namespace gs
