// The static executable's allocation of thrown exceptions, linked as in the
// executable (a binary of its own): whatever libstdc++ does with a thrown
// object must find it where its own allocator would have put it.
#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>
#include <string>

namespace {

TEST(ExceptionAllocation, ThrownObjectsSurviveCatchRethrowAndCopy) {
  // A large object, destroyed at the end of its catch.
  std::string what(300, 'x');
  try {
    throw std::runtime_error(what);
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(error.what(), what);
  }
  // An exception kept past its catch, rethrown several times: each rethrow
  // allocates a dependent exception that refers to the first.
  std::exception_ptr kept;
  try {
    throw std::logic_error("kept");
  } catch (...) {
    kept = std::current_exception();
  }
  for (int round = 0; round < 3; ++round) {
    try {
      std::rethrow_exception(kept);
    } catch (const std::logic_error& error) {
      EXPECT_STREQ(error.what(), "kept");
    }
  }
  // One exception nested in another, both alive at once.
  try {
    try {
      throw 42;
    } catch (...) {
      std::throw_with_nested(std::runtime_error("outer"));
    }
  } catch (const std::runtime_error& outer) {
    EXPECT_STREQ(outer.what(), "outer");
    try {
      std::rethrow_if_nested(outer);
      ADD_FAILURE() << "nothing nested";
    } catch (int inner) {
      EXPECT_EQ(inner, 42);
    }
  }
  // One that libstdc++ throws from its own code.
  EXPECT_THROW(std::string().at(1), std::out_of_range);
}

}  // namespace
