/*
 * Advances a TextCheck over a growing buffer: each call looks only at the bytes after `checked`,
 * finds the first NUL among them, holds back a UTF-8 sequence that the chunk cuts short, and
 * validates what lies between.
 */
#include "base/text_check.h"

#include <cstring>

#include "base/utf8.h"

namespace tabrake {

void check_text(std::string_view text, bool at_end, TextCheck& check) {
  if (check.stop != TextCheck::Stop::kNone) return;
  const char* const from = text.data() + check.checked;
  const std::size_t rest = text.size() - check.checked;
  const void* nul = std::memchr(from, '\0', rest);
  std::size_t limit = nul == nullptr
                          ? text.size()
                          : static_cast<std::size_t>(
                                static_cast<const char*>(nul) - text.data());
  if (nul == nullptr && !at_end) {
    // A sequence that the chunk cuts short waits for the rest of its bytes.
    for (std::size_t back = 1; back <= 3 && back <= limit - check.checked;
         ++back) {
      const auto byte = static_cast<unsigned char>(text[limit - back]);
      if ((byte & 0xC0) == 0x80) continue;
      if (byte >= 0xC0 && utf8_bounds(byte).length > back) limit -= back;
      break;
    }
  }
  if (!is_valid_utf8(text.substr(check.checked, limit - check.checked))) {
    check.stop = TextCheck::Stop::kInvalidUtf8;
    return;
  }
  check.checked = limit;
  if (nul != nullptr) {
    check.stop = TextCheck::Stop::kNul;
    check.nul = limit;
  }
}

}  // namespace tabrake
