#include "command_line/shell_quote.h"

namespace tabrake {

namespace {

// Bytes that mean nothing to bash anywhere in a word. "^" starts a
// history substitution only as the first byte of a line, where no
// candidate goes: a caret constraint ("^6.4") stays as typed.
constexpr bool is_bare(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
      (c >= '0' && c <= '9')) {
    return true;
  }
  switch (c) {
    case '_':
    case '.':
    case '/':
    case '+':
    case '@':
    case '%':
    case ':':
    case '=':
    case ',':
    case '-':
    case '^':
      return true;
    default:
      return false;
  }
}

// Control bytes and every byte of a multibyte character: written as hex
// escapes so that the line shows no invisible or reordering character.
constexpr bool needs_hex(unsigned char c) { return c < 0x20 || c >= 0x7F; }

void append_hex(std::string& out, unsigned char c) {
  constexpr char kDigits[] = "0123456789abcdef";
  out += "\\x";
  out += kDigits[c >> 4];
  out += kDigits[c & 0xF];
}

}  // namespace

std::string quote_for_bash(std::string_view text, QuoteContext context) {
  // A package name is nearly always bare bytes, the same in every context:
  // copied whole rather than byte by byte.
  std::size_t bare = 0;
  while (bare < text.size() &&
         is_bare(static_cast<unsigned char>(text[bare]))) {
    ++bare;
  }
  std::string out;
  out.reserve(text.size() + 8);
  out.assign(text.substr(0, bare));
  for (char ch : text.substr(bare)) {
    const auto c = static_cast<unsigned char>(ch);
    switch (context) {
      case QuoteContext::kNone:
        if (is_bare(c)) {
          out += ch;
        } else if (needs_hex(c)) {
          out += "$'";
          append_hex(out, c);
          out += '\'';
        } else {
          out += '\\';
          out += ch;
        }
        break;
      case QuoteContext::kSingle:
        if (ch == '\'') {
          out += "'\\''";
        } else if (needs_hex(c)) {
          out += "'$'";
          append_hex(out, c);
          out += "''";
        } else {
          out += ch;
        }
        break;
      case QuoteContext::kDouble:
        if (ch == '\\' || ch == '$' || ch == '`' || ch == '"') {
          out += '\\';
          out += ch;
        } else if (ch == '!') {
          out += "\"\\!\"";
        } else if (needs_hex(c)) {
          out += "\"$'";
          append_hex(out, c);
          out += "'\"";
        } else {
          out += ch;
        }
        break;
      case QuoteContext::kAnsiC:
        if (is_bare(c) || ch == ' ') {
          out += ch;
        } else {
          append_hex(out, c);
        }
        break;
    }
  }
  return out;
}

}  // namespace tabrake
