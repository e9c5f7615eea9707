// RapidJSON as a peer. This file is compiled twice: plain, and with
// RAPIDJSON_SSE2 and RAPIDJSON_NAMESPACE=rapidjson_sse2, so that both builds
// live in one binary without clashing.
#include <rapidjson/document.h>
#include <rapidjson/reader.h>

#include "bench/peers.h"

namespace tabrake::bench {

namespace {

namespace rj = RAPIDJSON_NAMESPACE;

// The benchmark keeps every text in a std::string, so it is null-terminated
// where RapidJSON's StringStream needs it.
bool reader_parse(std::string_view text) {
  rj::BaseReaderHandler<> handler;
  rj::StringStream stream(text.data());
  rj::Reader reader;
  return !reader.Parse(stream, handler).IsError();
}

bool document_parse(std::string_view text) {
  rj::Document document;
  document.Parse(text.data(), text.size());
  return !document.HasParseError();
}

}  // namespace

#ifdef RAPIDJSON_SSE2
bool rapidjson_reader_sse2(std::string_view text) { return reader_parse(text); }
bool rapidjson_document_sse2(std::string_view text) {
  return document_parse(text);
}
#else
bool rapidjson_reader(std::string_view text) { return reader_parse(text); }
bool rapidjson_document(std::string_view text) { return document_parse(text); }
#endif

}  // namespace tabrake::bench
