#include "json/value_skipper.h"

#include "json/value_walker.h"

namespace tabrake::decoding {

bool skip_value(JsonReader& reader) {
  WalkHandler<kSkipped> nothing_taken{reader};
  return walk_value<kSkipped>(reader, nothing_taken);
}

}  // namespace tabrake::decoding
