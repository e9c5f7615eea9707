// Decodes many manifest texts in one process for the differential test
// (tests/reference_decoder.py). Reads records "<length>\n<bytes>" from stdin
// until its end, and writes one record "<length>\n<line>" per text: either
// "error " and the decoding message, or "ok " and the two sections rendered
// (tests/render_value.h, doubles by their bits), separated by a blank.
#include <cstdio>
#include <string>
#include <string_view>

#include "composer/decode_manifest.h"
#include "tests/render_value.h"

namespace tabrake {
namespace {

using test_util::render_value;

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
      render_value(modules->require, test_util::Doubles::kBits, line);
      line += ' ';
      render_value(modules->require_dev, test_util::Doubles::kBits, line);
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
