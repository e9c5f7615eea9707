// Fuzz target for decode_manifest. Beyond not crashing, every input must
// decode the same way twice; a failure must carry one known base message
// and a line and column inside the text; a success must keep object members
// in byte order, survive whitespace around it, and fail at the end of the
// text when cut short.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "base/utf8.h"
#include "composer/decode_manifest.h"
#include "fuzz/fuzz_check.h"
#include "json/decoding_messages.h"

namespace tabrake::fuzz {
namespace {

// The whitespace that may surround a manifest's value.
constexpr std::string_view kWhitespace = " \t\n\r";

bool known_base_message(std::string_view base) {
  for (std::string_view fixed : decoding::kFixedMessages) {
    if (base == fixed) return true;
  }
  // The invalid-type message describes the top-level value.
  return base.starts_with(decoding::kInvalidTypePrefix) &&
         base.ends_with(decoding::kInvalidTypeSuffix);
}

struct Position {
  std::uint64_t line;
  std::uint64_t column;
  bool operator==(const Position&) const = default;
};

// The line and column of byte offset `k`: lines count line feeds before it,
// columns the bytes since the last one.
Position locate(std::string_view text, std::size_t k) {
  Position position{1, 0};
  for (std::size_t i = 0; i < k; ++i) {
    if (text[i] == '\n') {
      ++position.line;
      position.column = 0;
    } else {
      ++position.column;
    }
  }
  return position;
}

// True when some offset into `text` has `position`.
bool inside(std::string_view text, Position position) {
  std::uint64_t line = 1;
  std::size_t start = 0;
  while (line < position.line) {
    std::size_t feed = text.find('\n', start);
    if (feed == std::string_view::npos) return false;
    start = feed + 1;
    ++line;
  }
  std::size_t end = text.find('\n', start);
  if (end == std::string_view::npos) end = text.size();
  return position.column <= end - start;
}

std::optional<std::uint64_t> parse_decimal(std::string_view digits) {
  if (digits.empty() || digits.size() > 19) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

struct Message {
  std::string_view base;
  Position position;
};

// Splits "<base> at line L column C"; nothing when the suffix is not there.
std::optional<Message> split_message(std::string_view message) {
  constexpr std::string_view kAtLine = " at line ";
  constexpr std::string_view kColumn = " column ";
  std::size_t at = message.rfind(kAtLine);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = message.substr(at + kAtLine.size());
  std::size_t column = rest.find(kColumn);
  if (column == std::string_view::npos) return std::nullopt;
  std::optional<std::uint64_t> line = parse_decimal(rest.substr(0, column));
  std::optional<std::uint64_t> col =
      parse_decimal(rest.substr(column + kColumn.size()));
  if (!line || !col || *line == 0) return std::nullopt;
  return Message{message.substr(0, at), {*line, *col}};
}

bool same_value(const JsonValue& a, const JsonValue& b);

bool same_alternative(std::nullptr_t, std::nullptr_t) { return true; }
bool same_alternative(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}
bool same_alternative(const JsonArray& a, const JsonArray& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!same_value(a[i], b[i])) return false;
  }
  return true;
}
bool same_alternative(const JsonObject& a, const JsonObject& b) {
  if (a.members.size() != b.members.size()) return false;
  for (std::size_t i = 0; i < a.members.size(); ++i) {
    if (a.members[i].name != b.members[i].name) return false;
    if (!same_value(a.members[i].value, b.members[i].value)) return false;
  }
  return true;
}
template <typename T>
bool same_alternative(const T& a, const T& b) {
  return a == b;
}

// Deep equality; doubles compare by their bits.
bool same_value(const JsonValue& a, const JsonValue& b) {
  return std::visit(
      [&b](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        const T* y = std::get_if<T>(&b.value);
        return y != nullptr && same_alternative(x, *y);
      },
      a.value);
}

bool same_record(const ComposerModules& a, const ComposerModules& b) {
  return same_value(a.require, b.require) &&
         same_value(a.require_dev, b.require_dev);
}

// Checks that every object in `value` has strictly ascending names.
void check_member_order(const JsonValue& value, std::string_view input) {
  if (const auto* array = std::get_if<JsonArray>(&value.value)) {
    for (const JsonValue& element : *array) {
      check_member_order(element, input);
    }
  } else if (const JsonObject* object = as_object(value)) {
    for (std::size_t i = 0; i < object->members.size(); ++i) {
      // std::string orders as unsigned bytes, as the members must be.
      if (i > 0) {
        check(object->members[i - 1].name < object->members[i].name,
              "object members in strictly ascending byte order",
              object->members[i].name, input);
      }
      check_member_order(object->members[i].value, input);
    }
  }
}

// The number literal at the start of `text`, by the JSON grammar; empty
// when none stands there.
std::string_view number_literal(std::string_view text) {
  std::size_t i = 0;
  auto digits = [&] {
    std::size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i > start;
  };
  if (i < text.size() && text[i] == '-') ++i;
  if (!digits()) return {};
  std::size_t end = i;
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (!digits()) return text.substr(0, end);
    end = i;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits()) end = i;
  }
  return text.substr(0, end);
}

// The significant digits of a plain decimal: no sign, point, or leading
// and trailing zeros.
std::size_t significant_digits(std::string_view decimal) {
  std::string digits;
  for (char c : decimal) {
    if (c >= '0' && c <= '9') digits += c;
  }
  std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return 0;
  return digits.find_last_not_of('0') - first + 1;
}

// The fewest digits that printf's rounding needs for `value` to read back.
std::size_t nearest_shortest_digits(double value) {
  for (int precision = 0; precision < 17; ++precision) {
    char buffer[64];
    snprintf(buffer, sizeof buffer, "%.*e", precision, value);
    if (strtod(buffer, nullptr) == value) {
      return static_cast<std::size_t>(precision) + 1;
    }
  }
  return 17;
}

// Checks how a top-level number is described: an integer as written, a
// double in full, without exponent, reading back to the literal's value,
// with no more digits than needed.
void check_number_description(std::string_view text, std::string_view base,
                              std::string_view input) {
  constexpr std::string_view kInteger = "invalid type: integer `";
  constexpr std::string_view kDouble = "invalid type: floating point `";
  std::string_view literal = number_literal(
      text.substr(std::min(text.size(), text.find_first_not_of(kWhitespace))));
  if (base.starts_with(kInteger)) {
    std::string_view shown = base.substr(kInteger.size());
    shown = shown.substr(0, shown.find('`'));
    check(shown == literal, "an integer is shown as written", base, input);
    return;
  }
  if (!base.starts_with(kDouble)) return;
  std::string shown(base.substr(kDouble.size()));
  shown.resize(shown.find('`'));
  check(shown.find_first_not_of("-.0123456789") == std::string::npos &&
            !shown.ends_with('.') && !shown.starts_with('.'),
        "a double is shown in full, without exponent", base, input);
  // Past 15 digits the conversion of the literal is the decoder's choice.
  std::string_view mantissa = literal.substr(0, literal.find_first_of("eE"));
  if (std::count_if(mantissa.begin(), mantissa.end(),
                    [](char c) { return c >= '0' && c <= '9'; }) > 15) {
    return;
  }
  double value = strtod(std::string(literal).c_str(), nullptr);
  double read_back = strtod(shown.c_str(), nullptr);
  check(std::memcmp(&value, &read_back, sizeof value) == 0,
        "a double's digits read back to the literal's value", base, input);
  check(significant_digits(shown) <= nearest_shortest_digits(value),
        "a double is shown with the fewest digits", base, input);
}

// Checks a failure's message and returns its parts.
Message check_failure(std::string_view text, const std::string& message,
                      bool utf8, std::string_view input) {
  std::optional<Message> parts = split_message(message);
  check(parts.has_value(), "message ends in \" at line L column C\"", message,
        input);
  check(known_base_message(parts->base), "a known base message", message,
        input);
  check(inside(text, parts->position), "the position lies inside the text",
        message, input);
  if (parts->base.starts_with("EOF while parsing")) {
    check(parts->position == locate(text, text.size()),
          "an EOF message is placed at the end of the text", message, input);
  }
  check(message.find('\n') == std::string::npos, "the message is one line",
        message, input);
  check_number_description(text, parts->base, input);
  if (utf8) {
    for (unsigned char c : message) {
      check(c >= 0x20, "no control byte in the message", message, input);
    }
    check(is_valid_utf8(message), "the message is UTF-8", message, input);
  }
  return *parts;
}

// Every text that stops before the last byte of a good manifest's value
// runs out early, so it fails, and at its very end.
void check_cut_short(std::string_view text, std::string_view input) {
  std::size_t end = text.find_last_not_of(kWhitespace);
  if (end == std::string_view::npos) return;
  auto check_cut = [&](std::size_t cut) {
    std::string_view prefix = text.substr(0, cut);
    Result<ComposerModules> result = decode_manifest(std::string(prefix));
    check(!result.has_value(), "a cut-short manifest fails",
          std::to_string(cut), input);
    std::optional<Message> parts = split_message(result.error().message);
    check(parts && parts->position == locate(prefix, prefix.size()),
          "a cut-short manifest fails at its end",
          std::to_string(cut) + ": " + result.error().message, input);
  };
  // Every cut for a small text; for a larger one a spread of cuts and the
  // last few bytes, where the closing brackets are.
  constexpr std::size_t kAllCuts = 256;
  if (end <= kAllCuts) {
    for (std::size_t cut = 0; cut <= end; ++cut) check_cut(cut);
    return;
  }
  for (std::size_t i = 0; i < 32; ++i) check_cut(end * i / 32);
  for (std::size_t cut = end - 8; cut <= end; ++cut) check_cut(cut);
}

void check_input(std::string_view text) {
  const bool utf8 = is_valid_utf8(text);
  Result<ComposerModules> first = decode_manifest(std::string(text));
  // A record moved away must hold the same: a short text sits inside its
  // string object, which moves with the record.
  Result<ComposerModules> second = decode_manifest(std::string(text));
  Result<ComposerModules> moved_second = std::move(second);
  check(first.has_value() == moved_second.has_value(), "deterministic outcome",
        "", text);

  // A blank in front moves every position on the first line by one column
  // and changes nothing else.
  std::string shifted(1, ' ');
  shifted += text;
  Result<ComposerModules> after_blank = decode_manifest(shifted);
  check(first.has_value() == after_blank.has_value(),
        "a leading blank keeps the outcome", "", text);

  if (!first) {
    check(first.error().message == moved_second.error().message,
          "deterministic message", first.error().message, text);
    Message parts = check_failure(text, first.error().message, utf8, text);
    Message moved =
        check_failure(shifted, after_blank.error().message, utf8, text);
    Position expected = parts.position;
    if (expected.line == 1) ++expected.column;
    check(moved.base == parts.base && moved.position == expected,
          "a leading blank moves the position on the first line by one",
          first.error().message + " / " + after_blank.error().message, text);
    return;
  }

  check(same_record(*first, *moved_second), "deterministic record", "", text);
  check(same_record(*first, *after_blank), "a leading blank keeps the record",
        "", text);
  std::size_t start = text.find_first_not_of(kWhitespace);
  check(start != std::string_view::npos &&
            (text[start] == '{' || text[start] == '['),
        "only an object or an array decodes", "", text);
  check_member_order(first->require, text);
  check_member_order(first->require_dev, text);

  std::string padded(text);
  padded += " \n\t\r ";
  Result<ComposerModules> after_padding = decode_manifest(std::move(padded));
  check(after_padding.has_value() && same_record(*first, *after_padding),
        "trailing whitespace keeps the record",
        after_padding ? "" : after_padding.error().message, text);

  check_cut_short(text, text);
}

}  // namespace
}  // namespace tabrake::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  tabrake::fuzz::check_input(
      std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
