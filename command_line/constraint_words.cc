#include "command_line/constraint_words.h"

#include <string_view>

#include "base/strings.h"
#include "composer/package_names.h"

namespace tabrake {
namespace {

// PHP's trim() list.
constexpr std::string_view kTrimmed = std::string_view(" \t\n\r\0\x0B", 6);

// Where the pair in `text` splits: the offset of the name and of the
// first ":", "=" or " " after it, as the pattern ^([^=: ]+)[=: ] finds
// them after PHP's trim() of the front. Nothing without a separator.
struct Split {
  std::size_t name = 0;
  std::size_t separator = 0;
};

std::optional<Split> split_pair(std::string_view text) {
  const std::size_t name = text.find_first_not_of(kTrimmed);
  if (name == std::string_view::npos) return std::nullopt;
  const std::size_t separator = text.find_first_of("=: ", name);
  if (separator == std::string_view::npos || separator == name) {
    return std::nullopt;
  }
  return Split{name, separator};
}

bool name_byte(char c) {
  const char lower = ascii_lower(c);
  return (lower >= 'a' && lower <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '/' || c == '-';
}

// Whether Composer takes `word` as the constraint of the name before it.
bool pairs_as_constraint(std::string_view word) {
  if (word.find('/') != std::string_view::npos) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (word[i] != '*') continue;
    if ((i > 0 && name_byte(word[i - 1])) ||
        (i + 1 < word.size() && name_byte(word[i + 1]))) {
      return false;
    }
  }
  return !is_platform_name(word);
}

// Whether a word still being typed has begun as a constraint, which no
// package name begins as.
bool begins_as_constraint(std::string_view word) {
  if (word.empty()) return false;
  const char first = word[0];
  if ((first >= '0' && first <= '9') ||
      std::string_view("^~<>=!*@").find(first) != std::string_view::npos) {
    return true;
  }
  if (first == 'v' && word.size() > 1 && word[1] >= '0' && word[1] <= '9') {
    return true;
  }
  return word.starts_with("dev-");
}

std::string lower(std::string_view text) {
  std::string out(text);
  lower_ascii(out);
  return out;
}

// The constraint typed in one word `value`, which starts `before` bytes
// into the cursor word.
std::optional<ConstraintWord> in_one_word(std::string_view value,
                                          std::size_t before) {
  const std::optional<Split> split = split_pair(value);
  if (!split) return std::nullopt;
  return ConstraintWord{
      lower(value.substr(split->name, split->separator - split->name)),
      before + split->separator + 1};
}

// The name that `argument`, a word of its own, gives: what comes before
// its pair's separator, or the whole word trimmed.
std::string_view name_of(std::string_view argument) {
  if (const std::optional<Split> split = split_pair(argument)) {
    return argument.substr(split->name, split->separator - split->name);
  }
  const std::size_t first = argument.find_first_not_of(kTrimmed);
  if (first == std::string_view::npos) return {};
  const std::size_t last = argument.find_last_not_of(kTrimmed);
  return argument.substr(first, last - first + 1);
}

// require's words are paired from the first on: a name without a
// constraint of its own takes the next word when that pairs as one.
std::optional<ConstraintWord> require_argument(const ComposerLine& line,
                                               std::string_view word) {
  if (std::optional<ConstraintWord> one = in_one_word(word, 0)) return one;
  const std::size_t index = line.argument_index;
  if (index == 0 || index > line.other_arguments.size() ||
      !begins_as_constraint(word) || !pairs_as_constraint(word)) {
    return std::nullopt;
  }
  std::size_t i = 0;
  while (i + 1 < index) {
    const std::string& argument = line.other_arguments[i];
    if (!split_pair(argument) &&
        pairs_as_constraint(line.other_arguments[i + 1])) {
      i += 2;
    } else {
      ++i;
    }
  }
  // The cursor word follows the name at `i` unless that name was paired.
  if (i != index - 1) return std::nullopt;
  const std::string& argument = line.other_arguments[i];
  if (split_pair(argument)) return std::nullopt;
  return ConstraintWord{lower(name_of(argument)), 0};
}

}  // namespace

std::optional<ConstraintWord> constraint_word(const ComposerLine& line,
                                              std::string_view word) {
  if (line.state != CommandState::kKnown) return std::nullopt;
  if (line.role == CursorRole::kOptionValue) {
    if (line.command_name != "init" || (line.option->name != "require" &&
                                        line.option->name != "require-dev")) {
      return std::nullopt;
    }
    const std::size_t start = line.value_in_same_word ? line.value_offset : 0;
    if (start > word.size()) return std::nullopt;
    return in_one_word(word.substr(start), start);
  }
  if (line.role != CursorRole::kArgument) return std::nullopt;
  if (line.command_name == "require") return require_argument(line, word);
  if (line.command_name != "create-project") return std::nullopt;
  if (line.argument_index == 0) return in_one_word(word, 0);
  if (line.argument_index == 2 && !line.other_arguments.empty()) {
    const std::string_view name = name_of(line.other_arguments.front());
    if (name.empty()) return std::nullopt;
    return ConstraintWord{lower(name), 0};
  }
  return std::nullopt;
}

}  // namespace tabrake
