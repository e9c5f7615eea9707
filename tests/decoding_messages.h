// Every fixed base message that decoding a manifest can give, for tests and
// fuzz targets that check a failure names one of them.
#ifndef TABRAKE_TESTS_DECODING_MESSAGES_H_
#define TABRAKE_TESTS_DECODING_MESSAGES_H_

#include <string_view>

namespace tabrake::test_util {

// The base messages without " at line L column C"; only the invalid-type
// message, which is composed from the value, is not among them.
inline constexpr std::string_view kFixedDecodingMessages[] = {
    "EOF while parsing a value",
    "EOF while parsing a list",
    "EOF while parsing an object",
    "EOF while parsing a string",
    "expected `:`",
    "expected `,` or `]`",
    "expected `,` or `}`",
    "expected ident",
    "expected value",
    "invalid escape",
    "invalid number",
    "number out of range",
    "control character (\\u0000-\\u001F) found while parsing a string",
    "key must be a string",
    "lone leading surrogate in hex escape",
    "trailing comma",
    "trailing characters",
    "unexpected end of hex escape",
    "recursion limit exceeded",
    "duplicate field `require`",
    "duplicate field `require-dev`",
    "invalid length 0, expected struct ComposerModules with 2 elements",
    "invalid length 1, expected struct ComposerModules with 2 elements",
};

}  // namespace tabrake::test_util

#endif  // TABRAKE_TESTS_DECODING_MESSAGES_H_
