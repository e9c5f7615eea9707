// nlohmann::json as a peer.
#include <nlohmann/json.hpp>

#include "bench/peers.h"

namespace tabrake::bench {

bool nlohmann_parse(std::string_view text) {
  nlohmann::json value =
      nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  return !value.is_discarded();
}

}  // namespace tabrake::bench
