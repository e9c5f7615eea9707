#include "base/display_text.h"

#include "base/utf8.h"

namespace tabrake {
namespace {

// Characters that a menu shows as a blank: every control character
// (a terminal acts on C0's and C1's), and the blanks that break a line.
bool is_blank(char32_t c) {
  return c <= 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
         c == 0x202F || c == 0x205F || c == 0x3000;
}

// Format characters that change how the text around them is shown, or
// show nothing: the Arabic letter mark, zero-width characters and
// directional marks, embeddings, overrides and isolates, invisible
// operators, the byte-order mark, interlinear annotation marks.
bool is_hidden(char32_t c) {
  return c == 0x061C || c == 0x180E || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) ||
         c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB);
}

}  // namespace

std::string display_text(std::string_view text, std::size_t most) {
  std::string out;
  out.reserve(text.size() < 4 * most ? text.size() : 4 * most);
  std::size_t characters = 0;
  // Where the text would be cut: after `most` - 1 characters.
  std::size_t cut = 0;
  bool blank_pending = false;
  while (!text.empty()) {
    char32_t c = 0;
    text.remove_prefix(decode_code_point(text, c));
    if (is_blank(c)) {
      blank_pending = characters > 0;
      continue;
    }
    if (is_hidden(c)) continue;
    const std::size_t adding = blank_pending ? 2 : 1;
    if (characters + adding > most) {
      out.resize(cut);
      if (out.ends_with(' ')) out.pop_back();
      out += "\u2026";
      return out;
    }
    if (blank_pending) {
      out += ' ';
      ++characters;
      if (characters == most - 1) cut = out.size();
      blank_pending = false;
    }
    append_utf8(out, c);
    ++characters;
    if (characters == most - 1) cut = out.size();
  }
  return out;
}

}  // namespace tabrake
