// UTF-8 well-formedness, as the manifest reader and the completion request
// need it.
#ifndef TABRAKE_MANIFEST_UTF8_H_
#define TABRAKE_MANIFEST_UTF8_H_

#include <string_view>

namespace tabrake {

// Returns true when `bytes` is well-formed UTF-8: shortest forms only, no
// surrogate code points, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

}  // namespace tabrake

#endif  // TABRAKE_MANIFEST_UTF8_H_
