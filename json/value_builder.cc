#include "json/value_builder.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "base/port.h"
#include "json/member_sort.h"
#include "json/value_walker.h"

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

// Doubles the room of `items` (or makes room for one), as emplace_back
// does when it is full, but out of line: moving the items over is rare,
// and left in the walk's loop it would crowd out of it the inlining of
// what every item needs.
template <typename Item>
[[gnu::noinline]] void grow(std::vector<Item>& items) {
  items.reserve(std::max<std::size_t>(1, 2 * items.capacity()));
}

// Returns a new last item of `items`.
template <typename Item>
Item& append(std::vector<Item>& items) {
  if (items.size() == items.capacity()) [[unlikely]] {
    grow(items);
  }
  return items.emplace_back();
}

// The walk's handler that builds: it takes every literal, number and
// string itself, with the decoded rules, into the place the walk has
// reached, and makes each array and object in place, within the nesting
// budget; the walk reads their brackets and separators.
struct ValueBuilder : WalkHandler<kDecoded> {
  // `open` is left unset: each entry is written as its container opens.
  ValueBuilder(JsonReader& reader, StringArena& strings, JsonValue& out)
      : WalkHandler{reader}, strings(strings), slot(&out) {}

  StringArena& strings;
  // Where the next value goes: the value being built, an array's new
  // element or a member's value.
  JsonValue* slot;
  // The arrays and objects open around the walk's place, outermost first.
  // Each one takes a unit of the nesting budget, which is never more than
  // kNestingBudget and runs out before the last, so they always fit.
  union Open {
    JsonArray* array;
    JsonObject* object;
  };
  Open open[JsonReader::kNestingBudget];

  Visit value(std::size_t depth) {
    if (reader.at_end()) return failed(reader.fail_at_end(kEofValue));
    const ValueStart start = reader.value_start();
    JsonValue& out = *slot;
    switch (start) {
      case ValueStart::kNull:
        // The slot is null already.
        return reader.scan_literal(start) ? Visit::kTaken : Visit::kFailed;
      case ValueStart::kTrue:
      case ValueStart::kFalse:
        if (!reader.scan_literal(start)) return Visit::kFailed;
        place<bool>(out, start == ValueStart::kTrue);
        return Visit::kTaken;
      case ValueStart::kNumber:
        return number(out) ? Visit::kTaken : Visit::kFailed;
      case ValueStart::kString:
        ++reader.p;
        return string(place<std::string_view>(out)) ? Visit::kTaken
                                                    : Visit::kFailed;
      case ValueStart::kArray:
      case ValueStart::kObject:
        if (--reader.budget == 0) {
          return failed(reader.fail_at(kRecursionLimit));
        }
        if (start == ValueStart::kArray) {
          open[depth].array = &place<JsonArray>(out);
        } else {
          open[depth].object = &place<JsonObject>(out);
        }
        return Visit::kWalk;
      case ValueStart::kNone:
        break;
    }
    return failed(reader.fail_at(kExpectedValue));
  }

  // An element's place is made before it is read, a member's when its name
  // is.
  template <char kClose>
  bool next_item(std::size_t depth, bool first, bool& closed) {
    if (!reader.next_item<kDecoded, kClose>(first, closed)) return false;
    if (closed) return true;
    if constexpr (kClose == ']') {
      slot = &append(*open[depth - 1].array);
    } else if (first) {
      // Room for a typical section at once; an empty object allocates
      // nothing.
      open[depth - 1].object->members.reserve(kInitialMembers);
    }
    return true;
  }

  bool name(std::size_t depth) {
    JsonMember& member = append(open[depth - 1].object->members);
    if (!string(member.name)) return false;
    slot = &member.value;
    return true;
  }

  bool close(std::size_t depth, bool object) {
    if (object) sort_members(open[depth - 1].object->members);
    ++reader.budget;
    return true;
  }

  // Makes the null `slot` a `Kind` made of `args`. The null it held needs
  // no destroying, so the kind is made in its place: assigning would first
  // dispatch on the kind held to destroy it, once for every value read.
  template <typename Kind, typename... Args>
  static Kind& place(JsonValue& slot, Args&&... args) {
    return *std::get_if<Kind>(std::construct_at(
        &slot.value, std::in_place_type<Kind>, std::forward<Args>(args)...));
  }

  // Reads a string after its opening quote.
  bool string(std::string_view& out) {
    StringToken token;
    if (!reader.scan_string<kDecoded>(token)) return false;
    out = token.unescaped ? strings.store(token.bytes) : token.bytes;
    return true;
  }

  // Reads a number from its first byte into `out`: an integer kind where
  // it is one that fits, else the nearest double.
  bool number(JsonValue& out) {
    NumberToken number;
    if (!reader.scan_number<kDecoded>(number)) return false;
    if (number.exponent_is_zero) {
      place<double>(out, number.negative ? -0.0 : 0.0);
      return true;
    }
    if (number.integer && number.magnitude_fits) {
      if (!number.negative) {
        place<std::uint64_t>(out, number.magnitude);
        return true;
      }
      if (number.magnitude != 0 && number.magnitude <= std::uint64_t{1} << 63) {
        // Two's complement of the magnitude; -2^63 included.
        place<std::int64_t>(out,
                            static_cast<std::int64_t>(0 - number.magnitude));
        return true;
      }
    }
    double value = 0;
    const port::DoubleRead read = port::read_double(number.start, reader.p);
    if (!read.out_of_range) {
      value = read.value;
    } else {
      if (decimal_order(number) > 0) {
        return reader.fail_after(kNumberOutOfRange);
      }
      value = number.negative ? -0.0 : 0.0;  // too small for a double
    }
    place<double>(out, value);
    return true;
  }
};

}  // namespace

bool build_value(JsonReader& reader, StringArena& strings, JsonValue& out) {
  // The walk's slots start null.
  out.value.emplace<std::nullptr_t>();
  ValueBuilder builder(reader, strings, out);
  return walk_value<kDecoded>(reader, builder);
}

}  // namespace tabrake::decoding
