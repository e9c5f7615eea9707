// The order an object holds its members in.
#ifndef TABRAKE_JSON_MEMBER_SORT_H_
#define TABRAKE_JSON_MEMBER_SORT_H_

#include <vector>

#include "json/json_value.h"

namespace tabrake {

// Sorts members by name as unsigned bytes (std::string_view's order) and
// keeps the last of each run of equal names, which is the last one in the
// text.
void sort_members(std::vector<JsonMember>& members);

}  // namespace tabrake

#endif  // TABRAKE_JSON_MEMBER_SORT_H_
