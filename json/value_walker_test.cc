// The walk's hooks: which are shown where, at which depth, and what a
// handler that takes a value or fails changes.
#include "json/value_walker.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace tabrake::decoding {
namespace {

// Logs every hook as "v<depth>" (value), "n<depth>" (member name) and
// "c<depth>" with the bracket (closing), and takes the value at
// `take_depth` by skipping it itself, logged "t<depth>".
struct LoggingHandler : WalkHandler<kSkipped> {
  std::string log;
  std::size_t take_depth = static_cast<std::size_t>(-1);

  Visit value(std::size_t depth) {
    log += 'v' + std::to_string(depth) + ' ';
    if (depth != take_depth) return Visit::kWalk;
    WalkHandler<kSkipped> nothing_taken{reader};
    if (!walk_value<kSkipped>(reader, nothing_taken)) return Visit::kFailed;
    log += 't' + std::to_string(depth) + ' ';
    return Visit::kTaken;
  }
  bool name(std::size_t depth) {
    log += 'n' + std::to_string(depth) + ' ';
    return WalkHandler::name(depth);
  }
  bool close(std::size_t depth, bool object) {
    log += 'c' + std::to_string(depth) + (object ? "} " : "] ");
    return true;
  }
};

// Returns the log, and "| " with the message and offset of a failure.
std::string walked(std::string_view text, std::size_t take_depth) {
  JsonReader reader(text);
  LoggingHandler handler{{reader}, {}, take_depth};
  if (!walk_value<kSkipped>(reader, handler)) {
    handler.log +=
        "| " + reader.message + ' ' + std::to_string(reader.failure_offset);
  }
  return handler.log;
}

TEST(ValueWalker, ShowsEachHookWithItsDepth) {
  struct Case {
    std::string_view text;
    std::size_t take_depth;
    std::string_view log;
  };
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  const Case kCases[] = {
      {"1", kNone, "v0 "},
      {" []", kNone, "v0 c1] "},
      {R"({"a":1,"b":[2,{}]})", kNone, "v0 n1 v1 n1 v1 v2 v2 c3} c2] c1} "},
      {R"([[["x"]]])", kNone, "v0 v1 v2 v3 c3] c2] c1] "},
      // A taken value's insides are not shown.
      {R"({"a":[1,[2]],"b":3})", 1, "v0 n1 v1 t1 n1 v1 t1 c1} "},
      {R"([1,[2,[3]]])", 2, "v0 v1 v1 v2 t2 v2 t2 c2] c1] "},
      // The text may end where a value is shown.
      {"", kNone, "v0 | EOF while parsing a value 0"},
      {R"({"a":)", kNone, "v0 n1 v1 | EOF while parsing a value 5"},
      // A failure inside a taken value ends the walk.
      {R"({"a":[1,},"b":1})", 1, "v0 n1 v1 | expected value 9"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(walked(c.text, c.take_depth), c.log);
  }
}

// A handler that fails stops the walk where it is, with its own message.
TEST(ValueWalker, StopsAtAHandlersFailure) {
  struct Refusing : WalkHandler<kSkipped> {
    Visit value(std::size_t depth) {
      if (depth < 2) return Visit::kWalk;
      reader.fail_at("too deep");
      return Visit::kFailed;
    }
  };
  JsonReader reader(R"([1,[2]])");
  Refusing handler{{reader}};
  EXPECT_FALSE(walk_value<kSkipped>(reader, handler));
  EXPECT_EQ(reader.message, "too deep");
  EXPECT_EQ(reader.failure_offset, 5u);
}

}  // namespace
}  // namespace tabrake::decoding
