// Quoting a completion candidate for bash: the text that replaces
// readline's replacement region so that bash reads back exactly the name.
#ifndef TABRAKE_COMMAND_LINE_SHELL_QUOTE_H_
#define TABRAKE_COMMAND_LINE_SHELL_QUOTE_H_

#include <string>
#include <string_view>

namespace tabrake {

// Where the text is inserted: outside any quote, after an opening ' or ",
// or inside $'...'.
enum class QuoteContext : unsigned char { kNone, kSingle, kDouble, kAnsiC };

// Returns `text` quoted for insertion in `context`, without the closing
// quote (readline adds it after a single match). Outside quotes every
// byte but ASCII letters, digits and "_./+@%:=,-^" gets a backslash (so a
// "~" or "#" anywhere stays literal, and "!" starts no history
// expansion); control bytes and bytes from 0x80 up become $'\xHH'. After
// ' a quote becomes '\'' and control or non-ASCII bytes '$'\xHH''. After
// " the bytes \ $ ` " get a backslash, "!" becomes "\!" (closing the
// quote, since bash keeps the backslash of \! inside double quotes) and
// control or non-ASCII bytes "$'\xHH'". Inside $'...' everything but the
// characters left bare outside quotes becomes \xHH, so that neither a
// quote nor "!" appears for history expansion to misread. `text` must
// hold no NUL byte, which no shell word can hold.
std::string quote_for_bash(std::string_view text, QuoteContext context);

}  // namespace tabrake

#endif  // TABRAKE_COMMAND_LINE_SHELL_QUOTE_H_
