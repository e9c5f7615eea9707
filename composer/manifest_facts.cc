#include "composer/manifest_facts.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/utf8.h"
#include "json/json_reader.h"
#include "json/value_skipper.h"
#include "json/value_walker.h"

namespace tabrake {
namespace {

using namespace decoding;

void append_member_names(const JsonValue& section,
                         std::vector<std::string>& names) {
  const JsonObject* object = as_object(section);
  if (object == nullptr) return;
  for (const JsonMember& member : object->members) {
    names.emplace_back(member.name);
  }
}

// The value of the four hex digits at `p`, which the reader has checked.
std::uint32_t hex4(const char* p) {
  std::uint32_t unit = 0;
  for (int i = 0; i < 4; ++i) {
    unit = unit << 4 | static_cast<std::uint32_t>(
                           kHexValue[static_cast<unsigned char>(p[i])]);
  }
  return unit;
}

// Decodes the body of a string that a skipped value's rules accepted: its
// escapes resolved, a surrogate pair joined, and a surrogate without its
// other half dropped.
std::string unescape(std::string_view body) {
  std::string out;
  out.reserve(body.size());
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] != '\\') {
      out += body[i];
      continue;
    }
    const char kind = body[++i];
    switch (kind) {
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        std::uint32_t unit = hex4(body.data() + i + 1);
        i += 4;
        if (unit >= 0xD800 && unit <= 0xDBFF && body.size() - i > 6 &&
            body[i + 1] == '\\' && body[i + 2] == 'u') {
          const std::uint32_t low = hex4(body.data() + i + 3);
          if (low >= 0xDC00 && low <= 0xDFFF) {
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            i += 6;
          }
        }
        if (unit < 0xD800 || unit > 0xDFFF) append_utf8(out, unit);
        break;
      }
      default:  // '"', '\\' and '/' stand for themselves
        out += kind;
    }
  }
  return out;
}

// Reads the members of an object span that decode_manifest checked as a
// skipped value. Each step returns false for a span that is no object.
struct SpanReader {
  JsonReader reader;

  // Reads a string after its opening quote into `out`.
  bool string(std::string& out) {
    const char* const body = reader.p;
    StringToken unused;
    if (!reader.scan_string<kSkipped>(unused)) return false;
    out = unescape(
        std::string_view(body, static_cast<std::size_t>(reader.p - 1 - body)));
    return true;
  }

  // Calls `member(name)` for each member of the object at the reading
  // offset, with the reading offset at the member's value, which the call
  // reads or leaves to be skipped (it returns whether it read it).
  template <typename Member>
  bool members(Member member) {
    struct Members : WalkHandler<kSkipped> {
      SpanReader& span;
      Member& member;
      std::string key;

      Visit value(std::size_t depth) {
        if (depth == 0) {
          return !reader.at_end() && reader.peek() == '{' ? Visit::kWalk
                                                          : Visit::kFailed;
        }
        if (depth == 1 && member(std::as_const(key))) return Visit::kTaken;
        return skip_value(reader) ? Visit::kTaken : Visit::kFailed;
      }
      bool name(std::size_t /*depth*/) { return span.string(key); }
    };
    Members handler{{reader}, *this, member, {}};
    return walk_value<kSkipped>(reader, handler);
  }

  // Reads the value at the reading offset into `out` when it is a string;
  // returns false otherwise, and leaves it.
  bool string_value(std::optional<std::string>& out) {
    out.reset();
    if (reader.at_end() || reader.peek() != '"') return false;
    ++reader.p;
    std::string value;
    if (!string(value)) return false;
    out = std::move(value);
    return true;
  }
};

std::optional<std::string> string_fact(std::string_view span) {
  SpanReader reader{JsonReader(span)};
  std::optional<std::string> value;
  reader.string_value(value);
  return value;
}

std::vector<std::string> script_names(std::string_view span) {
  std::vector<std::string> names;
  if (span.empty()) return names;
  SpanReader reader{JsonReader(span)};
  reader.members([&](const std::string& name) {
    names.push_back(name);
    return false;
  });
  // PHP keeps a repeated key where it first stood. The names seen are kept
  // in a set, so that a manifest of many scripts costs no search per
  // script; the repeats go once the set is done with.
  std::vector<bool> first(names.size());
  {
    std::unordered_set<std::string_view> seen;
    seen.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      first[i] = seen.insert(names[i]).second;
    }
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!first[i]) continue;
    if (kept != i) names[kept] = std::move(names[i]);
    ++kept;
  }
  names.resize(kept);
  return names;
}

// The string members of the "scripts-descriptions" object `span`, by
// name; a repeated name counts with its last value, as PHP reads it.
std::unordered_map<std::string, std::string> script_descriptions(
    std::string_view span) {
  std::unordered_map<std::string, std::string> descriptions;
  if (span.empty()) return descriptions;
  SpanReader reader{JsonReader(span)};
  reader.members([&](const std::string& name) {
    std::optional<std::string> text;
    if (!reader.string_value(text)) {
      descriptions.erase(name);
      return false;
    }
    descriptions.insert_or_assign(name, std::move(*text));
    return true;
  });
  return descriptions;
}

// Reads the settings of the "config" object `span` into `facts`.
void read_config(std::string_view span, ManifestFacts& facts) {
  if (span.empty()) return;
  SpanReader reader{JsonReader(span)};
  reader.members([&](const std::string& name) {
    if (name == "vendor-dir") return reader.string_value(facts.vendor_dir);
    if (name == "use-parent-dir") {
      // The span is checked JSON: a value that starts with 'f' is false.
      facts.parent_dir_refused =
          !reader.reader.at_end() && reader.reader.peek() == 'f';
    }
    return false;
  });
}

}  // namespace

ManifestFacts manifest_facts(const ComposerModules& record) {
  ManifestFacts facts;
  append_member_names(record.require, facts.requirements);
  append_member_names(record.require_dev, facts.requirements);
  facts.name = string_fact(record.name_text);
  facts.scripts = script_names(record.scripts_text);
  facts.script_descriptions =
      script_descriptions(record.scripts_descriptions_text);
  read_config(record.config_text, facts);
  return facts;
}

Result<ManifestFacts> read_manifest_facts(std::string text) {
  Result<ComposerModules> record = decode_manifest(std::move(text));
  if (!record) return std::unexpected(std::move(record.error()));
  return manifest_facts(*record);
}

}  // namespace tabrake
