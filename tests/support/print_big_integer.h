#pragma once

// Readable failure messages for money: GoogleTest prints a BigInteger as its decimal text instead
// of its bytes. The game's and the tools' test programs include this into every file (see
// tests/CMakeLists.txt), so the printer is the same in all of them.
#include <ostream>

#include "game/rules/big_integer.h"

namespace game {
inline void PrintTo(const BigInteger& value, std::ostream* os) {
    *os << value.ToString();
}
}  // namespace game
