// The messages of the process as a whole, in one place: the layer that
// raises one and the executable that shows it use the same text, and the
// manual's list of diagnostics is checked against them. The decoder's own
// messages are in json/decoding_messages.h.
#ifndef TABRAKE_BASE_MESSAGES_H_
#define TABRAKE_BASE_MESSAGES_H_

#include <string_view>

namespace tabrake {

// What precedes an error's message on standard error.
inline constexpr std::string_view kErrorPrefix = "Error: ";

// COMP_LINE or COMP_POINT is missing or unusable, or no word is before the
// cursor.
inline constexpr std::string_view kNoArguments = "Could not get arguments";

// No manifest was found, by the search or, for a path it returned, by the
// read that follows.
inline constexpr std::string_view kComposerFileNotFound =
    "Could not find composer file";

// A manifest found one level down is not UTF-8.
inline constexpr std::string_view kNotUtf8 =
    "stream did not contain valid UTF-8";

// A file of the project holds a NUL byte, which no text does.
inline constexpr std::string_view kNulByte = "stream contained a NUL byte";

// Standard output refused the candidates; the system's text follows.
inline constexpr std::string_view kFailedPrinting =
    "failed printing to stdout: ";

// Memory ran out: the size asked for stands between these two.
inline constexpr std::string_view kAllocationFailedHead =
    "memory allocation of ";
inline constexpr std::string_view kAllocationFailedTail = " bytes failed";

}  // namespace tabrake

#endif  // TABRAKE_BASE_MESSAGES_H_
