#include "programs/gravelsprint/game_settings.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <memory>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace gs {

namespace {

// The line for a file the game cannot take, after its name.
std::string settingsProblem(const CLI::ParseError& e) {
  const std::string what = e.what();
  constexpr std::string_view kExtra = "INI was not able to parse ";
  constexpr std::string_view kNotHere = ": This option is not allowed in a configuration file";
  if (e.get_name() == "ConfigError" && what.rfind(kExtra, 0) == 0)
    return "'" + what.substr(kExtra.size()) + "' is not a setting the game takes (see --help)";
  if (e.get_name() == "ConfigError" && what.ends_with(kNotHere))
    return "'" + what.substr(0, what.size() - kNotHere.size()) +
           "' belongs on the command line, not in a settings file (see --help)";
  if (e.get_name() == "FileError") return "cannot be read (see --help)";
  return cli::usageProblem(e);
}

// Given, as the command line's clashes count it: a flag said false ("--mute=false") is not.
bool given(const CLI::Option& option) {
  if (option.count() == 0) return false;
  if (option.get_expected_min() != 0) return true;
  try {
    return CLI::detail::to_flag_value(option.results().back()) > 0;
  } catch (const std::exception&) {
    return true;
  }
}

// The options whose lines in the settings file the command line overrules: those it sets
// through another option of the same setting (--window over "fullscreen = true", --volume over
// "mute = true"), and those refusing one it gives ("record = ..." under --replay). CLI11 itself
// passes over a line for an option the command line gives.
std::set<std::string> overruledByCommandLine(const CLI::App& commandLine) {
  std::set<std::string> names;
  for (const CLI::Option* option : commandLine.get_options()) {
    if (!given(*option)) continue;
    const std::string name = option->get_name();
    for (const auto& setting : kOptionsOfOneSetting)
      if (std::ranges::find(setting, name) != setting.end())
        for (std::string_view other : setting) names.emplace(other);
    // (Not one a file may not hold at all, such as --no-config: that stays a bad file.)
    for (const CLI::Option* refused : option->get_excludes())
      if (refused->get_configurable()) names.insert(refused->get_name());
  }
  return names;
}

// CLI11's reading of the settings file, less the lines the command line overrules.
class FileUnderCommandLine : public CLI::ConfigTOML {
 public:
  explicit FileUnderCommandLine(std::set<std::string> overruled)
      : overruled_(std::move(overruled)) {}

  std::vector<CLI::ConfigItem> from_config(std::istream& input) const override {
    std::vector<CLI::ConfigItem> items = CLI::ConfigTOML::from_config(input);
    std::erase_if(items, [this](const CLI::ConfigItem& item) {
      return item.parents.empty() && overruled_.contains("--" + item.name);
    });
    return items;
  }

 private:
  std::set<std::string> overruled_;
};

}  // namespace

std::string defaultSettingsPath(const char* xdgConfigHome, const char* home) {
  // An XDG variable that is empty or relative counts as not set.
  if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/')
    return std::string(xdgConfigHome) + "/gravelsprint/config";
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.config/gravelsprint/config";
  return {};
}

std::optional<int> parseGameCommandLine(GameOptions& options, int argc, const char* const* argv,
                                        const std::string& defaultSettings, std::ostream& out,
                                        std::ostream& err) {
  // The command line alone first, so that its own mistakes are named as such.
  std::set<std::string> overruled;
  {
    CLI::App app;
    addGameOptions(app, options);
    if (const auto status = cli::parse(app, gameManual(), argc, argv, out, err)) return status;
    overruled = overruledByCommandLine(app);
  }
  if (options.noSettings) return std::nullopt;
  const bool asked = !options.settingsPath.empty();
  const std::string path = asked ? options.settingsPath : defaultSettings;
  std::error_code ec;
  if (path.empty() || (!asked && !std::filesystem::exists(path, ec))) return std::nullopt;

  // Then again over the file, into fresh options: CLI11 takes a value from the file only where
  // the command line gave none.
  GameOptions withFile;
  CLI::App app;
  addGameOptions(app, withFile);
  app.remove_option(app.get_option("--config"));
  app.set_config("--config", path, "", asked)->type_name("FILE");
  app.allow_config_extras(CLI::config_extras_mode::error);
  // A replay brings its own keys and key repeat: the file's are for the games played, and
  // they give way to a --replay as every option the command line refuses does.
  app.config_formatter(std::make_shared<FileUnderCommandLine>(std::move(overruled)));
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    err << gameManual().program << ": " << path << ": " << settingsProblem(e) << '\n';
    return cli::kExitBadUsage;
  }
  withFile.settingsPath = path;
  options = withFile;
  return std::nullopt;
}

}  // namespace gs
