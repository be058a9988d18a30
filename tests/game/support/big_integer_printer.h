#pragma once

// Google Test prints money in failure messages as its decimal text.
#include <ostream>

#include "game/rules/big_integer.h"

namespace game {
inline void PrintTo(const BigInteger& value, std::ostream* os) {
    *os << value.ToString();
}
}  // namespace game
