/*
 * Turns a table of CLI11 options and a Manual into a checked command line, a help text and a roff
 * manual page. The add functions put shared options into an app, each tied to a variable of the
 * caller and to a validator that refuses bad values while CLI11 parses. parse runs the app and
 * turns what CLI11 throws into a message and an exit status, or returns nothing when the program
 * is to go on. helpText and manPage walk the same options through shownOptions, optionNames and
 * valueName, so both list the same names in the same order.
 */
#include "programs/shared/command_line.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "hostkit/key_map.h"
#include "platform/keyboard.h"
#include "programs/shared/file_names.h"
#include "session/recording.h"

namespace gs::cli {

namespace {

// What goes in the left column of the help and on the .TP line of the manual: "-h, --help".
std::vector<std::string> optionNames(const CLI::Option& option) {
  std::vector<std::string> names;
  for (const std::string& s : option.get_snames()) names.push_back("-" + s);
  for (const std::string& l : option.get_lnames()) names.push_back("--" + l);
  return names;
}

// The separator goes in only once out holds text, so empty items at the front leave none behind.
std::string joined(const std::vector<std::string>& items, std::string_view between) {
  std::string out;
  for (const std::string& item : items) {
    if (!out.empty()) out += between;
    out += item;
  }
  return out;
}

// The options as the table holds them, in the order they were added; hidden ones (no group)
// are left out.
std::vector<const CLI::Option*> shownOptions(const CLI::App& app) {
  // The pointers belong to app and hold only as long as their options stay in it. The order kept
  // here is the order of both the help and the manual.
  std::vector<const CLI::Option*> shown;
  for (const CLI::Option* option : app.get_options())
    if (!option->get_group().empty()) shown.push_back(option);
  return shown;
}

// Only spaces divide words, and a run of them counts as one. A tab or a line break stays inside
// its word and would upset the column count in fill.
std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ') ++i;
    if (i > start) out.emplace_back(text.substr(start, i - start));
  }
  return out;
}

// Fills text into lines of at most `width` (a word longer than that stands alone), the first
// line indented by `first` and the others by `indent` spaces.
void fill(std::ostream& out, std::string_view text, std::size_t first, std::size_t indent,
          std::size_t width) {
  // column counts the bytes already on the line. With width 10 and indent 2, "alpha beta gamma"
  // puts "alpha beta" on the first line (5 + 1 + 4 = 10 still fits), then "gamma" after two
  // spaces, ending at column 7.
  std::size_t column = first;
  bool lineEmpty = true;
  out << std::string(first, ' ');
  for (const std::string& word : words(text)) {
    // The 1 is the space that would go before the word. Without the lineEmpty test a word wider
    // than the line would leave a line of bare indent above it.
    if (!lineEmpty && column + 1 + word.size() > width) {
      out << '\n' << std::string(indent, ' ');
      column = indent;
      lineEmpty = true;
    }
    if (!lineEmpty) {
      out << ' ';
      ++column;
    }
    out << word;
    column += word.size();
    lineEmpty = false;
  }
  out << '\n';
}

// A list of terms and their meanings, the meanings in one column after the longest term.
void entriesText(std::ostream& out, const std::vector<ManualEntry>& entries, std::size_t width) {
  constexpr std::size_t kIndent = 2;
  constexpr std::size_t kGap = 2;
  constexpr std::size_t kWidestTerm = 24;
  // Terms over 24 characters do not widen the column; their meaning starts on the next line
  // instead. Terms of 10 and 30 characters give column 10 + 2 + 2 = 14: the first fills 12 and
  // gets two spaces, the second has 32 + 2 > 14 and breaks.
  std::size_t column = 0;
  for (const ManualEntry& e : entries)
    if (e.term.size() <= kWidestTerm) column = std::max(column, e.term.size());
  column += kIndent + kGap;
  for (const ManualEntry& e : entries) {
    out << std::string(kIndent, ' ') << e.term;
    const std::size_t used = kIndent + e.term.size();
    if (used + kGap > column) {
      out << '\n';
      fill(out, e.text, column, column, width);
    } else {
      out << std::string(column - used, ' ');
      // fill() indents the first line itself; it is already there.
      std::ostringstream rest;
      // Filled apart with the full indent, so that wrapping counts from the right column, then cut
      // by that indent because the term and its padding already stand there. fill writes the
      // indent even for empty text, so the cut is always within the string.
      fill(rest, e.text, column, column, width);
      out << rest.str().substr(column);
    }
  }
}

std::string optionTerm(const CLI::Option& option) {
  std::string term = joined(optionNames(option), ", ");
  const std::string value = valueName(option);
  if (!value.empty()) term += " " + value;
  return term;
}

// --- roff ----------------------------------------------------------------------------------

// Text for a roff line: backslashes doubled, a dash that starts a word (an option, a range's
// minus) is a minus sign, and a line never starts with a control character.
std::string roff(std::string_view text) {
  std::string out;
  // Starting as a space makes a dash at the very front count as the start of a word.
  // "--key-repeat" becomes "\-\-key-repeat": the second dash follows a dash, while the third
  // follows a letter and stays a plain hyphen.
  char before = ' ';
  for (const char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-' && (before == ' ' || before == '-' || before == '(' || before == '/' ||
                            before == '[')) {
      out += "\\-";
    } else {
      out += c;
    }
    before = c;
  }
  // A dot or an apostrophe at the start of a line would be read as a roff request; \& prints
  // nothing and takes the first place. Only the front of the text is looked at, so the text has to
  // be a single line.
  if (!out.empty() && (out.front() == '.' || out.front() == '\'')) out.insert(0, "\\&");
  return out;
}

// A command's name: every dash is one to type.
std::string roffName(std::string_view name) {
  std::string out;
  for (const char c : name) out += c == '-' ? std::string("\\-") : std::string(1, c);
  return out;
}

// Plain ASCII letters only, whatever the locale; the bytes of other characters pass through
// unchanged.
std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

void roffParagraphs(std::ostream& out, const std::vector<std::string>& paragraphs) {
  // .PP goes between paragraphs and not before the first, which the .SH above has already begun.
  bool first = true;
  for (const std::string& p : paragraphs) {
    if (!first) out << ".PP\n";
    first = false;
    out << roff(p) << '\n';
  }
}

// The bounds of DELAY_MS,RATE_HZ as the help and the messages give them.
std::string limits() {
  // The cast cuts off any fraction, so the text is exact only for whole bounds: 12.5 would read
  // 12.
  const auto whole = [](double v) { return std::to_string(static_cast<long>(v)); };
  return "DELAY_MS " + whole(kLeastRepeatDelayMs) + " to " + whole(kMostRepeatDelayMs) +
         ", RATE_HZ above 0 and at most " + whole(kMostRepeatRateHz);
}

}  // namespace

const std::string& version() {
  static const std::string v(gameVersion());
  return v;
}

// A flag takes no value and has type size 0, so its term in the help and the manual is its names
// alone.
std::string valueName(const CLI::Option& option) {
  if (option.get_type_size() == 0) return "";
  return option.get_type_name();
}

// Call this before adding the program's own options: CLI11 copies the option defaults into an
// option when it is added, so earlier ones would miss the rule that the last one given wins.
void addStandardFlags(CLI::App& app, const Manual& manual) {
  app.name(manual.program);
  // An option given twice counts as given last, as in most programs.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.set_help_flag("-h,--help", "print this help and exit");
  app.set_version_flag("--version", manual.program + " " + version(),
                       "print the program's name and version and exit");
}

// CLI11 writes into path while parsing, so path must live as long as app is parsed. The check here
// refuses just an empty name; whether the file can be written is for the program to find out.
CLI::Option* addTraceOption(CLI::App& app, std::string& path) {
  return app
      .add_option("--trace", path,
                  "write what the game does (screens, the keys it took, tones, pictures and race "
                  "frames) to FILE as JSON Lines, one event a line, with the time of each")
      ->type_name("FILE")
      ->check(outputFile());
}

CLI::Option* addKeyRepeatOption(CLI::App& app, std::string& text) {
  return app
      .add_option("--key-repeat", text,
                  "how a held key repeats: pc (after 500 ms, then 10.9 times a second, as the "
                  "PC's keyboard did; the default), system (as the desktop repeats it) or "
                  "DELAY_MS,RATE_HZ, the first repeat DELAY_MS ms after the press and then "
                  "RATE_HZ a second (" +
                      limits() + ")")
      ->type_name("HOW")
      ->check(CLI::Validator(
          [](const std::string& value) -> std::string {
            // In a CLI11 validator an empty string means the value is good, and other text is the
            // error. The value is stored as text, so the program parses it again when it needs the
            // rate.
            return parseKeyRepeat(value) ? "" : keyRepeatProblem(value);
          },
          ""));
}

CLI::Option* addKeyMapOption(CLI::App& app, std::vector<std::string>& mappings) {
  // TakeAll replaces the take-last default of addStandardFlags, under which "--map w=up --map
  // s=down" would keep just the second.
  return app
      .add_option("--map", mappings,
                  "FROM=TO: the key FROM plays as the key TO (such as w=up, space=z or p=pause); "
                  "keys by the names of the simulator's key scripts; as often as wanted, a key "
                  "mapped twice as said last; a session recorded so holds the keys the game got")
      ->type_name("FROM=TO")
      // One mapping after each --map, and every --map kept.
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->allow_extra_args(false)
      ->check(CLI::Validator(
          [](const std::string& value) -> std::string {
            // playSession dereferences the result of parseKeyMapping without a test, relying on
            // this check to have refused what that function cannot read.
            return parseKeyMapping(value)
                       ? ""
                       : "'" + value +
                             "' is not FROM=TO with two key names (a character, or up down left "
                             "right esc enter backspace space pause)";
          },
          ""));
}

std::string keyRepeatProblem(std::string_view value) {
  return "'" + std::string(value) + "' is not pc, system or DELAY_MS,RATE_HZ (" + limits() + ")";
}

CLI::Validator wholeNumber(int least, int most) {
  // The largest int stands for no upper bound, which changes both the wording of the range and
  // what happens to a number too large to hold.
  const bool unbounded = most == std::numeric_limits<int>::max();
  const std::string range = unbounded
                                ? "of " + std::to_string(least) + " or more"
                                : "from " + std::to_string(least) + " to " + std::to_string(most);
  // No description: the help names the value itself ("N", "0..100").
  return CLI::Validator(
      [least, most, unbounded, range](std::string& text) -> std::string {
        int v = 0;
        const char* end = text.data() + text.size();
        const auto [stop, ec] = std::from_chars(text.data(), end, v);
        // from_chars reads all the digits even when the number overflows, so stop == end means
        // there was nothing but a number. With no upper bound "99999999999" is rewritten to
        // 2147483647, and CLI11 converts the rewritten text. "99999999999x" and a huge negative
        // number fall through to the refusal.
        if (ec == std::errc::result_out_of_range && stop == end && unbounded && text[0] != '-') {
          // Too large to hold is still "as large as can be", which the caller caps.
          text = std::to_string(most);
          return "";
        }
        // from_chars stops at the first character that is no digit, so "12x" reads as 12 with stop
        // short of the end. It takes no plus sign or leading space either.
        if (ec != std::errc{} || stop != end || v < least || v > most)
          return "'" + text + "' is not a whole number " + range;
        return "";
      },
      "");
}

CLI::Validator seconds(double least, double below) {
  // An infinite bound gets its own wording, which also keeps it from the cast to int, undefined
  // for infinity.
  const std::string range =
      std::isinf(below) ? "of " + std::to_string(static_cast<int>(least)) + " seconds or more"
                        : "from " + std::to_string(static_cast<int>(least)) + " to below " +
                              std::to_string(static_cast<int>(below)) + " seconds";
  return CLI::Validator(
      [least, below, range](const std::string& text) -> std::string {
        char* end = nullptr;
        // The upper bound is outside the range: from 0 to below 60, "59.9" passes and "60" does
        // not. strtod also reads "inf" and "nan" and turns "1e999" into infinity, hence the
        // isfinite test; a nan would slip through both comparisons.
        const double v = text.empty() ? 0.0 : std::strtod(text.c_str(), &end);
        if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(v) || v < least ||
            v >= below)
          return "'" + printable(text) + "' is not a time " + range;
        return "";
      },
      "");
}

namespace {

// An empty path in GameOptions means the option was not given, so an empty name let through would
// be passed over in silence.
std::string emptyName(const std::string& text) {
  return text.empty() ? "'' is not a file name" : "";
}

}  // namespace

CLI::Validator outputFile() {
  return CLI::Validator(emptyName, "");
}

CLI::Validator outputFolder() {
  return CLI::Validator(
      [](const std::string& text) -> std::string {
        return text.empty() ? "'' is not a folder name" : "";
      },
      "");
}

CLI::Validator inputFile() {
  return CLI::Validator(
      [](const std::string& text) -> std::string {
        if (text.empty()) return emptyName(text);
        std::error_code ec;
        // With an error code the test does not throw, and a missing file is simply no folder. It
        // passes here, and the failure is told when the file is opened.
        if (std::filesystem::is_directory(text, ec))
          return "'" + shownName(text) + "' is a folder, not a file";
        return "";
      },
      "");
}

// Goes by the wording of CLI11's messages. One that fits none of the patterns below is kept as it
// is, on one line, so a new wording in the library loses the friendlier text but not the message.
std::string usageProblem(const CLI::ParseError& e) {
  std::string s = e.what();
  for (char& c : s)
    if (c == '\n' || c == '\r') c = ' ';
  while (!s.empty() && s.back() == ' ') s.pop_back();
  constexpr std::string_view kCannotConvert = "Could not convert: ";
  if (s.find(" not expected: ") != std::string::npos) {
    // "The following argument(s) was/were not expected: C B A", the first one given last.
    const std::string first = s.substr(s.find_last_of(' ') + 1);
    // first is never empty, since the trailing spaces were cut above; front() depends on that.
    s = first.front() == '-' ? "unknown option " + first
                             : "unexpected argument '" + first + "' (only options are taken)";
  } else if (s.starts_with(kCannotConvert) && s.find(" = ") != std::string::npos) {
    // "Could not convert: --mute = banana"
    const std::size_t equals = s.find(" = ");
    // equals counts from the start of the whole message, so the prefix's length is taken off. The
    // example becomes "--mute: 'banana' is not a value it takes".
    s = s.substr(kCannotConvert.size(), equals - kCannotConvert.size()) + ": '" +
        s.substr(equals + 3) + "' is not a value it takes";
  } else if (s.find(" required ") != std::string::npos && s.ends_with(" missing")) {
    // "--scale: 1 required N missing"
    const std::string option = s.substr(0, s.find(':'));
    const std::string value = s.substr(s.find(" required ") + 10);
    // The 10 above is the length of " required " and the 8 here that of " missing": the example
    // leaves "N missing", then "N", and reads "--scale needs a value (N)".
    s = option + " needs a value (" + value.substr(0, value.size() - 8) + ")";
  }
  return s + " (see --help)";
}

namespace {

// The help or the version has gone out whole, or the status says it has not.
int written(std::ostream& out, std::ostream& err, const Manual& manual) {
  // Output waits in a buffer, so a full disk may show only at the flush; testing the stream before
  // it could report success for text that was lost.
  out.flush();
  if (out) return kExitOk;
  err << manual.program << ": cannot write to the standard output\n";
  return kExitFailed;
}

}  // namespace

std::optional<int> parse(CLI::App& app, const Manual& manual, int argc, const char* const* argv,
                         std::ostream& out, std::ostream& err) {
  // --help and --version end the parse where they stand; what was left over by then is still a
  // bad command line, not something to pass over in silence.
  const auto leftOver = [&]() -> std::optional<int> {
    const std::vector<std::string> rest = app.remaining();
    if (rest.empty()) return std::nullopt;
    // Wrapped in the error CLI11 itself throws for leftover arguments, so "--help stray" is
    // refused in the same words as "stray" alone.
    err << manual.program << ": " << usageProblem(CLI::ExtrasError(rest)) << '\n';
    return kExitBadUsage;
  };
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    if (const auto status = leftOver()) return status;
    return written(out << helpText(app, manual), err, manual);
  } catch (const CLI::CallForVersion& e) {
    if (const auto status = leftOver()) return status;
    return written(out << e.what() << '\n', err, manual);
  } catch (const CLI::ParseError& e) {
    // The help and version exceptions derive from ParseError, so this clause has to stay after
    // theirs or it would report them as mistakes.
    err << manual.program << ": " << usageProblem(e) << '\n';
    return kExitBadUsage;
  }
  return std::nullopt;
}

std::string helpText(const CLI::App& app, const Manual& manual, std::size_t width) {
  std::ostringstream out;
  out << "Usage: " << manual.program << ' ' << manual.synopsis << "\n\n";
  for (const std::string& p : manual.description) {
    fill(out, p, 0, 0, width);
    out << '\n';
  }
  out << "Options:\n";
  std::vector<ManualEntry> options;
  for (const CLI::Option* option : shownOptions(app))
    options.push_back({optionTerm(*option), option->get_description()});
  // Each list works out its own column, so a long option name does not push the meanings in the
  // sections below to the right.
  entriesText(out, options, width);
  for (const ManualSection& s : manual.sections) {
    out << '\n' << s.title << ":\n";
    for (const std::string& p : s.paragraphs) fill(out, p, 2, 2, width);
    entriesText(out, s.entries, width);
  }
  return out.str();
}

bool writeManPage(const std::string& path, const CLI::App& app, const Manual& manual) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << manPage(app, manual);
  // Closing writes out what is still buffered, so the stream is tested after it. A failed open
  // leaves the stream failed too, and the one test covers both.
  out.close();
  return static_cast<bool>(out);
}

int manualWriterMain(int argc, const char* const* argv, const CLI::App& app, const Manual& manual) {
  // The one argument is the file to write. app is read for its table and not parsed, so the
  // program's own options mean nothing here. The status is 2 for a wrong call and 1 for a failed
  // write.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s %s.%s\n", argv[0], manual.program.c_str(),
                 manual.section.c_str());
    return 2;
  }
  if (!writeManPage(argv[1], app, manual)) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}

std::string manPage(const CLI::App& app, const Manual& manual) {
  std::ostringstream out;
  out << ".\\\" Made by the build from the program's own option table; edit that, not this.\n";
  // The date field is left empty, so the page depends on nothing but the table, the manual and the
  // version.
  out << ".TH " << roffName(upper(manual.program)) << ' ' << manual.section << " \"\" \""
      << roffName(manual.program) << ' ' << roff(version()) << "\" \"Games\"\n";
  out << ".SH NAME\n" << roffName(manual.program) << " \\- " << roff(manual.summary) << '\n';
  out << ".SH SYNOPSIS\n.B " << roffName(manual.program) << '\n' << roff(manual.synopsis) << '\n';
  out << ".SH DESCRIPTION\n";
  roffParagraphs(out, manual.description);
  out << ".SH OPTIONS\n";
  for (const CLI::Option* option : shownOptions(app)) {
    out << ".TP\n";
    const std::vector<std::string> names = optionNames(*option);
    std::string line;
    for (const std::string& name : names) {
      if (!line.empty()) line += ", ";
      // roff sees the bare name, before the font escapes go round it; run over the finished line
      // it would escape their backslashes as well. "-h" and "--help" give "\fB\-h\fR,
      // \fB\-\-help\fR".
      line += "\\fB" + roff(name) + "\\fR";
    }
    const std::string value = valueName(*option);
    if (!value.empty()) line += " \\fI" + roff(value) + "\\fR";
    // .TP takes the next line as the term and what follows as its meaning, so names and value must
    // share one line.
    out << line << '\n' << roff(option->get_description()) << '\n';
  }
  for (const ManualSection& s : manual.sections) {
    // Upper case comes first: done after roff, it would turn the escape \e into \E.
    out << ".SH " << roff(upper(s.title)) << '\n';
    roffParagraphs(out, s.paragraphs);
    for (const ManualEntry& e : s.entries)
      out << ".TP\n.B " << roff(e.term) << '\n' << roff(e.text) << '\n';
  }
  if (!manual.seeAlso.empty()) {
    out << ".SH \"SEE ALSO\"\n";
    std::vector<std::string> refs;
    for (const std::string& ref : manual.seeAlso) {
      // Each reference needs its section in brackets, as in "gravelsprint(6)", which gives ".BR
      // gravelsprint (6)". Without a bracket paren is npos and the second substr throws.
      const std::size_t paren = ref.find('(');
      refs.push_back(".BR " + roffName(ref.substr(0, paren)) + " " + ref.substr(paren));
    }
    // The comma ends up right after the closing bracket, in the roman part of .BR, and the line
    // break lets the next .BR start its own line.
    out << joined(refs, ",\n") << '\n';
  }
  return out.str();
}

}  // namespace gs::cli
