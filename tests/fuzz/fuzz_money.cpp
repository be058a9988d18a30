// The money text (saves, stage files, tuning records): reading never fails but by refusal, and what
// reads prints back to the same number.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/rules/big_integer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    game::BigInteger value;
    if (!game::BigInteger::TryParseOutside(text, value)) {
        return 0;
    }
    game::BigInteger again;
    if (!game::BigInteger::TryParse(value.ToString(), again) || again != value) {
        std::abort();
    }
    // The arithmetic the game does with money read from outside.
    const game::BigInteger sum = value + again;
    const game::BigInteger product = value * game::BigInteger(1000);
    if ((sum - again) != value || product.IsNegative() != (value.IsNegative() && value != 0)) {
        std::abort();
    }
    (void)value.ToDouble();
    return 0;
}
