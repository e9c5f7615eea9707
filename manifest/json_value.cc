#include <cstddef>

namespace tabrake {}  // namespace tabrake
