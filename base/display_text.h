// Text of a project's files shown beside a candidate in a shell's menu
// (a package's description, a script's): one short line that can put
// nothing on the terminal but its characters.
#ifndef TABRAKE_BASE_DISPLAY_TEXT_H_
#define TABRAKE_BASE_DISPLAY_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace tabrake {

// The most characters display_text keeps: a menu line of a package name,
// its version and this fits a wide terminal.
inline constexpr std::size_t kDisplayCharacters = 80;

// Returns `text` as one line for a menu: well-formed UTF-8 (a byte that
// begins no sequence becomes U+FFFD); control characters (C0, DEL, C1),
// tabs, line and paragraph separators and other blanks made one space, a
// run of them one space, none at either end; the invisible format
// characters that reorder or hide text (bidirectional overrides and
// isolates, zero-width ones, the byte-order mark) dropped. A text longer
// than `most` characters keeps its first `most` - 1 and ends in "…".
std::string display_text(std::string_view text,
                         std::size_t most = kDisplayCharacters);

// display_text of `first` and `second` with a blank between them, read
// once: a megabyte of either is never copied.
std::string display_text(std::string_view first, std::string_view second,
                         std::size_t most = kDisplayCharacters);

}  // namespace tabrake

#endif  // TABRAKE_BASE_DISPLAY_TEXT_H_
