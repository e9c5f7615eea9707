// The check of a JSON text as it is read, chunk by chunk: where the reading
// can stop because no byte that follows can make the text valid.
#ifndef TABRAKE_BASE_TEXT_CHECK_H_
#define TABRAKE_BASE_TEXT_CHECK_H_

#include <cstddef>
#include <string_view>

namespace tabrake {

// How far a text has been checked, and what stopped the check.
struct TextCheck {
  enum class Stop : unsigned char {
    kNone,         // nothing found yet
    kInvalidUtf8,  // a sequence that is not UTF-8, before any NUL byte
    kNul,          // a NUL byte, at `nul`, in UTF-8 up to there
  };
  Stop stop = Stop::kNone;
  // The bytes before this offset are well-formed UTF-8 without a NUL.
  std::size_t checked = 0;
  std::size_t nul = 0;
};

// A NUL byte never belongs to a JSON text, but a decoder may look this
// many bytes past it before it fails (the four digits of a \u escape), so
// a reading that stops at a NUL keeps them too.
inline constexpr std::size_t kBytesKeptAfterNul = 3;

// Checks `text`, the bytes read so far, from `check.checked` on, and
// updates `check`; nothing once it has stopped. `at_end` says that no
// bytes will follow: a sequence cut short by the end of `text` is then
// invalid, and otherwise waits for the next chunk. Borrows nothing.
void check_text(std::string_view text, bool at_end, TextCheck& check);

}  // namespace tabrake

#endif  // TABRAKE_BASE_TEXT_CHECK_H_
