/*
 * Compares the files named on a command line before they are opened, and turns outside text into
 * one-line message text. overwrittenFile puts each non-empty output through sameFile, first
 * against the inputs, then against the outputs before it, and stops at the first clash. The caller
 * supplies the path formatting through show.
 */
#include "programs/shared/file_names.h"

#include <filesystem>
#include <system_error>

namespace gs {

namespace fs = std::filesystem;

// maxChars counts bytes of text, not of the result: an escaped byte counts once but adds four
// characters. With maxChars 3, "abc" stays whole and "abcd" becomes "abc...".
std::string printable(std::string_view text, std::size_t maxChars) {
  std::string out;
  std::size_t shown = 0;
  for (const char ch : text) {
    if (shown == maxChars) {
      out += "...";
      break;
    }
    // Where char is signed, bytes from 0x80 up would be negative and break the kHex indexing.
    const auto c = static_cast<unsigned char>(ch);
    if (c >= ' ' && c < 127) {
      out.push_back(ch);
    } else {
      constexpr std::string_view kHex = "0123456789abcdef";
      out += "\\x";
      out.push_back(kHex[c >> 4U]);
      out.push_back(kHex[c & 0x0FU]);
    }
    ++shown;
  }
  return out;
}

std::string shownName(std::string_view path) {
  return printable(path, 200);
}

bool sameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (fs::equivalent(a, b, ec) && !ec) return true;
  // A file not yet made has no identity to compare, so links are resolved in the part that exists
  // and the rest is normalised: "new.txt" and "./new.txt" match.
  const fs::path pa = fs::weakly_canonical(fs::absolute(a, ec), ec);
  if (ec) return false;
  const fs::path pb = fs::weakly_canonical(fs::absolute(b, ec), ec);
  return !ec && pa == pb;
}

namespace cli {

std::optional<std::string> overwrittenFile(
    std::span<const FileOption> inputs, std::span<const FileOption> outputs,
    const std::function<std::string(const std::string&)>& show) {
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const FileOption& out = outputs[i];
    if (out.path.empty()) continue;
    for (const FileOption& in : inputs)
      if (!in.path.empty() && sameFile(out.path, in.path))
        return std::string(out.option) + " names the " + std::string(in.option) + " file " +
               show(in.path) + "; it would be overwritten";
    // Stopping below i tests each pair once and never an output against itself.
    for (std::size_t j = 0; j < i; ++j)
      if (!outputs[j].path.empty() && sameFile(out.path, outputs[j].path))
        return std::string(out.option) + " and " + std::string(outputs[j].option) +
               " name the same file " + show(out.path);
  }
  return std::nullopt;
}

}  // namespace cli
}  // namespace gs
