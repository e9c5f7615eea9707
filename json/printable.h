// Which characters a decoding message may show as themselves when it quotes
// a string.
#ifndef TABRAKE_JSON_PRINTABLE_H_
#define TABRAKE_JSON_PRINTABLE_H_

namespace tabrake {

// Returns false for the code points a quoted string escapes as \u{...}:
// control and format characters, surrogates, private-use and unassigned code
// points, line and paragraph separators, spaces other than U+0020, and
// combining marks (Grapheme_Extend). Returns true for every other code point
// up to U+10FFFF, and false above it.
bool is_printable(char32_t code_point);

}  // namespace tabrake

#endif  // TABRAKE_JSON_PRINTABLE_H_
