#include "json/value_builder.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <system_error>
#include <utility>

#include "json/member_sort.h"

namespace tabrake::decoding {
namespace {

// The members an object has room for before it first grows.
constexpr std::size_t kInitialMembers = 64;

// Returns n such that a nonzero significand (whole digits, then fraction
// digits after the point) times 10^exponent lies in [10^(n-1), 10^n):
// positive when the number is at least 1. Only its sign is used, to tell
// an overflow from an underflow.
std::int64_t decimal_order(const NumberToken& number) {
  if (*number.whole_start != '0') {
    return (number.whole_end - number.whole_start) + number.exponent;
  }
  const char* first = number.whole_end + 1;  // the digits after the point
  const char* nonzero = first;
  while (nonzero < number.significand_end && *nonzero == '0') ++nonzero;
  return number.exponent - (nonzero - first);
}

struct ValueBuilder {
  JsonReader& reader;
  StringArena& strings;

  bool value(JsonValue& out) {
    reader.skip_whitespace();
    if (reader.at_end()) return reader.fail_at_end(kEofValue);
    const ValueStart start = reader.value_start();
    switch (start) {
      case ValueStart::kNull:
        if (!reader.scan_literal(start)) return false;
        out.value = nullptr;
        return true;
      case ValueStart::kTrue:
      case ValueStart::kFalse:
        if (!reader.scan_literal(start)) return false;
        out.value = start == ValueStart::kTrue;
        return true;
      case ValueStart::kNumber:
        return number(out);
      case ValueStart::kString:
        ++reader.p;
        return string(out.value.emplace<std::string_view>());
      case ValueStart::kArray:
        return array(out);
      case ValueStart::kObject:
        return object(out);
      case ValueStart::kNone:
        break;
    }
    return reader.fail_at(kExpectedValue);
  }

  // Reads a string after its opening quote.
  bool string(std::string_view& out) {
    StringToken token;
    if (!reader.scan_string<kDecoded>(token)) return false;
    out = token.unescaped ? strings.store(token.bytes) : token.bytes;
    return true;
  }

  // Reads the array (`kClose` is "]") or object ("}") at the reading
  // offset, within the nesting budget, calling `read_item(first)` for each
  // element, or each member after the opening quote of its name.
  template <char kClose, typename ReadItem>
  bool container(ReadItem read_item) {
    if (--reader.budget == 0) return reader.fail_at(kRecursionLimit);
    ++reader.p;
    for (bool first = true;; first = false) {
      bool closed = false;
      if (!reader.next_item<kDecoded, kClose>(first, closed)) return false;
      if (closed) break;
      if (!read_item(first)) return false;
    }
    ++reader.p;
    ++reader.budget;
    return true;
  }

  bool array(JsonValue& out) {
    JsonArray elements;
    if (!container<']'>([&](bool) { return value(elements.emplace_back()); })) {
      return false;
    }
    out.value = std::move(elements);
    return true;
  }

  bool object(JsonValue& out) {
    JsonObject object;
    const auto read_member = [&](bool first) {
      // Room for a typical section at once; an empty object allocates
      // nothing.
      if (first) object.members.reserve(kInitialMembers);
      JsonMember& member = object.members.emplace_back();
      return string(member.name) && reader.read_colon() && value(member.value);
    };
    if (!container<'}'>(read_member)) return false;
    sort_members(object.members);
    out.value = std::move(object);
    return true;
  }

  bool number(JsonValue& out) {
    NumberToken number;
    if (!reader.scan_number<kDecoded>(number)) return false;
    if (number.exponent_is_zero) {
      out.value = number.negative ? -0.0 : 0.0;
      return true;
    }
    if (number.integer && number.magnitude_fits) {
      if (!number.negative) {
        out.value = number.magnitude;
        return true;
      }
      if (number.magnitude != 0 && number.magnitude <= std::uint64_t{1} << 63) {
        // Two's complement of the magnitude; -2^63 included.
        out.value = static_cast<std::int64_t>(0 - number.magnitude);
        return true;
      }
    }
    // std::from_chars rounds correctly and reads many digits in linear time.
    double value = 0;
    const std::from_chars_result result =
        std::from_chars(number.start, reader.p, value);
    if (result.ec == std::errc::result_out_of_range) {
      if (decimal_order(number) > 0) {
        return reader.fail_after(kNumberOutOfRange);
      }
      value = number.negative ? -0.0 : 0.0;  // too small for a double
    }
    out.value = value;
    return true;
  }
};

}  // namespace

bool build_value(JsonReader& reader, StringArena& strings, JsonValue& out) {
  return ValueBuilder{reader, strings}.value(out);
}

}  // namespace tabrake::decoding
