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

bool is_printable_ascii(char c) { return c > ' ' && c < 0x7F; }

// Format characters that change how the text around them is shown, or
// show nothing: the Arabic letter mark, zero-width characters and
// directional marks, embeddings, overrides and isolates, invisible
// operators, the byte-order mark, interlinear annotation marks.
bool is_hidden(char32_t c) {
  return c == 0x061C || c == 0x180E || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) ||
         c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB);
}

// Writes the display text of one or more parts, character by character:
// printable ASCII as it is, anything else decoded first.
class Writer {
 public:
  explicit Writer(std::size_t most) : most_(most) {}

  // Adds `text`; false once the text is cut, after which nothing is.
  bool add(std::string_view text) {
    if (done_) return false;
    std::size_t i = 0;
    while (i < text.size()) {
      if (is_printable_ascii(text[i])) {
        // A run of them, written at once.
        std::size_t end = i + 1;
        while (end < text.size() && is_printable_ascii(text[end])) ++end;
        if (!room()) return false;
        const std::size_t run = end - i;
        if (count_ < most_ - 1 && count_ + run >= most_ - 1) {
          cut_ = out_.size() + (most_ - 1 - count_);
        }
        if (count_ + run > most_) {
          // The run's characters up to the cut, then the cut.
          out_.append(text.data() + i, cut_ - out_.size());
          cut();
          return false;
        }
        out_.append(text.data() + i, run);
        count_ += run;
        i = end;
        continue;
      }
      char32_t c = 0;
      i += decode_code_point(text.substr(i), c);
      if (is_blank(c)) {
        blank();
      } else if (!is_hidden(c)) {
        if (!room()) return false;
        append_utf8(out_, c);
        counted();
      }
    }
    return true;
  }

  // A blank before the next visible character, if one came before it.
  void blank() { blank_ = count_ > 0; }

  std::string take() { return std::move(out_); }

 private:
  // Makes room for one more visible character, writing the blank before
  // it; false where the text is cut there instead.
  bool room() {
    if (count_ + (blank_ ? 2 : 1) > most_) {
      cut();
      return false;
    }
    if (blank_) {
      out_ += ' ';
      counted();
      blank_ = false;
    }
    return true;
  }

  // Ends the text where `most_` - 1 characters were written, with "…".
  void cut() {
    out_.resize(cut_);
    if (out_.ends_with(' ')) out_.pop_back();
    out_ += "\u2026";
    done_ = true;
  }

  // Counts the character just written, and notes where a cut would go.
  void counted() {
    if (++count_ + 1 == most_) cut_ = out_.size();
  }

  std::size_t most_;
  std::string out_;
  std::size_t count_ = 0;  // characters written
  std::size_t cut_ = 0;    // the size of out_ after `most_` - 1 of them
  bool blank_ = false;     // a blank is pending
  bool done_ = false;      // the text was cut
};

}  // namespace

std::string display_text(std::string_view text, std::size_t most) {
  Writer writer(most);
  writer.add(text);
  return writer.take();
}

std::string display_text(std::string_view first, std::string_view second,
                         std::size_t most) {
  Writer writer(most);
  if (writer.add(first)) {
    writer.blank();
    writer.add(second);
  }
  return writer.take();
}

}  // namespace tabrake
