#include "programs/gravelsprint/game_settings.h"

#include <filesystem>
#include <system_error>

namespace gs {

namespace {

// The line for a file the game cannot take, after its name.
std::string settingsProblem(const CLI::ParseError& e) {
  const std::string what = e.what();
  constexpr std::string_view kExtra = "INI was not able to parse ";
  if (e.get_name() == "ConfigError" && what.rfind(kExtra, 0) == 0)
    return "'" + what.substr(kExtra.size()) + "' is not a setting the game takes (see --help)";
  if (e.get_name() == "FileError") return "cannot be read (see --help)";
  return cli::usageProblem(e);
}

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
  {
    CLI::App app;
    addGameOptions(app, options);
    if (const auto status = cli::parse(app, gameManual(), argc, argv, out, err)) return status;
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
  // A replay brings its own keys and key repeat; the file's are for the games played.
  CLI::Option* replay = app.get_option("--replay");
  for (const char* name : {"--map", "--key-repeat"}) {
    CLI::Option* other = app.get_option(name);
    replay->remove_excludes(other);
    other->remove_excludes(replay);
  }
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
