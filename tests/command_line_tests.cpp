// The command line shared by the programs: bad usage as one line naming the problem, the help
// and the manual page drawn from one table, and the simulator's options.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "programs/gravelsprint-sim/sim_options.h"
#include "programs/shared/command_line.h"
#include "tests/command_line_rig.h"

namespace gs {
namespace {

using Parsed = ParsedCommandLine<SimOptions>;

// Parses the arguments with a fresh app and fresh options on each call, so no case inherits values
// from the one before.
Parsed parseSim(std::vector<const char*> args) {
  return parseCommandLine<SimOptions>("gravelsprint-sim", addSimOptions, simManual(),
                                      std::move(args));
}

// A refused command line gives the bad-usage status, one line on the error stream and nothing on
// the output. One problem is named even when there are more: for the arguments first and second,
// just first is reported.
TEST(CommandLine, BadUsageIsOneLineThatNamesTheProblem) {
  struct Case {
    std::vector<const char*> args;
    std::string line;
  };
  const std::vector<Case> cases = {
      {{"--fast"}, "unknown option --fast"},
      {{"-q"}, "unknown option -q"},
      {{"keys.txt"}, "unexpected argument 'keys.txt' (only options are taken)"},
      {{"first", "second"}, "unexpected argument 'first' (only options are taken)"},
      {{"--keys"}, "--keys needs a value (FILE)"},
      {{"--until", "soon"}, "--until: 'soon' is not a time of 0 seconds or more"},
      {{"--until", "inf"}, "--until: 'inf' is not a time of 0 seconds or more"},
      {{"--start-time", "86400"},
       "--start-time: '86400' is not a time from 0 to below 86400 seconds"},
      {{"--frames", "f", "--frames-every", "0"},
       "--frames-every: '0' is not a whole number of 1 or more"},
      {{"--gif", "g", "--gif-scale", "9"}, "--gif-scale: '9' is not a whole number from 1 to 8"},
      {{"--gif", "g", "--from", "5", "--to", "2"}, "--to: '2' is not after --from"},
      // An empty name is a mistake (an unset variable), never "no file".
      {{"--trace", ""}, "--trace: '' is not a file name"},
      {{"--record", ""}, "--record: '' is not a file name"},
      {{"--gif", ""}, "--gif: '' is not a file name"},
      {{"--keys", ""}, "--keys: '' is not a file name"},
      {{"--replay", ""}, "--replay: '' is not a file name"},
      {{"--frames", ""}, "--frames: '' is not a folder name"},
      {{"--replay", "."}, "--replay: '.' is a folder, not a file"},
      {{"--key-repeat", "3,"},
       "--key-repeat: '3,' is not pc, system or DELAY_MS,RATE_HZ (DELAY_MS 1 to 10000, RATE_HZ "
       "above 0 and at most 1000)"},
      {{"--key-repeat", "0,30"},
       "--key-repeat: '0,30' is not pc, system or DELAY_MS,RATE_HZ (DELAY_MS 1 to 10000, "
       "RATE_HZ above 0 and at most 1000)"},
      // --help and --version end the parse, but not before what is wrong after them is seen.
      {{"--help", "--bogus"}, "unknown option --bogus"},
      {{"--bogus", "-h"}, "unknown option --bogus"},
      {{"--version", "extra"}, "unexpected argument 'extra' (only options are taken)"},
      {{"--help", "--until", "soon"}, "--until: 'soon' is not a time of 0 seconds or more"},
      {{"--frames-every", "2"}, "--frames-every requires --frames"},
      {{"--map", "w"},
       "--map: 'w' is not FROM=TO with two key names (a character, or up down left right esc "
       "enter backspace space pause)"},
      {{"--map", "w=jump"},
       "--map: 'w=jump' is not FROM=TO with two key names (a character, or up down left right "
       "esc enter backspace space pause)"},
      {{"--map"}, "--map needs a value (FROM=TO)"},
      {{"--map", "w=up", "extra"}, "unexpected argument 'extra' (only options are taken)"},
      {{"--replay", "r.rec", "--map", "w=up"}, "--replay excludes --map"},
  };
  for (const Case& c : cases) {
    const Parsed p = parseSim(c.args);
    // The status is an optional, so a parse that wrongly succeeded holds no value and compares
    // unequal to the exit code.
    EXPECT_EQ(p.status, cli::kExitBadUsage) << c.line;
    EXPECT_EQ(p.err, "gravelsprint-sim: " + c.line + " (see --help)\n");
    EXPECT_TRUE(p.out.empty()) << c.line;
  }
}

// Help and version end the program with a status, while a good command line leaves the status
// empty, which means the program goes on to run.
TEST(CommandLine, HelpAndVersionGoToStdoutAndEndWell) {
  const Parsed help = parseSim({"--help"});
  EXPECT_EQ(help.status, cli::kExitOk);
  EXPECT_EQ(help.out.substr(0, help.out.find('\n')), "Usage: gravelsprint-sim [OPTION]...");
  EXPECT_TRUE(help.err.empty());
  const Parsed version = parseSim({"--version"});
  EXPECT_EQ(version.status, cli::kExitOk);
  EXPECT_EQ(version.out, "gravelsprint-sim " + cli::version() + "\n");
  const Parsed good = parseSim({"--key-repeat", "250,30", "--until", "20", "--keys", "k"});
  EXPECT_FALSE(good.status.has_value()) << good.err;
  EXPECT_EQ(good.options.keyRepeat, "250,30");
  EXPECT_EQ(good.options.untilSeconds, 20.0);
  // Repeating --map adds to the list in the order given, even with another option in between.
  const Parsed mapped = parseSim({"--map", "w=up", "--keys", "k", "--map", "space=z"});
  EXPECT_FALSE(mapped.status.has_value()) << mapped.err;
  EXPECT_EQ(mapped.options.keyMaps, (std::vector<std::string>{"w=up", "space=z"}));
}

// The bounds are inclusive and the whole text must be a number, so 5x, 1e3 and the empty text are
// refused. A number too large for an int is accepted as 2147483647 when the upper bound is the
// largest int, but refused when the bound is 100, with the complaint quoting the text as typed.
TEST(CommandLine, WholeNumbersInARange) {
  struct Case {
    const char* text;
    int least;
    int most;
    std::string result;  // the value as it goes on, or the complaint
  };
  // As the upper bound this means no limit, and the complaint then says 1 or more instead of
  // naming a range.
  constexpr int kMax = std::numeric_limits<int>::max();
  const std::vector<Case> cases = {
      {"0", 0, 100, "0"},
      {"100", 0, 100, "100"},
      {"101", 0, 100, "'101' is not a whole number from 0 to 100"},
      {"-1", 0, 100, "'-1' is not a whole number from 0 to 100"},
      {"5x", 0, 100, "'5x' is not a whole number from 0 to 100"},
      {"", 0, 100, "'' is not a whole number from 0 to 100"},
      {"1e3", 1, kMax, "'1e3' is not a whole number of 1 or more"},
      {"7", 1, kMax, "7"},
      {"123456789012345", 1, kMax, "2147483647"},
      {"-123456789012345", 1, kMax, "'-123456789012345' is not a whole number of 1 or more"},
      {"123456789012345", 0, 100, "'123456789012345' is not a whole number from 0 to 100"},
  };
  for (const Case& c : cases) {
    CLI::Validator v = cli::wholeNumber(c.least, c.most);
    // The validator may rewrite the text it is given, so it needs a string it can change; it
    // returns a complaint, or an empty string when the value is accepted.
    std::string value = c.text;
    const std::string complaint = v(value);
    EXPECT_EQ(complaint.empty() ? value : complaint, c.result) << c.text;
  }
}

// A table with one option of each kind and a manual with a list, for the two renderings.
struct Sample {
  // The texts hold what roff treats specially: dashes, a dot at the start of a paragraph and a
  // backslash.
  cli::Manual manual{"demo",
                     "6",
                     "a demo of -x and friends",
                     "[OPTION]...",
                     {"First paragraph, long enough that it has to be filled onto more than one "
                      "line of the help at the width asked for.",
                      ".dot at the start, a back\\slash and --options in the text."},
                     {cli::ManualSection{"Exit status", {}, {{"0", "fine"}, {"2", "bad usage"}}}},
                     {"gravelsprint(6)", "gravelsprint-sim(6)"}};
  // The app keeps references to these members and writes parsed values into them, so they have to
  // live as long as it is used.
  std::string file;
  int count = 0;
  bool flag = false;
  CLI::App app;
  Sample() {
    // The order of these calls is the order in which the help must list the options.
    cli::addStandardFlags(app, manual);
    app.add_flag("--flag", flag, "a flag");
    app.add_option("--count", count, "how many, -1 for none")->type_name("N");
    cli::addTraceOption(app, file);
    // An empty group name keeps an option usable but out of the listings.
    app.add_option("--hidden", file, "not shown")->group("");
  }
};

TEST(CommandLine, HelpFillsTextAndListsTheTableInOrder) {
  Sample s;
  const std::string help = cli::helpText(s.app, s.manual, 60);
  std::istringstream lines(help);
  std::vector<std::string> options;
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 60U) << line;
    // An option line starts with two spaces and a dash; its name runs to the next pair of spaces,
    // so --count N keeps its single space. Without such a pair, find gives npos and substr takes
    // the rest of the line.
    if (line.rfind("  -", 0) == 0) options.push_back(line.substr(2, line.find("  ", 2) - 2));
  }
  const std::vector<std::string> expected = {"-h, --help", "--version", "--flag", "--count N",
                                             "--trace FILE"};
  EXPECT_EQ(options, expected);
  EXPECT_EQ(help.find("--hidden"), std::string::npos);
  EXPECT_NE(help.find("Exit status:\n  0  fine\n  2  bad usage\n"), std::string::npos) << help;
}

TEST(CommandLine, ManualPageEscapesWhatRoffWouldTakeForItself) {
  Sample s;
  const std::string page = cli::manPage(s.app, s.manual);
  EXPECT_EQ(page.find(".TH DEMO 6 \"\" \"demo " + cli::version() + "\" \"Games\"\n"),
            page.find(".TH"));
  // Dashes are written \- because roff may print a plain one as a hyphen, which would not work
  // when copied to a shell.
  EXPECT_NE(page.find("demo \\- a demo of \\-x and friends\n"), std::string::npos);
  // A line starting with a dot would be a request; a backslash an escape.
  EXPECT_NE(page.find("\n\\&.dot at the start, a back\\eslash and \\-\\-options in the text.\n"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find(".TP\n\\fB\\-\\-count\\fR \\fIN\\fR\nhow many, \\-1 for none\n"),
            std::string::npos);
  EXPECT_NE(page.find(".TP\n\\fB\\-h\\fR, \\fB\\-\\-help\\fR\n"), std::string::npos);
  // The search leaves out the dashes: in the page they would be escaped, so looking for --hidden
  // would find nothing even if the option were listed.
  EXPECT_EQ(page.find("hidden"), std::string::npos);
  EXPECT_NE(page.find(".SH EXIT STATUS\n.TP\n.B 0\nfine\n"), std::string::npos);
  // The .BR request switches between bold and roman, so a page's name is bold and its section,
  // with the comma that separates entries, is roman.
  EXPECT_NE(page.find(".SH \"SEE ALSO\"\n.BR gravelsprint (6),\n.BR gravelsprint\\-sim (6)\n"),
            std::string::npos)
      << page;
}

}  // namespace
}  // namespace gs
