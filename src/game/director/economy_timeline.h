#pragma once

// The story of a run as JSON lines, for balancing: once a game minute the credit, the credit per
// minute the HUD shows, the income trucks actually paid over that minute, and per open factory its
// levels, the upgrade kinds it has left to buy (0: fully upgraded) and its packages made,
// delivered and lost; in between, a line for every purchase (with its price), every factory
// built, every offer taken and every video, at its game time.
//   {"t":60.0,"minute":1,"credit":"..","credit_per_min":"..","income_per_min":"..",
//    "credit_earned":"..","factories":[{"index":0,"levels":{..},"packages_made":..,..}]}
//   {"t":71.3,"event":"purchase","factory":0,"kind":"worker_speed","level":2,"price":"..","credit":".."}
//   {"t":95.0,"event":"factory","factory":1,"price":"..","credit":".."}
//   {"t":99.1,"event":"offer","kind":"vip_truck","factory":0}
//   {"t":99.2,"event":"video","kind":"rewarded"}
#include <array>
#include <cstdint>
#include <ostream>
#include <vector>

#include "game/rules/big_integer.h"

namespace game {

class GameplayManager;

class EconomyTimeline {
  public:
    explicit EconomyTimeline(std::ostream& out) : m_out(out) {}

    // Once a frame, after it ran, at game time `now`.
    void AfterFrame(double now);
    // The last minute line, at the end of the run.
    void Finish(double now);

  private:
    static constexpr std::size_t kKinds = 9;
    struct Seen {
        std::array<std::int64_t, kKinds> bought{};
        std::array<BigInteger, kKinds> prices;
        std::array<std::int64_t, 6> offers{};
    };
    void MinuteLine(double now, const GameplayManager& manager);
    void Events(double now, const GameplayManager& manager);
    void RememberPrices(const GameplayManager& manager, std::size_t index);

    std::ostream& m_out;
    bool m_started = false;
    double m_nextMinute = 60.0;
    double m_lastLine = -1.0;
    int m_minute = 0;
    int m_factoryUnlocked = 0;
    BigInteger m_nextFactoryPrice;
    BigInteger m_earnedAtMinute;
    std::vector<Seen> m_seen;
    std::array<std::int64_t, 4> m_ads{};
};

}  // namespace game
