#include "json/member_sort.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

namespace tabrake {
namespace {

// Objects up to this many members are sorted into a new array; larger ones
// in place, which saves the memory of a second array.
constexpr std::size_t kSortByCopyUpTo = 1024;

// Marks a member that a later one of the same name replaces.
constexpr std::size_t kNoPlace = static_cast<std::size_t>(-1);

// A member's place in the sort: the first 16 bytes of its name as two
// big-endian words, then its place in the text. Short names are padded with
// zero bytes, which never puts a name after one it is a prefix of.
struct SortKey {
  std::uint64_t high;
  std::uint64_t low;
  std::size_t index;
};

std::uint64_t big_endian_word(std::string_view name, std::size_t offset) {
  unsigned char bytes[8] = {};
  if (offset < name.size()) {
    std::memcpy(bytes, name.data() + offset,
                std::min<std::size_t>(8, name.size() - offset));
  }
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return std::endian::native == std::endian::little ? std::byteswap(word)
                                                    : word;
}

}  // namespace

// Keys are sorted, not members, because std::stable_sort on the members
// themselves is slower on large sections (bench/README.md): a key compares
// in two integer steps nearly always, where a name would be a memcmp
// through a pointer, and each member is moved once, into its place.
void sort_members(std::vector<JsonMember>& members) {
  const auto out_of_order = [](const JsonMember& a, const JsonMember& b) {
    return !(a.name < b.name);
  };
  // Manifests usually list their packages in order already.
  if (std::adjacent_find(members.begin(), members.end(), out_of_order) ==
      members.end()) {
    return;
  }
  std::vector<SortKey> keys(members.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    keys[i] = {big_endian_word(members[i].name, 0),
               big_endian_word(members[i].name, 8), i};
  }
  // Negative when a's name sorts first, zero when the names are equal.
  const auto compare_names = [&members](const SortKey& a, const SortKey& b) {
    if (a.high != b.high) return a.high < b.high ? -1 : 1;
    if (a.low != b.low) return a.low < b.low ? -1 : 1;
    return members[a.index].name.compare(members[b.index].name);
  };
  std::sort(keys.begin(), keys.end(),
            [&compare_names](const SortKey& a, const SortKey& b) {
              const int order = compare_names(a, b);
              return order != 0 ? order < 0 : a.index < b.index;
            });
  if (members.size() <= kSortByCopyUpTo) {
    // A small object is rebuilt in order, one move per member; the cycles
    // below cost a swap per member but no second array.
    std::vector<JsonMember> sorted;
    sorted.reserve(members.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
      // Equal names sort in text order: the last of a run is the one kept.
      if (i + 1 < keys.size() && compare_names(keys[i], keys[i + 1]) == 0) {
        continue;
      }
      sorted.push_back(std::move(members[keys[i].index]));
    }
    members = std::move(sorted);
    return;
  }
  // Each member moves straight to its place, the last of each run of equal
  // names (text order within the run) being the one kept; moving along the
  // cycles of the permutation needs no second array of members.
  std::vector<std::size_t> target(members.size());
  std::size_t kept = 0;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const bool superseded =
        i + 1 < keys.size() && compare_names(keys[i], keys[i + 1]) == 0;
    target[keys[i].index] = superseded ? kNoPlace : kept++;
  }
  keys = {};
  for (std::size_t i = 0; i < members.size(); ++i) {
    // Follow the cycle through i: whatever stands at i belongs elsewhere.
    while (target[i] != i && target[i] != kNoPlace) {
      const std::size_t j = target[i];
      // Member by member: the variant swaps in place.
      std::swap(members[i].name, members[j].name);
      members[i].value.value.swap(members[j].value.value);
      std::swap(target[i], target[j]);
    }
  }
  members.erase(members.begin() + static_cast<std::ptrdiff_t>(kept),
                members.end());
}

}  // namespace tabrake
