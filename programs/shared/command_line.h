#pragma once
// What GRAVELSPRINT's programs share at the command line: -h/--help, --version, --trace, one way
// of answering a bad command line, and the help text and the manual page, both drawn from the
// program's one option table and one text, so they cannot drift apart.
//
// A program builds a CLI::App with its options, describes itself in a Manual, and calls parse.
// An option added to the table shows up in --help and in the manual page by itself.

#include <CLI/CLI.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace gs::cli {

// The exit statuses every program of ours keeps to.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitBadUsage = 2;

// One item of a list in the manual: "term" and what it means.
struct ManualEntry {
  std::string term;
  std::string text;
};

// A section after OPTIONS: paragraphs of text (separated by empty strings) and a list.
struct ManualSection {
  std::string title;
  std::vector<std::string> paragraphs;
  std::vector<ManualEntry> entries;
};

struct Manual {
  std::string program;   // the command's name
  std::string section;   // the manual's section, "6" for games
  std::string summary;   // the one line of NAME, after the dash
  std::string synopsis;  // what follows the name in SYNOPSIS, "[OPTION]..."
  std::vector<std::string> description;
  std::vector<ManualSection> sections;
  std::vector<std::string> seeAlso;  // "gravelsprint-sim(6)"
};

// The project's version, "X.Y.Z".
const std::string& version();

// An App for the program, with -h/--help and --version in the table.
void addStandardFlags(CLI::App& app, const Manual& manual);

// --trace FILE: the JSON Lines trace of the run.
CLI::Option* addTraceOption(CLI::App& app, std::string& path);

// --key-repeat pc|system|DELAY_MS,RATE_HZ: how a held key repeats (platform/keyboard.h reads
// the text; a text it cannot read is a bad command line).
CLI::Option* addKeyRepeatOption(CLI::App& app, std::string& text);
// Why value is not a key repeat, with the bounds of the numbers: "'0,30' is not pc, ...".
std::string keyRepeatProblem(std::string_view value);

// --map FROM=TO, as often as wanted: the player's own keys (hostkit/key_map.h reads them; a
// text it cannot read is a bad command line).
CLI::Option* addKeyMapOption(CLI::App& app, std::vector<std::string>& mappings);

// Checks that an option's value is a whole number from least to most; most may be INT_MAX.
CLI::Validator wholeNumber(int least, int most);

// Checks that an option's value is a time in seconds of least or more and, when below is
// finite, below it.
CLI::Validator seconds(double least, double below);

// A file to write: any name but an empty one (an unset shell variable must not go unnoticed).
CLI::Validator outputFile();
// A file to read: not empty, and not a folder.
CLI::Validator inputFile();
// A folder to write into: any name but an empty one.
CLI::Validator outputFolder();

// Parses the command line. Returns nothing when the program is to go on, or the status to exit
// with: after printing the help or the version on out (0, or kExitFailed when out does not take
// it: a closed or full standard output), or after one line on err that names the problem and
// points to --help (kExitBadUsage).
std::optional<int> parse(CLI::App& app, const Manual& manual, int argc, const char* const* argv,
                         std::ostream& out, std::ostream& err);

// The one line to print for a bad command line, without the program's name.
std::string usageProblem(const CLI::ParseError& e);

// The help as printed by --help, lines at most `width` wide where the words allow.
std::string helpText(const CLI::App& app, const Manual& manual, std::size_t width = 79);

// The manual page in roff (man(7) macros).
std::string manPage(const CLI::App& app, const Manual& manual);

// Writes manPage to path, for the build; false when it cannot be written.
bool writeManPage(const std::string& path, const CLI::App& app, const Manual& manual);
// The whole of a build-time manual writer: `WRITER PAGE.6` writes the page; the exit status.
int manualWriterMain(int argc, const char* const* argv, const CLI::App& app, const Manual& manual);

// "N", "FILE", ... as an option's value is named in the help, or empty for a flag.
std::string valueName(const CLI::Option& option);

}  // namespace gs::cli
