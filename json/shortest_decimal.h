// How a decoding message writes a double: the fewest digits that read back
// as it, laid out in fixed notation.
#ifndef TABRAKE_JSON_SHORTEST_DECIMAL_H_
#define TABRAKE_JSON_SHORTEST_DECIMAL_H_

#include <string>

namespace tabrake {

// Appends the finite `value` with the fewest significant digits that read
// back as the same double, written out in full without an exponent: 1e23
// reads 100000000000000000000000, 5e-4 reads 0.0005, -0.0 reads -0.
void append_shortest_decimal(std::string& out, double value);

}  // namespace tabrake

#endif  // TABRAKE_JSON_SHORTEST_DECIMAL_H_
