/*
 * Reads named environment values through environment_value and keeps only absolute paths. From
 * these the cache folder is formed and $PATH is searched for a program, so a relative or missing
 * value yields nothing rather than a path tied to the working directory.
 */
#include "composer/tabrake_cache.h"

#include <sys/stat.h>
#include <unistd.h>

namespace tabrake {

std::optional<std::string> absolute_value(
    const ComposerEnvironment& environment, std::string_view name) {
  const std::optional<std::string_view> value =
      environment_value(environment, name);
  if (!value || !value->starts_with('/')) return std::nullopt;
  return std::string(*value);
}

std::optional<std::string> tabrake_cache_dir(
    const ComposerEnvironment& environment) {
  if (std::optional<std::string> xdg =
          absolute_value(environment, "XDG_CACHE_HOME")) {
    // With XDG_CACHE_HOME=/var/cache the folder is /var/cache/tabrake.
    return *xdg + "/tabrake";
  }
  const std::optional<std::string_view> home =
      environment_value(environment, "HOME");
  if (!home || !home->starts_with('/')) return std::nullopt;
  return std::string(*home) + "/.cache/tabrake";
}

std::optional<std::string> find_on_path(const ComposerEnvironment& environment,
                                        std::string_view name) {
  std::string_view path =
      environment_value(environment, "PATH").value_or(std::string_view());
  while (!path.empty()) {
    const std::size_t colon = path.find(':');
    const std::string_view entry = path.substr(0, colon);
    path.remove_prefix(colon == std::string_view::npos ? path.size()
                                                       : colon + 1);
    // Empty entries, as between the colons of "/bin::/usr/bin", land here and are skipped.
    if (!entry.starts_with('/')) continue;
    std::string candidate(entry);
    // An entry "/" becomes "/composer" and "/usr/bin" becomes "/usr/bin/composer", never with a
    // doubled slash.
    if (candidate.back() != '/') candidate += '/';
    candidate += name;
    struct stat info{};
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return std::nullopt;
}

}  // namespace tabrake
