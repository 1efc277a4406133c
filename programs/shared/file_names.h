#pragma once
// The files a command line names: no program of ours writes over a file it reads, nor writes
// two things into one file, whatever spellings the user gave them.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace gs {

// Text from outside fit for a one-line message: at most maxChars characters, every byte that is
// not printable ASCII as \xNN (no escape sequence reaches the terminal, no newline splits the
// line), "..." when cut.
std::string printable(std::string_view text, std::size_t maxChars = 80);

// A file name as the programs' messages show it.
std::string shownName(std::string_view path);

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
