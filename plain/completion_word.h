// The completion word: the last word before the cursor on the command line
// that bash hands over in COMP_LINE and COMP_POINT.
#ifndef TABRAKE_PLAIN_COMPLETION_WORD_H_
#define TABRAKE_PLAIN_COMPLETION_WORD_H_

#include <optional>
#include <string>

namespace tabrake {

// Returns the completion word for the values of COMP_POINT and COMP_LINE
// (nullptr for an unset variable), or nothing when the request is defective:
// a variable unset or not UTF-8, a cursor count not in the accepted form,
// or no word before the cursor.
std::optional<std::string> completion_word(const char* comp_point,
                                           const char* comp_line);

// The same, for the process environment.
std::optional<std::string> completion_word();

}  // namespace tabrake

#endif  // TABRAKE_PLAIN_COMPLETION_WORD_H_
