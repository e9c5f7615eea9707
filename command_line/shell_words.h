// The words of a bash command line as bash sees them, and what readline
// replaces when it completes the word under the cursor. Nothing on the
// line is ever evaluated: expansions stay as written.
#ifndef TABRAKE_COMMAND_LINE_SHELL_WORDS_H_
#define TABRAKE_COMMAND_LINE_SHELL_WORDS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "command_line/shell_quote.h"

namespace tabrake {

// One word: its text after quote removal, and as written.
struct ShellWord {
  std::string value;
  std::string raw;
};

// Where the cursor stands.
enum class CursorPlace : unsigned char {
  kWord,         // in or at the end of a word, or where a new one begins
  kRedirection,  // in a redirection's operator or target ("2>/dev/n")
  kComment,      // in a comment
};

// The word under the cursor, up to the cursor.
struct CursorWord {
  std::size_t index = 0;  // its place in ShellCommand::words
  std::string raw;        // as written, up to the cursor
  std::string value;      // after quote removal, up to the cursor
  QuoteContext quote = QuoteContext::kNone;  // the quote open at the cursor
  // Where readline's replacement begins, as a byte offset into `raw`:
  // after the opening quote still open at the cursor, else after the last
  // unquoted word-break character, else 0.
  std::size_t replacement_start = 0;
  // `value` of the text before replacement_start: every candidate begins
  // with it, and the shell inserts only the rest of a candidate.
  std::string lead;
};

// The simple command that holds the cursor.
struct ShellCommand {
  // Its words, before and after the cursor, redirections left out. The
  // cursor word is among them, whole (an empty one where the cursor
  // stands between words).
  std::vector<ShellWord> words;
  CursorWord cursor;
  CursorPlace place = CursorPlace::kWord;
};

// Returns the byte offset of the cursor for bash's COMP_POINT, a count of
// characters of the UTF-8 `line`; a count beyond the end gives the end.
// An ill-formed byte counts as one character.
std::size_t cursor_byte_offset(std::string_view line, std::uint64_t characters);

// Splits `line` by bash's rules and returns the command around byte
// offset `cursor` (clamped to the end): the words after the last command
// separator (; & && | || |& ( ) newline) before the cursor, up to the next
// one after it. Quotes ('...', "...", $'...', $"..."), backslashes,
// $(...), ${...}, `...` and <(...) are kept inside their word; a
// redirection ("2>/dev/null", "> x", "2>&1", "<<<word") is dropped with
// its target. `word_breaks` is COMP_WORDBREAKS, the characters that
// readline's replacement may start after.
ShellCommand split_shell_words(std::string_view line, std::size_t cursor,
                               std::string_view word_breaks);

}  // namespace tabrake

#endif  // TABRAKE_COMMAND_LINE_SHELL_WORDS_H_
