// The JSON readers that tabrake's decoder is measured against. Each one
// reads the whole text and returns true when it is well-formed JSON; every
// function keeps nothing of the text after it returns.
#ifndef TABRAKE_BENCH_PEERS_H_
#define TABRAKE_BENCH_PEERS_H_

#include <cstddef>
#include <string_view>

namespace tabrake::bench {

// RapidJSON's SAX reader with a handler that ignores every event, built
// for plain x86-64 and with its SSE2 scanning.
bool rapidjson_reader(std::string_view text);
bool rapidjson_reader_sse2(std::string_view text);

// RapidJSON's DOM: a whole Document (strings copied, members kept in text
// order, duplicates kept), built plain and with SSE2.
bool rapidjson_document(std::string_view text);
bool rapidjson_document_sse2(std::string_view text);

// simdjson's DOM parser, reused from call to call as simdjson intends.
// `text` must be followed by kSimdjsonPadding readable bytes.
inline constexpr std::size_t kSimdjsonPadding = 64;
bool simdjson_dom(std::string_view text);

// simdjson's UTF-8 validation, the peer of tabrake::is_valid_utf8.
bool simdjson_utf8(std::string_view text);

// nlohmann::json::parse into a json value (members in a std::map).
bool nlohmann_parse(std::string_view text);

}  // namespace tabrake::bench

#endif  // TABRAKE_BENCH_PEERS_H_
