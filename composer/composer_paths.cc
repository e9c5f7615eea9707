#include "composer/composer_paths.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

namespace tabrake {

bool php_true(std::optional<std::string_view> value) {
  return value && !value->empty() && *value != "0";
}

namespace {

bool is_directory(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// PHP's trim(): the bytes " \t\n\r\0\x0B" off both ends.
std::string_view php_trim(std::string_view text) {
  constexpr std::string_view kBlank(" \t\n\r\0\x0B", 6);
  const std::size_t first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

// PHP's rtrim() with the given bytes.
std::string_view rtrim(std::string_view text, std::string_view bytes) {
  const std::size_t last = text.find_last_not_of(bytes);
  return last == std::string_view::npos ? std::string_view()
                                        : text.substr(0, last + 1);
}

// A relative path is read from the project's directory.
std::string join_project(std::string_view project_dir, std::string_view path) {
  if (!path.empty() && path.front() == '/') return std::string(path);
  if (project_dir.empty()) return path.empty() ? "./" : std::string(path);
  std::string joined(project_dir);
  joined += '/';
  joined += path;
  return joined;
}

bool uses_xdg(const ComposerEnvironment& environment) {
  for (const std::string& variable : environment.variables) {
    if (variable.starts_with("XDG_")) return true;
  }
  return environment.etc_xdg_is_directory;
}

// Factory::getUserDir: $HOME with backslashes as slashes and no trailing
// slash; nothing when $HOME is PHP-false.
// Composer's cache folder where its system has one of its own, given the
// user's folder. On macOS: ~/Library/Caches/composer (Composer moves an
// old home/cache there when it runs; until then we look at the new place
// only). On Windows, not ported: the home is %APPDATA%/Composer, the cache
// %LOCALAPPDATA%/Composer (else home/cache), the data folder the home,
// backslashes turned to slashes, and no XDG rules.
std::optional<std::string> system_cache_dir(
    [[maybe_unused]] std::string_view user) {
#if defined(__APPLE__)
  return std::string(user) + "/Library/Caches/composer";
#else
  return std::nullopt;
#endif
}

std::optional<std::string> user_dir(const ComposerEnvironment& environment) {
  const std::optional<std::string_view> home =
      environment_value(environment, "HOME");
  if (!php_true(home)) return std::nullopt;
  std::string dir(*home);
  for (char& c : dir) {
    if (c == '\\') c = '/';
  }
  dir.resize(rtrim(dir, "/").size());
  return dir;
}

bool is_word_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || c == '_';
}

// Platform::expandPath: a leading "~/" or "~\" is the user's home ($HOME,
// even empty); a leading "$VAR" or "%VAR%" is the variable's value, ""
// when unset. Nothing when "~" needs an unset $HOME (Composer would look
// the user up in the password database).
std::optional<std::string> expand_path(const ComposerEnvironment& environment,
                                       std::string_view path) {
  if (path.size() >= 2 && path[0] == '~' &&
      (path[1] == '/' || path[1] == '\\')) {
    const std::optional<std::string_view> home =
        environment_value(environment, "HOME");
    if (!home) return std::nullopt;
    std::string expanded(*home);
    expanded += path.substr(1);
    return expanded;
  }
  if (!path.empty() && (path[0] == '$' || path[0] == '%')) {
    const bool percent = path[0] == '%';
    std::size_t end = 1;
    while (end < path.size() && is_word_byte(path[end])) ++end;
    if (end > 1 && (!percent || (end < path.size() && path[end] == '%'))) {
      std::string expanded(
          environment_value(environment, path.substr(1, end - 1)).value_or(""));
      expanded += path.substr(percent ? end + 1 : end);
      return expanded;
    }
  }
  return std::string(path);
}

// Config::realpath: absolute, drive-letter and URL forms stay; anything
// else is read from the project's directory.
bool is_absolute_for_composer(std::string_view path) {
  if (path.empty()) return false;
  if (path[0] == '/') return true;
  if (path.starts_with("\\\\")) return true;
  const auto is_alpha = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  };
  if (path.size() >= 2 && is_alpha(path[0]) && path[1] == ':') return true;
  std::size_t scheme = 0;
  while (scheme < path.size() &&
         (is_alpha(path[scheme]) ||
          (path[scheme] >= '0' && path[scheme] <= '9') ||
          path[scheme] == '.')) {
    ++scheme;
  }
  return scheme > 0 && path.substr(scheme).starts_with("://");
}

// Config's base directory is absolute, so a relative setting joined to it
// is absolute when another setting refers to it. This absolute stand-in
// for the project's directory keeps that so; the caller puts the project's
// directory in its place.
constexpr std::string_view kBaseDir = "/\x01";

// The most bytes that references may put into one setting's value. A path
// longer than PATH_MAX cannot be opened, so a value past this names no
// folder Composer could use; without a bound, a manifest of a million
// references would make a value a million times the referred one.
constexpr std::size_t kMostSubstitutedBytes = std::size_t{64} << 10;

// Config::get for the few settings a vendor directory can refer to. Each
// setting is worked out once and kept, as are Composer's home and folders,
// so that a value of many references costs one look-up each.
struct SettingReader {
  const ComposerEnvironment& environment;
  const std::optional<std::string>& home;
  const std::optional<std::string>& manifest_vendor_dir;
  int depth = 0;
  // The settings read so far, by kKeys' order.
  static constexpr std::string_view kKeys[] = {"home", "vendor-dir",
                                               "cache-dir", "data-dir"};
  std::optional<std::optional<std::string>> known[std::size(kKeys)];

  // Config::process: each "{$key}" (to the last "}" of its line) becomes
  // that setting's value.
  std::optional<std::string> process(std::string_view value) {
    std::string out;
    std::size_t substituted = 0;
    std::size_t at = 0;
    for (;;) {
      const std::size_t open = value.find("{$", at);
      if (open == std::string_view::npos) break;
      std::size_t line_end = value.find('\n', open);
      if (line_end == std::string_view::npos) line_end = value.size();
      // The last "}" of the line, looked for only after the reference: a
      // search from the line's start would go over the lines before it
      // again for every reference.
      std::size_t close = value.substr(open, line_end - open).find_last_of('}');
      if (close != std::string_view::npos) close += open;
      if (close == std::string_view::npos || close < open + 3) {
        out += value.substr(at, line_end - at);
        at = line_end;
        continue;
      }
      out += value.substr(at, open - at);
      const std::optional<std::string>& setting =
          get(value.substr(open + 2, close - open - 2));
      if (!setting) return std::nullopt;
      substituted += setting->size();
      if (substituted > kMostSubstitutedBytes) return std::nullopt;
      out += *setting;
      at = close + 1;
    }
    out += value.substr(at);
    return out;
  }

  const std::optional<std::string>& get(std::string_view key) {
    static const std::optional<std::string> kNone;
    const std::size_t index = static_cast<std::size_t>(
        std::find(std::begin(kKeys), std::end(kKeys), key) - std::begin(kKeys));
    if (index == std::size(kKeys)) return kNone;
    if (known[index]) return *known[index];
    // A setting that refers to itself makes Composer recurse until it dies.
    // The settings that refer to no other end within four steps; past the
    // bound, the chain is a loop and gives nothing wherever it is met.
    if (++depth > 16) {
      --depth;
      return kNone;
    }
    std::optional<std::string> value = get_once(key);
    --depth;
    known[index].emplace(std::move(value));
    return *known[index];
  }

  std::optional<std::string> get_once(std::string_view key) {
    if (!home) return std::nullopt;
    if (key == "home") {
      std::optional<std::string> expanded = expand_path(environment, *home);
      if (!expanded) return std::nullopt;
      std::optional<std::string> processed = process(*expanded);
      if (!processed) return std::nullopt;
      return std::string(rtrim(*processed, "/\\"));
    }
    std::optional<std::string> base;
    std::string_view variable;
    if (key == "vendor-dir") {
      variable = "COMPOSER_VENDOR_DIR";
      base = manifest_vendor_dir.value_or("vendor");
    } else if (key == "cache-dir") {
      variable = "COMPOSER_CACHE_DIR";
      base = composer_cache_dir(environment, *home);
    } else if (key == "data-dir") {
      variable = "COMPOSER_DATA_DIR";
      base = composer_data_dir(environment, *home);
    } else {
      return std::nullopt;
    }
    // A set variable wins even when empty.
    if (std::optional<std::string_view> set =
            environment_value(environment, variable)) {
      base = std::string(*set);
    }
    if (!base) return std::nullopt;
    std::optional<std::string> processed = process(*base);
    if (!processed) return std::nullopt;
    std::optional<std::string> expanded =
        expand_path(environment, rtrim(*processed, "/\\"));
    if (!expanded) return std::nullopt;
    if (is_absolute_for_composer(*expanded)) return expanded;
    std::string joined(kBaseDir);
    joined += '/';
    joined += *expanded;
    return joined;
  }
};

}  // namespace

ComposerEnvironment composer_environment(const char* const* envp) {
  ComposerEnvironment environment;
  for (; envp != nullptr && *envp != nullptr; ++envp) {
    environment.variables.emplace_back(*envp);
  }
  environment.etc_xdg_is_directory = is_directory("/etc/xdg");
  return environment;
}

std::optional<std::string_view> environment_value(
    const ComposerEnvironment& environment, std::string_view name) {
  std::optional<std::string_view> value;
  for (const std::string& variable : environment.variables) {
    const std::string_view entry = variable;
    if (entry.size() > name.size() && entry.starts_with(name) &&
        entry[name.size()] == '=') {
      value = entry.substr(name.size() + 1);
    }
  }
  return value;
}

std::string manifest_path(const ComposerEnvironment& environment,
                          std::string_view project_dir) {
  const std::optional<std::string_view> composer =
      environment_value(environment, "COMPOSER");
  std::string_view name = composer ? php_trim(*composer) : std::string_view();
  if (!php_true(name)) name = "composer.json";
  return join_project(project_dir, name);
}

std::string lock_path(std::string_view manifest_path) {
  // PHP's pathinfo() takes the extension from basename(), which ignores
  // trailing slashes; substr() then cuts the whole path.
  const std::string_view trimmed = rtrim(manifest_path, "/");
  const std::string_view base = trimmed.substr(trimmed.rfind('/') + 1);
  const std::size_t dot = base.rfind('.');
  if (dot != std::string_view::npos && base.substr(dot + 1) == "json") {
    std::string lock(manifest_path.substr(0, manifest_path.size() - 4));
    lock += "lock";
    return lock;
  }
  std::string lock(manifest_path);
  lock += ".lock";
  return lock;
}

std::optional<std::string> composer_home(
    const ComposerEnvironment& environment) {
  const std::optional<std::string_view> home_env =
      environment_value(environment, "COMPOSER_HOME");
  if (php_true(home_env)) return std::string(*home_env);
  std::optional<std::string> user = user_dir(environment);
  if (!user) return std::nullopt;
  std::vector<std::string> dirs;
  if (uses_xdg(environment)) {
    const std::optional<std::string_view> config =
        environment_value(environment, "XDG_CONFIG_HOME");
    dirs.push_back(
        (php_true(config) ? std::string(*config) : *user + "/.config") +
        "/composer");
  }
  dirs.push_back(*user + "/.composer");
  for (const std::string& dir : dirs) {
    if (is_directory(dir)) return dir;
  }
  return std::move(dirs.front());
}

std::vector<std::string> home_deciding_folders(
    const ComposerEnvironment& environment) {
  if (php_true(environment_value(environment, "COMPOSER_HOME"))) return {};
  std::optional<std::string> user = user_dir(environment);
  if (!user) return {};
  std::vector<std::string> folders;
  if (uses_xdg(environment)) {
    const std::optional<std::string_view> config =
        environment_value(environment, "XDG_CONFIG_HOME");
    folders.push_back(
        (php_true(config) ? std::string(*config) : *user + "/.config") +
        "/composer");
  }
  folders.push_back(*user + "/.composer");
  folders.push_back(*user + "/.composer/cache");
  return folders;
}

std::optional<std::string> composer_cache_dir(
    const ComposerEnvironment& environment, std::string_view home) {
  const std::optional<std::string_view> cache_env =
      environment_value(environment, "COMPOSER_CACHE_DIR");
  if (php_true(cache_env)) return std::string(*cache_env);
  const std::optional<std::string_view> home_env =
      environment_value(environment, "COMPOSER_HOME");
  if (php_true(home_env)) return std::string(*home_env) + "/cache";
  std::optional<std::string> user = user_dir(environment);
  if (!user) return std::nullopt;
  if (std::optional<std::string> own = system_cache_dir(*user)) return own;
  std::string home_cache = std::string(home) + "/cache";
  if (home == *user + "/.composer" && is_directory(home_cache)) {
    return home_cache;
  }
  if (uses_xdg(environment)) {
    const std::optional<std::string_view> xdg_cache =
        environment_value(environment, "XDG_CACHE_HOME");
    return (php_true(xdg_cache) ? std::string(*xdg_cache) : *user + "/.cache") +
           "/composer";
  }
  return home_cache;
}

std::optional<std::string> composer_data_dir(
    const ComposerEnvironment& environment, std::string_view home) {
  const std::optional<std::string_view> home_env =
      environment_value(environment, "COMPOSER_HOME");
  if (php_true(home_env)) return std::string(*home_env);
  std::optional<std::string> user = user_dir(environment);
  if (!user) return std::nullopt;
  if (home != *user + "/.composer" && uses_xdg(environment)) {
    const std::optional<std::string_view> xdg_data =
        environment_value(environment, "XDG_DATA_HOME");
    return (php_true(xdg_data) ? std::string(*xdg_data)
                               : *user + "/.local/share") +
           "/composer";
  }
  return std::string(home);
}

namespace {

// Config::get(key) with the project's directory as its base directory.
std::optional<std::string> setting(
    const ComposerEnvironment& environment,
    const std::optional<std::string>& home, std::string_view project_dir,
    std::string_view key,
    const std::optional<std::string>& manifest_vendor_dir) {
  SettingReader reader{environment, home, manifest_vendor_dir, 0, {}};
  std::optional<std::string> dir = reader.get(key);
  if (!dir) return std::nullopt;
  if (!dir->starts_with(kBaseDir)) {
    // The stand-in anywhere else would need the absolute working directory.
    if (dir->find(kBaseDir) != std::string::npos) return std::nullopt;
    return dir;
  }
  std::string_view relative = std::string_view(*dir).substr(kBaseDir.size());
  // Past the base directory's slash; the working directory's "./vendor"
  // is plain "vendor".
  relative.remove_prefix(1);
  if (relative.find(kBaseDir) != std::string_view::npos) return std::nullopt;
  if (!project_dir.empty()) {
    return std::string(project_dir) + "/" + std::string(relative);
  }
  return relative.empty() ? "./" : std::string(relative);
}

}  // namespace

std::optional<std::string> vendor_dir(
    const ComposerEnvironment& environment,
    const std::optional<std::string>& home, std::string_view project_dir,
    const std::optional<std::string>& manifest_vendor_dir) {
  return setting(environment, home, project_dir, "vendor-dir",
                 manifest_vendor_dir);
}

std::optional<std::string> cache_dir_setting(
    const ComposerEnvironment& environment,
    const std::optional<std::string>& home, std::string_view project_dir) {
  return setting(environment, home, project_dir, "cache-dir", std::nullopt);
}

std::string installed_json_path(std::string_view vendor_dir) {
  std::string path(vendor_dir);
  path += "/composer/installed.json";
  return path;
}

}  // namespace tabrake
