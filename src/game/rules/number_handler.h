#pragma once

// Short display text of an amount of money: 1.235M, 12.35K, 300Qa, ...
//
// The ladder up to 10^18 is fixed; the fifteen thresholds of the Qi, Sx, Sp, Oc and No tiers come
// from the scene as plain decimal texts and are parsed once when the component is created. Above the
// last No threshold amounts are shown in Dc with two decimals and an integer part that keeps growing.

#include <array>
#include <string>
#include <vector>

#include "engine/core/state_table.h"
#include "game/rules/big_integer.h"

namespace game {

// The parsed thresholds of one world (zero until a component fills them).
struct NumberHandlerThresholds {
    std::array<BigInteger, 3> m_Quintillion;
    std::array<BigInteger, 3> m_Sextillion;
    std::array<BigInteger, 3> m_Septillion;
    std::array<BigInteger, 3> m_Octillion;
    std::array<BigInteger, 3> m_Nonillion;
};

class NumberHandler {
  public:
    // Scene-configured thresholds of each tier, three plain decimal texts each, ascending.
    std::vector<std::string> rngQuintillion;
    std::vector<std::string> rngSextillion;
    std::vector<std::string> rngSeptillion;
    std::vector<std::string> rngOctillion;
    std::vector<std::string> rngNonillion;
    std::vector<std::string> rngDecillion;  // configured on the scene but not read

    // Parsed thresholds, shared by every display of the world of this thread; zero until a
    // component fills them.
    static constexpr auto m_Quintillion = engine::FieldOf(&NumberHandlerThresholds::m_Quintillion);
    static constexpr auto m_Sextillion = engine::FieldOf(&NumberHandlerThresholds::m_Sextillion);
    static constexpr auto m_Septillion = engine::FieldOf(&NumberHandlerThresholds::m_Septillion);
    static constexpr auto m_Octillion = engine::FieldOf(&NumberHandlerThresholds::m_Octillion);
    static constexpr auto m_Nonillion = engine::FieldOf(&NumberHandlerThresholds::m_Nonillion);

    // Parses the thresholds tier by tier (Qi, Sx, Sp, Oc, No), index 0, 1, 2 within each. The first
    // missing or malformed text is logged and ends the parsing: it and every threshold after it
    // keep their value (zero unless an earlier component set them).
    void OnCreated();

    // Sets every threshold of this thread's world back to zero.
    static void ResetThresholds();

    // The display text of num: below 1000 (and every negative amount) the plain text, otherwise
    // the amount scaled to its tier, rounded half away from zero on the exact digits, trailing zeros
    // dropped, a point as the separator ("12.35K", "1000K", "300Qa"). An amount below one unit of
    // its tier (possible only with unset thresholds) shows a leading zero ("0.01Dc", "0Dc").
    // Usable without any component for amounts below 10^18.
    static std::string GetString(const BigInteger& num);
    // Same, written into out (replacing its contents); allocation-free once out has room.
    static void GetString(const BigInteger& num, std::string& out);
};

}  // namespace game
