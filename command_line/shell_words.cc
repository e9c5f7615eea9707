#include "command_line/shell_words.h"

#include "base/utf8.h"

namespace tabrake {

namespace {

constexpr std::size_t kNone = std::string_view::npos;

constexpr bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The characters that end an unquoted word.
constexpr bool is_metachar(char c) {
  switch (c) {
    case ' ':
    case '\t':
    case '\n':
    case ';':
    case '&':
    case '|':
    case '(':
    case ')':
    case '<':
    case '>':
      return true;
    default:
      return false;
  }
}

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

constexpr int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// What one pass over a word found.
struct ScannedWord {
  ShellWord word;
  std::size_t end = 0;  // the offset just past the word
  bool has_cursor = false;
  CursorWord cursor;
};

// Reads words from a line. Every scanner takes the offset where its text
// begins and returns the offset just past it; none reads past the line.
class WordScanner {
 public:
  WordScanner(std::string_view line, std::size_t cursor,
              std::string_view word_breaks)
      : line_(line), cursor_(cursor), breaks_(word_breaks) {}

  char at(std::size_t i) const { return i < line_.size() ? line_[i] : '\0'; }

  // Returns the end of the expansion or substitution that opens at `i`
  // ($( ${ ` <( >( ), matching nested brackets and skipping quotes; an
  // unclosed one runs to the end of the line.
  std::size_t skip_group(std::size_t i) const {
    if (line_[i] == '`') {
      for (std::size_t j = i + 1; j < line_.size(); ++j) {
        if (line_[j] == '\\') {
          ++j;
        } else if (line_[j] == '`') {
          return j + 1;
        }
      }
      return line_.size();
    }
    const char open = line_[i + 1];
    const char close = open == '{' ? '}' : ')';
    int depth = 0;
    for (std::size_t j = i + 1; j < line_.size(); ++j) {
      const char c = line_[j];
      if (c == '\\') {
        ++j;
      } else if (c == '\'') {
        const std::size_t q = line_.find('\'', j + 1);
        if (q == kNone) return line_.size();
        j = q;
      } else if (c == '"') {
        for (++j; j < line_.size() && line_[j] != '"'; ++j) {
          if (line_[j] == '\\') ++j;
        }
      } else if (c == open) {
        ++depth;
      } else if (c == close && --depth == 0) {
        return j + 1;
      }
    }
    return line_.size();
  }

  // Decodes one escape of $'...' at `i` (a backslash) into `out` and
  // returns its end. Long, but flat: one case per escape bash knows, so
  // that each can be checked against the list in bash's manual.
  std::size_t ansi_c_escape(std::size_t i, std::string& out) const {
    const char c = at(i + 1);
    std::size_t j = i + 2;
    switch (c) {
      case 'a':
        out += '\a';
        return j;
      case 'b':
        out += '\b';
        return j;
      case 'e':
      case 'E':
        out += '\x1b';
        return j;
      case 'f':
        out += '\f';
        return j;
      case 'n':
        out += '\n';
        return j;
      case 'r':
        out += '\r';
        return j;
      case 't':
        out += '\t';
        return j;
      case 'v':
        out += '\v';
        return j;
      case '\\':
      case '\'':
      case '"':
      case '?':
        out += c;
        return j;
      case 'c':
        if (j < line_.size()) {
          out += static_cast<char>(line_[j] & 0x1F);
          return j + 1;
        }
        break;
      case 'x': {
        int value = 0, digits = 0;
        for (; digits < 2 && hex_value(at(j)) >= 0; ++digits, ++j) {
          value = value * 16 + hex_value(at(j));
        }
        if (digits == 0) break;
        out += static_cast<char>(value);
        return j;
      }
      case 'u':
      case 'U': {
        const int most = c == 'u' ? 4 : 8;
        char32_t value = 0;
        int digits = 0;
        for (; digits < most && hex_value(at(j)) >= 0; ++digits, ++j) {
          value = value * 16 + static_cast<char32_t>(hex_value(at(j)));
        }
        if (digits == 0) break;
        if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
          value = kReplacementCharacter;
        }
        append_utf8(out, value);
        return j;
      }
      default:
        if (c >= '0' && c <= '7') {
          int value = 0, digits = 0;
          for (j = i + 1; digits < 3 && at(j) >= '0' && at(j) <= '7';
               ++digits, ++j) {
            value = value * 8 + (at(j) - '0');
          }
          out += static_cast<char>(value);
          return j;
        }
        break;
    }
    // Not an escape bash knows: the backslash stays, the next character
    // is read on its own.
    out += '\\';
    return i + 1;
  }

  // Reads the word that starts at `begin` (not blank, not a metachar).
  // One loop over the four quoting states, kept whole: `mark` must see
  // every unit of the word, whichever state reads it, to give the
  // cursor's view of a word that the cursor sits inside.
  ScannedWord scan_word(std::size_t begin) const {
    ScannedWord result;
    std::string& value = result.word.value;
    QuoteContext quote = QuoteContext::kNone;
    std::size_t quote_after = kNone, quote_value = 0;
    std::size_t break_after = kNone, break_value = 0;
    std::size_t i = begin;
    // Takes the cursor's view once the cursor is at the start of the
    // unit [i, next) or inside it.
    auto mark = [&](std::size_t next) {
      if (result.has_cursor || cursor_ < i || cursor_ >= next) return;
      result.has_cursor = true;
      CursorWord& c = result.cursor;
      c.raw = std::string(line_.substr(begin, cursor_ - begin));
      c.value = value;
      c.quote = quote;
      if (quote != QuoteContext::kNone) {
        c.replacement_start = quote_after - begin;
        c.lead = value.substr(0, quote_value);
      } else if (break_after != kNone) {
        c.replacement_start = break_after - begin;
        c.lead = value.substr(0, break_value);
      }
    };
    while (i < line_.size()) {
      const char c = line_[i];
      std::size_t next = i + 1;
      switch (quote) {
        case QuoteContext::kNone:
          if (is_metachar(c) && !((c == '<' || c == '>') && at(i + 1) == '(')) {
            goto done;
          }
          if (c == '\\') {
            next = i + 2 <= line_.size() ? i + 2 : line_.size();
            mark(next);
            if (i + 1 < line_.size() && line_[i + 1] != '\n') {
              value += line_[i + 1];
            }
          } else if (c == '\'' || c == '"' ||
                     (c == '$' && (at(i + 1) == '\'' || at(i + 1) == '"'))) {
            if (c == '$') ++next;
            mark(next);
            const char q = line_[next - 1];
            quote = c == '$' && q == '\'' ? QuoteContext::kAnsiC
                    : q == '\''           ? QuoteContext::kSingle
                                          : QuoteContext::kDouble;
            quote_after = next;
            quote_value = value.size();
          } else if (c == '`' ||
                     ((c == '$' || c == '<' || c == '>') &&
                      (at(i + 1) == '(' || (c == '$' && at(i + 1) == '{')))) {
            next = skip_group(i);
            mark(next);
            value += line_.substr(i, next - i);
          } else {
            mark(next);
            value += c;
            if (breaks_.find(c) != kNone) {
              break_after = next;
              break_value = value.size();
            }
          }
          break;
        case QuoteContext::kSingle:
          mark(next);
          if (c == '\'') {
            quote = QuoteContext::kNone;
          } else {
            value += c;
          }
          break;
        case QuoteContext::kDouble:
          if (c == '"') {
            mark(next);
            quote = QuoteContext::kNone;
          } else if (c == '\\' && i + 1 < line_.size() &&
                     std::string_view("$`\"\\\n").find(line_[i + 1]) != kNone) {
            next = i + 2;
            mark(next);
            if (line_[i + 1] != '\n') value += line_[i + 1];
          } else if (c == '`' ||
                     (c == '$' && (at(i + 1) == '(' || at(i + 1) == '{'))) {
            next = skip_group(i);
            mark(next);
            value += line_.substr(i, next - i);
          } else {
            mark(next);
            value += c;
          }
          break;
        case QuoteContext::kAnsiC:
          if (c == '\'') {
            mark(next);
            quote = QuoteContext::kNone;
          } else if (c == '\\' && i + 1 < line_.size()) {
            std::string decoded;
            next = ansi_c_escape(i, decoded);
            mark(next);
            value += decoded;
          } else {
            mark(next);
            value += c;
          }
          break;
      }
      i = next;
    }
  done:
    mark(i + 1);
    result.end = i;
    result.word.raw = std::string(line_.substr(begin, i - begin));
    return result;
  }

  // Returns the end of the redirection operator at `i`, or kNone when
  // none starts there. Digits before '<' or '>' name a descriptor.
  std::size_t redirection_end(std::size_t i) const {
    std::size_t j = i;
    while (is_digit(at(j))) ++j;
    if (at(j) == '&' && j == i && at(j + 1) == '>') {
      return at(j + 2) == '>' ? j + 3 : j + 2;  // &> and &>>
    }
    const char c = at(j);
    if (c != '<' && c != '>') return kNone;
    if (at(j + 1) == '(') return kNone;  // process substitution: a word
    const char d = at(j + 1);
    if (c == '>') {
      return d == '>' || d == '|' || d == '&' ? j + 2 : j + 1;
    }
    if (d == '<') {
      if (at(j + 2) == '<' || at(j + 2) == '-') return j + 3;
      return j + 2;
    }
    return d == '&' || d == '>' ? j + 2 : j + 1;
  }

  // Returns the end of the command separator at `i`, or kNone.
  std::size_t separator_end(std::size_t i) const {
    const char c = at(i);
    const char d = at(i + 1);
    switch (c) {
      case '\n':
      case '(':
      case ')':
        return i + 1;
      case ';':
        if (d == ';') return at(i + 2) == '&' ? i + 3 : i + 2;
        return d == '&' ? i + 2 : i + 1;
      case '&':
        return d == '&' ? i + 2 : i + 1;
      case '|':
        return d == '|' || d == '&' ? i + 2 : i + 1;
      default:
        return kNone;
    }
  }

  ShellCommand split() const {
    ShellCommand command;
    bool placed = false;
    bool target_pending = false;  // the next word is a redirection target
    std::size_t i = 0;
    // Puts an empty cursor word where the cursor stands between words.
    auto place_empty = [&](CursorPlace place) {
      if (placed) return;
      placed = true;
      command.place = target_pending ? CursorPlace::kRedirection : place;
      command.cursor = CursorWord{};
      command.cursor.index = command.words.size();
      if (command.place == CursorPlace::kWord) command.words.emplace_back();
    };
    while (i < line_.size()) {
      const char c = line_[i];
      if (is_blank(c) || (c == '\\' && at(i + 1) == '\n')) {
        i += is_blank(c) ? 1 : 2;
        continue;
      }
      // Before the separators: "&>" redirects, "&" alone separates.
      if (std::size_t end = redirection_end(i); end != kNone) {
        if (!placed && cursor_ > i && cursor_ <= end) {
          placed = true;
          command.place = CursorPlace::kRedirection;
          command.cursor.index = command.words.size();
        }
        target_pending = true;
        i = end;
        continue;
      }
      if (std::size_t end = separator_end(i); end != kNone) {
        if (cursor_ <= i) {
          place_empty(CursorPlace::kWord);
          return command;
        }
        // A separator before the cursor begins a new command.
        command.words.clear();
        target_pending = false;
        i = end;
        continue;
      }
      if (c == '#') {
        // A comment runs to the end of the line; it is a comment only
        // where a word would begin.
        std::size_t end = line_.find('\n', i);
        if (end == kNone) end = line_.size();
        if (!placed && cursor_ > i && cursor_ <= end) {
          placed = true;
          command.place = CursorPlace::kComment;
          command.cursor.index = command.words.size();
        }
        i = end;
        continue;
      }
      if (!placed && cursor_ <= i) place_empty(CursorPlace::kWord);
      ScannedWord scanned = scan_word(i);
      if (scanned.has_cursor && !placed) {
        placed = true;
        if (target_pending) {
          command.place = CursorPlace::kRedirection;
          command.cursor.index = command.words.size();
        } else {
          command.cursor = std::move(scanned.cursor);
          command.cursor.index = command.words.size();
        }
      }
      if (!target_pending) command.words.push_back(std::move(scanned.word));
      target_pending = false;
      i = scanned.end;
    }
    place_empty(CursorPlace::kWord);
    return command;
  }

 private:
  std::string_view line_;
  std::size_t cursor_;
  std::string_view breaks_;
};

}  // namespace

std::size_t cursor_byte_offset(std::string_view line,
                               std::uint64_t characters) {
  std::size_t offset = 0;
  for (std::uint64_t taken = 0; taken < characters && offset < line.size();
       ++taken) {
    char32_t code_point;
    offset += decode_code_point(line.substr(offset), code_point);
  }
  return offset;
}

ShellCommand split_shell_words(std::string_view line, std::size_t cursor,
                               std::string_view word_breaks) {
  if (cursor > line.size()) cursor = line.size();
  return WordScanner(line, cursor, word_breaks).split();
}

}  // namespace tabrake
