// Tables of manifest texts and what decoding each gives, for the decoder's
// unit tests.
#ifndef TABRAKE_TESTS_DECODING_CASES_H_
#define TABRAKE_TESTS_DECODING_CASES_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "composer/decode_manifest.h"
#include "tests/render_value.h"

namespace tabrake::test_util {

// Returns the message of a failed decoding, or the two sections rendered
// as "require | require_dev", read from a record that has been moved: a
// short text sits inside its string object, which moves.
inline std::string outcome(std::string_view text) {
  Result<ComposerModules> decoded = decode_manifest(std::string(text));
  Result<ComposerModules> moved = std::move(decoded);
  if (!moved) return moved.error().message;
  return render_value(moved->require) + " | " +
         render_value(moved->require_dev);
}

struct Case {
  std::string text;
  std::string outcome;
};

inline void check_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(outcome(c.text), c.outcome);
  }
}

// Returns `depth` opening brackets, `inner`, and `depth` closing ones.
inline std::string nested_arrays(std::size_t depth,
                                 std::string_view inner = "") {
  return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
}

}  // namespace tabrake::test_util

#endif  // TABRAKE_TESTS_DECODING_CASES_H_
