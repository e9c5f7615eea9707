#include "composer/package_names.h"

#include <cstddef>

#include "base/strings.h"

namespace tabrake {

namespace {

constexpr bool is_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9');
}

// Matches one part of a name: runs of letters and digits, joined by one
// separator each. `double_dash` also allows "--" as a separator, as the
// part after the slash does. The pattern's quantifiers can only split the
// text one way, so one forward pass decides.
bool is_name_part(std::string_view part, bool double_dash) {
  if (part.empty() || !is_alnum(part.front()) || !is_alnum(part.back())) {
    return false;
  }
  for (std::size_t i = 1; i < part.size(); ++i) {
    if (is_alnum(part[i])) continue;
    const char c = part[i];
    if (c != '_' && c != '.' && c != '-') return false;
    // The separator is followed by a letter or digit, or, for "--", by
    // one more dash and then a letter or digit; the back is alphanumeric.
    if (is_alnum(part[i + 1])) continue;
    if (double_dash && c == '-' && part[i + 1] == '-' &&
        is_alnum(part[i + 2])) {
      ++i;
      continue;
    }
    return false;
  }
  return true;
}

}  // namespace

bool is_package_name(std::string_view name) {
  const std::size_t slash = name.find('/');
  if (slash == std::string_view::npos) return false;
  return is_name_part(name.substr(0, slash), false) &&
         is_name_part(name.substr(slash + 1), true);
}

bool is_platform_name(std::string_view name) {
  constexpr std::string_view kFixed[] = {
      "php",      "php-64bit",           "php-ipv6",
      "php-zts",  "php-debug",           "hhvm",
      "composer", "composer-plugin-api", "composer-runtime-api",
  };
  for (std::string_view fixed : kFixed) {
    if (equals_ignoring_case(name, fixed)) return true;
  }
  if (name.size() < 4 || name[3] != '-') return false;
  const std::string_view prefix = name.substr(0, 3);
  if (!equals_ignoring_case(prefix, "ext") &&
      !equals_ignoring_case(prefix, "lib")) {
    return false;
  }
  return is_name_part(name.substr(4), false);
}

bool is_script_name(std::string_view name) {
  if (name.empty() || name.size() > 256 || name.front() == '-') return false;
  for (char c : name) {
    if (is_alnum(c)) continue;
    switch (c) {
      case '_':
      case '.':
      case ':':
      case '-':
      case '+':
      case '@':
        continue;
      default:
        return false;
    }
  }
  return true;
}

}  // namespace tabrake
