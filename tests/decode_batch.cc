// Decodes many manifest texts in one process for the differential test
// (tests/reference_decoder.py). Reads records "<length>\n<bytes>" from stdin
// until its end, and writes one record "<length>\n<line>" per text: either
// "error " and the decoding message, or "ok " and the two sections dumped
// canonically, separated by a blank. The dump writes null, true, false;
// u:<n> and i:<n> for the integer kinds; d:<16 hex digits> for a double's
// bits; strings in double quotes with every byte outside printable ASCII,
// and the quote and backslash, as \xHH; arrays as [a,b]; objects as
// {"name":value,...} in the order the object holds its members.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <variant>

#include "manifest/decode_manifest.h"
#include "manifest/json_value.h"

namespace tabrake {
namespace {

void dump_string(std::string_view s, std::string& out) {
  out += '"';
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  out += '"';
}

void dump(const JsonValue& value, std::string& out) {
  char buffer[32];
  if (std::holds_alternative<std::nullptr_t>(value.value)) {
    out += "null";
  } else if (const bool* b = std::get_if<bool>(&value.value)) {
    out += *b ? "true" : "false";
  } else if (const std::uint64_t* u =
                 std::get_if<std::uint64_t>(&value.value)) {
    std::snprintf(buffer, sizeof buffer, "u:%" PRIu64, *u);
    out += buffer;
  } else if (const std::int64_t* i = std::get_if<std::int64_t>(&value.value)) {
    std::snprintf(buffer, sizeof buffer, "i:%" PRId64, *i);
    out += buffer;
  } else if (const double* d = std::get_if<double>(&value.value)) {
    std::uint64_t bits;
    std::memcpy(&bits, d, sizeof bits);
    std::snprintf(buffer, sizeof buffer, "d:%016" PRIx64, bits);
    out += buffer;
  } else if (const std::string_view* s =
                 std::get_if<std::string_view>(&value.value)) {
    dump_string(*s, out);
  } else if (const JsonArray* a = std::get_if<JsonArray>(&value.value)) {
    out += '[';
    for (std::size_t n = 0; n < a->size(); ++n) {
      if (n != 0) out += ',';
      dump((*a)[n], out);
    }
    out += ']';
  } else {
    const JsonObject& o = std::get<JsonObject>(value.value);
    out += '{';
    for (std::size_t n = 0; n < o.members.size(); ++n) {
      if (n != 0) out += ',';
      dump_string(o.members[n].name, out);
      out += ':';
      dump(o.members[n].value, out);
    }
    out += '}';
  }
}

// Reads all of stdin; returns false on a read error.
bool read_all(std::string& data) {
  char chunk[1 << 16];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, stdin)) > 0) {
    data.append(chunk, got);
  }
  return !std::ferror(stdin);
}

int run() {
  std::string data;
  if (!read_all(data)) {
    std::fputs("decode_batch: cannot read stdin\n", stderr);
    return 1;
  }
  std::string_view rest = data;
  std::string line;
  while (!rest.empty()) {
    std::size_t newline = rest.find('\n');
    if (newline == std::string_view::npos) {
      std::fputs("decode_batch: record without a length line\n", stderr);
      return 1;
    }
    std::size_t size = 0;
    for (char c : rest.substr(0, newline)) {
      if (c < '0' || c > '9') {
        std::fputs("decode_batch: bad length\n", stderr);
        return 1;
      }
      size = size * 10 + static_cast<std::size_t>(c - '0');
    }
    rest.remove_prefix(newline + 1);
    if (size > rest.size()) {
      std::fputs("decode_batch: record shorter than its length\n", stderr);
      return 1;
    }
    // Decoded as the program does, from a text the record takes over.
    Result<ComposerModules> modules =
        decode_manifest(std::string(rest.substr(0, size)));
    rest.remove_prefix(size);
    line.clear();
    if (modules) {
      line += "ok ";
      dump(modules->require, line);
      line += ' ';
      dump(modules->require_dev, line);
    } else {
      line += "error ";
      line += modules.error().message;
    }
    std::printf("%zu\n", line.size());
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace
}  // namespace tabrake

int main() { return tabrake::run(); }
