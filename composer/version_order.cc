#include "composer/version_order.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <unordered_set>

namespace tabrake {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_alnum(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// PHP's php_canonicalize_version: the first byte as it is, then "." for
// "-", "_", "+" and every other byte that is no letter or digit (never
// two in a row), and between a digit and a non-digit.
std::string canonical(std::string_view version) {
  std::string out;
  if (version.empty()) return out;
  out.reserve(version.size() * 2);
  out += version[0];
  char previous = version[0];
  const auto digit = [](char c) { return is_digit(c); };
  const auto other = [](char c) { return !is_digit(c) && c != '.'; };
  for (std::size_t i = 1; i < version.size(); ++i) {
    const char c = version[i];
    // PHP tests the separators before a change of kind: "1-" is "1."
    const bool special = c == '-' || c == '_' || c == '+';
    const bool kind_changes = !special && ((other(previous) && digit(c)) ||
                                           (digit(previous) && other(c)));
    if (special || kind_changes || !is_alnum(c)) {
      if (out.back() != '.') out += '.';
    }
    if (!special && (kind_changes || is_alnum(c))) out += c;
    previous = c;
  }
  return out;
}

// PHP's rank of a word part: the first of its forms that the part begins
// with, -1 for none.
int special_rank(std::string_view part) {
  struct Form {
    std::string_view name;
    int rank;
  };
  static constexpr Form kForms[] = {
      {"dev", 0}, {"alpha", 1}, {"a", 1}, {"beta", 2}, {"b", 2},
      {"RC", 3},  {"rc", 3},    {"#", 4}, {"pl", 5},   {"p", 5},
  };
  for (const Form& form : kForms) {
    if (part.starts_with(form.name)) return form.rank;
  }
  return -1;
}

int sign(std::int64_t value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }

int compare_special(std::string_view a, std::string_view b) {
  return sign(special_rank(a) - special_rank(b));
}

// strtol of a part that begins with a digit: its leading digits,
// saturating as strtol does.
std::int64_t leading_number(std::string_view part) {
  std::int64_t value = 0;
  for (const char c : part) {
    if (!is_digit(c)) break;
    if (value > (INT64_MAX - (c - '0')) / 10) return INT64_MAX;
    value = value * 10 + (c - '0');
  }
  return value;
}

bool starts_with_digit(std::string_view part) {
  return !part.empty() && is_digit(part[0]);
}

// php_version_compare's loop over two texts in PHP's canonical form (or
// "#"-led, which PHP takes as they are): compares part by part without
// copying, a part left over against "#N#".
int compare_canonical(std::string_view one, std::string_view two) {
  if (one.empty() || two.empty()) {
    if (one.empty() && two.empty()) return 0;
    return one.empty() ? -1 : 1;
  }
  std::size_t p1 = 0;
  std::size_t p2 = 0;
  // The dot ending the current part; npos once a text has none left.
  std::size_t n1 = 0;
  std::size_t n2 = 0;
  int compare = 0;
  while (p1 < one.size() && p2 < two.size() && n1 != std::string_view::npos &&
         n2 != std::string_view::npos) {
    n1 = one.find('.', p1);
    n2 = two.find('.', p2);
    const std::string_view part1 = one.substr(
        p1, n1 == std::string_view::npos ? std::string_view::npos : n1 - p1);
    const std::string_view part2 = two.substr(
        p2, n2 == std::string_view::npos ? std::string_view::npos : n2 - p2);
    const bool digit1 = starts_with_digit(part1);
    const bool digit2 = starts_with_digit(part2);
    if (digit1 && digit2) {
      const std::int64_t l1 = leading_number(part1);
      const std::int64_t l2 = leading_number(part2);
      compare = l1 < l2 ? -1 : l1 > l2 ? 1 : 0;
    } else if (!digit1 && !digit2) {
      compare = compare_special(part1, part2);
    } else {
      compare = digit1 ? compare_special("#N#", part2)
                       : compare_special(part1, "#N#");
    }
    if (compare != 0) break;
    if (n1 != std::string_view::npos) p1 = n1 + 1;
    if (n2 != std::string_view::npos) p2 = n2 + 1;
  }
  if (compare == 0) {
    // PHP compares what is left as a text again, canonical once more:
    // the rest of a canonical text is its own canonical form.
    const std::string_view rest1 = p1 < one.size() ? one.substr(p1) : "";
    const std::string_view rest2 = p2 < two.size() ? two.substr(p2) : "";
    if (n1 != std::string_view::npos) {
      compare = starts_with_digit(rest1) ? 1 : compare_canonical(rest1, "#N#");
    } else if (n2 != std::string_view::npos) {
      compare = starts_with_digit(rest2) ? -1 : compare_canonical("#N#", rest2);
    }
  }
  return compare;
}

std::string canonical_or_hash(std::string_view version) {
  return !version.empty() && version[0] == '#' ? std::string(version)
                                               : canonical(version);
}

}  // namespace

// Follows PHP's php_version_compare step for step, so that every pair
// orders as Composer's PHP orders it.
int php_version_compare(std::string_view a, std::string_view b) {
  return compare_canonical(canonical_or_hash(a), canonical_or_hash(b));
}

bool is_dev_version(std::string_view normalized) {
  return normalized.starts_with("dev-") || normalized.ends_with("-dev");
}

bool is_stable_version(std::string_view normalized) {
  if (is_dev_version(normalized)) return false;
  const std::size_t dash = normalized.find('-');
  if (dash == std::string_view::npos) return true;
  // Composer normalizes "pl" and "p" to "patch"; any of the three is a
  // patch of a stable release.
  const char after = dash + 1 < normalized.size() ? normalized[dash + 1] : '\0';
  return after == 'p' || after == 'P';
}

void order_versions(std::vector<PackageVersion>& versions) {
  // Each text made canonical once, not once per comparison.
  struct Keyed {
    std::string key;
    bool dev;
    std::size_t index;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(versions.size());
  for (std::size_t i = 0; i < versions.size(); ++i) {
    keyed.push_back({canonical_or_hash(versions[i].normalized),
                     is_dev_version(versions[i].normalized), i});
  }
  const auto newer = [](const Keyed& a, const Keyed& b) {
    if (a.dev != b.dev) return b.dev;
    return compare_canonical(a.key, b.key) > 0;
  };
  // A merge sort of merges: stable, and within bounds whatever the order
  // says, since PHP's comparison need not be transitive on odd texts.
  std::vector<Keyed> buffer(keyed.size());
  for (std::size_t width = 1; width < keyed.size(); width *= 2) {
    for (std::size_t low = 0; low < keyed.size(); low += 2 * width) {
      const std::size_t middle = std::min(low + width, keyed.size());
      const std::size_t high = std::min(low + 2 * width, keyed.size());
      const auto at = [&](std::size_t i) {
        return std::make_move_iterator(keyed.begin() +
                                       static_cast<std::ptrdiff_t>(i));
      };
      std::merge(at(low), at(middle), at(middle), at(high),
                 buffer.begin() + static_cast<std::ptrdiff_t>(low), newer);
    }
    keyed.swap(buffer);
  }
  std::vector<PackageVersion> sorted;
  sorted.reserve(versions.size());
  std::unordered_set<std::string_view> seen;
  for (const Keyed& entry : keyed) {
    PackageVersion& version = versions[entry.index];
    if (seen.contains(version.pretty)) continue;
    sorted.push_back(std::move(version));
    // Reserved above: the element, and so its text, stays where it is.
    seen.insert(sorted.back().pretty);
  }
  versions = std::move(sorted);
}

std::vector<std::string> require_constraints(const PackageVersion& latest) {
  std::vector<std::string_view> parts;
  std::string_view rest = latest.normalized;
  for (std::size_t dot = rest.find('.'); dot != std::string_view::npos;
       dot = rest.find('.')) {
    parts.push_back(rest.substr(0, dot));
    rest.remove_prefix(dot + 1);
  }
  parts.push_back(rest);
  if (parts.size() != 4 || parts[3] != "0") return {};
  for (const std::string_view part : parts) {
    if (part.empty() || !std::all_of(part.begin(), part.end(),
                                     [](char c) { return is_digit(c); })) {
      return {};
    }
  }
  const std::string patch = std::string(parts[0]) + '.' +
                            std::string(parts[1]) + '.' + std::string(parts[2]);
  const std::string caret =
      parts[0] == "0" ? patch
                      : std::string(parts[0]) + '.' + std::string(parts[1]);
  return {'^' + caret, '~' + patch};
}

}  // namespace tabrake
