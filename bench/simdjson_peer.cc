// simdjson as a peer: its DOM parser and its UTF-8 validation.
#include <simdjson.h>

#include "bench/peers.h"

namespace tabrake::bench {

static_assert(kSimdjsonPadding >= simdjson::SIMDJSON_PADDING);

bool simdjson_dom(std::string_view text) {
  // One parser for the whole run: simdjson reuses its buffers between
  // documents, and that is how it is meant to be used.
  static simdjson::dom::parser parser;
  simdjson::dom::element root;
  return parser.parse(text.data(), text.size(), false).get(root) ==
         simdjson::SUCCESS;
}

bool simdjson_utf8(std::string_view text) {
  return simdjson::validate_utf8(text.data(), text.size());
}

}  // namespace tabrake::bench
