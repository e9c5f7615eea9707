// Every fixed base message that decoding a manifest can give, in one place.
// A message reaches the user as the base message followed by
// " at line L column C".
#ifndef TABRAKE_JSON_DECODING_MESSAGES_H_
#define TABRAKE_JSON_DECODING_MESSAGES_H_

#include <string_view>

namespace tabrake::decoding {

// The text ends early.
inline constexpr std::string_view kEofValue = "EOF while parsing a value";
inline constexpr std::string_view kEofList = "EOF while parsing a list";
inline constexpr std::string_view kEofObject = "EOF while parsing an object";
inline constexpr std::string_view kEofString = "EOF while parsing a string";

// Arrays and objects.
inline constexpr std::string_view kExpectedColon = "expected `:`";
inline constexpr std::string_view kExpectedCommaOrBracket =
    "expected `,` or `]`";
inline constexpr std::string_view kExpectedCommaOrBrace = "expected `,` or `}`";
inline constexpr std::string_view kKeyMustBeString = "key must be a string";
inline constexpr std::string_view kTrailingComma = "trailing comma";

// Values.
inline constexpr std::string_view kExpectedValue = "expected value";
inline constexpr std::string_view kExpectedIdent = "expected ident";
inline constexpr std::string_view kRecursionLimit = "recursion limit exceeded";
inline constexpr std::string_view kTrailingCharacters = "trailing characters";

// Numbers.
inline constexpr std::string_view kInvalidNumber = "invalid number";
inline constexpr std::string_view kNumberOutOfRange = "number out of range";

// Strings.
inline constexpr std::string_view kControlCharacter =
    "control character (\\u0000-\\u001F) found while parsing a string";
inline constexpr std::string_view kInvalidEscape = "invalid escape";
inline constexpr std::string_view kLoneLeadingSurrogate =
    "lone leading surrogate in hex escape";
inline constexpr std::string_view kUnexpectedEndOfHexEscape =
    "unexpected end of hex escape";

// The record's own messages.
inline constexpr std::string_view kDuplicateRequire =
    "duplicate field `require`";
inline constexpr std::string_view kDuplicateRequireDev =
    "duplicate field `require-dev`";
inline constexpr std::string_view kNoElements =
    "invalid length 0, expected struct ComposerModules with 2 elements";
inline constexpr std::string_view kOneElement =
    "invalid length 1, expected struct ComposerModules with 2 elements";
// The invalid-type message names the top-level value between these two.
inline constexpr std::string_view kInvalidTypePrefix = "invalid type: ";
inline constexpr std::string_view kInvalidTypeSuffix =
    ", expected struct ComposerModules";

// A lock file or installed.json whose top-level value is neither. Never
// shown: such a file contributes no names.
inline constexpr std::string_view kExpectedObjectOrArray =
    "expected an object or array";

// Every fixed message above, for checks that a failure names one of them and
// that the manual lists them all; the invalid-type message, composed from
// the value, and the lock's message, never shown, are not among them.
inline constexpr std::string_view kFixedMessages[] = {
    kEofValue,
    kEofList,
    kEofObject,
    kEofString,
    kExpectedColon,
    kExpectedCommaOrBracket,
    kExpectedCommaOrBrace,
    kKeyMustBeString,
    kTrailingComma,
    kExpectedValue,
    kExpectedIdent,
    kRecursionLimit,
    kTrailingCharacters,
    kInvalidNumber,
    kNumberOutOfRange,
    kControlCharacter,
    kInvalidEscape,
    kLoneLeadingSurrogate,
    kUnexpectedEndOfHexEscape,
    kDuplicateRequire,
    kDuplicateRequireDev,
    kNoElements,
    kOneElement,
};

}  // namespace tabrake::decoding

#endif  // TABRAKE_JSON_DECODING_MESSAGES_H_
