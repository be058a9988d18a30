/*
 * Turns the changes in the game's counters into a log of JSON objects, one per line. A frame's
 * call compares the counters of upgrades, offers, ads and open factories with the values kept from
 * the frame before, and writes a line for each step up. Once a game minute it adds a summary line
 * of credit, income and each factory's state. The first call after the game manager has finished
 * its setup only takes the base line, so what the game starts with is never logged. The closing
 * call picks up the last changes, adds a final summary if needed and flushes the stream.
 */
#include "game/director/economy_timeline.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "game/director/ads_manager.h"
#include "game/director/factory_report.h"
#include "game/director/gameplay_manager.h"
#include "game/factory/factory_base.h"
#include "game/factory/upgrade_cost.h"

namespace game {

namespace {

// Indexed by upgrade kind, so the order must match that of upgradesBought and NextCostOfKind: the
// same k reads the counter, the price and the name.
constexpr std::array<const char*, 9> kKindNames = {
    "product",         "process_line", "process_line_speed", "worker_count",   "worker_speed",
    "worker_capacity", "truck_count",  "truck_load_speed",   "truck_capacity",
};
// Parallel to the array OfferCounts returns; a new offer needs its entry at the same place in
// both.
constexpr std::array<const char*, 6> kOfferNames = {"vip_truck",        "guard",         "loading_boost",
                                                    "production_boost", "manager_video", "manager_hired"};
// Parallel to the array AdCounts returns.
constexpr std::array<const char*, 4> kAdNames = {"interstitial", "rewarded_started", "rewarded", "no_reward"};

// Game time to the millisecond, so the lines read well and repeat exactly.
double Ms(double t) {
    // For example 12.34567 becomes 12345.67, rounds to 12346 and gives 12.346.
    return std::round(t * 1000.0) / 1000.0;
}

std::array<std::int64_t, 6> OfferCounts(const FactoryCounters& c) {
    return {c.vipTrucks,     c.guardsHired,  c.loadingBoostsStarted, c.productionBoostsStarted,
            c.managerVideos, c.managersHired};
}

std::array<std::int64_t, 4> AdCounts() {
    const AdsManager* ads = AdsManager::instance();
    if (ads == nullptr) {
        // Without an ads manager every count is zero, so the comparison in Events finds nothing to
        // write.
        return {};
    }
    const AdsCounters& c = ads->counters;
    return {c.interstitialsShown, c.rewardedStarted, c.rewardedRewarded, c.rewardedNoReward};
}

}  // namespace

// Keeps the price of the next upgrade of each kind, because once a purchase shows in the counters
// NextCostOfKind already speaks of the level after it. The caller must pass an index inside
// m_seen, which is not checked here; a missing factory or upgrade table leaves the remembered
// prices as they are.
void EconomyTimeline::RememberPrices(const GameplayManager& manager, std::size_t index) {
    const FactoryBase* f = index < manager.factories.size() ? manager.factories[index] : nullptr;
    if (f == nullptr || f->thisUpgrades == nullptr) {
        return;
    }
    for (std::size_t k = 0; k < kKinds; ++k) {
        m_seen[index].prices[k] = f->thisUpgrades->NextCostOfKind(k);
    }
}

void EconomyTimeline::AfterFrame(double now) {
    const GameplayManager* manager = GameplayManager::instance();
    if (manager == nullptr || !manager->isInitCompleted) {
        return;
    }
    if (!m_started) {
        // What the game starts with is the base line, not a purchase.
        m_started = true;
        m_seen.assign(manager->factories.size(), Seen{});
        for (std::size_t i = 0; i < manager->factories.size(); ++i) {
            if (const FactoryBase* f = manager->factories[i]) {
                m_seen[i].bought = f->counters.upgradesBought;
                m_seen[i].offers = OfferCounts(f->counters);
            }
            RememberPrices(*manager, i);
        }
        m_factoryUnlocked = manager->factoryUnlocked;
        m_ads = AdCounts();
        // The next whole minute after the start: starting at 75 s, the first summary is due at 120
        // s and m_minute is 1 until then.
        m_nextMinute = (std::floor(now / 60.0) + 1.0) * 60.0;
        m_minute = static_cast<int>(std::floor(now / 60.0));
        // Credit earned before the start is left out of the first summary's income.
        m_earnedAtMinute = FactoryReport::CreditEarned(*manager);
    }
    // Events go first, so a purchase made in the frame that ends a minute stands above the summary
    // that already includes it.
    Events(now, *manager);
    // The small tolerance lets a sum of frame times that falls a hair short of the minute still
    // count. One summary is written per call, so after a jump over several minutes the following
    // frames catch up one at a time.
    if (now + 1e-9 >= m_nextMinute) {
        m_minute = static_cast<int>(std::llround(m_nextMinute / 60.0));
        m_nextMinute += 60.0;
        MinuteLine(now, *manager);
    }
}

void EconomyTimeline::Finish(double now) {
    const GameplayManager* manager = GameplayManager::instance();
    if (manager != nullptr && manager->isInitCompleted && m_started) {
        Events(now, *manager);
        // Skips the summary when the last frame has just written one at this same time. Otherwise
        // the closing line repeats the last whole minute's number: a run ending at 150 s gives
        // minute 2 with t 150, and its income covers only the 30 s since the line before.
        if (now > m_lastLine + 1e-6) {
            MinuteLine(now, *manager);
        }
    }
    m_out.flush();
}

void EconomyTimeline::Events(double now, const GameplayManager& manager) {
    // Zero stands for no next factory or one without an upgrade table.
    const auto price = [&](std::size_t next) -> BigInteger {
        const FactoryBase* f = next < manager.factories.size() ? manager.factories[next] : nullptr;
        return f != nullptr && f->thisUpgrades != nullptr ? f->thisUpgrades->m_factoryCost : BigInteger();
    };
    if (manager.factoryUnlocked != m_factoryUnlocked) {
        // factoryUnlocked is a count, so the old count is the index of the factory just opened:
        // going from 2 to 3 logs factory 2. The price logged was remembered before the opening,
        // and the next factory's is fetched right after.
        for (int i = m_factoryUnlocked; i < manager.factoryUnlocked; ++i) {
            m_out << nlohmann::json{{"t", Ms(now)},
                                    {"event", "factory"},
                                    {"factory", i},
                                    {"price", m_nextFactoryPrice.ToString()},
                                    {"credit", manager.playerCredit.ToString()}}
                         .dump()
                  << '\n';
            m_nextFactoryPrice = price(static_cast<std::size_t>(i + 1));
        }
        m_factoryUnlocked = manager.factoryUnlocked;
    } else if (m_nextFactoryPrice.IsZero()) {
        // Fills the price on the first frame, and tries again each frame while it is still zero.
        m_nextFactoryPrice = price(static_cast<std::size_t>(manager.factoryUnlocked));
    }
    for (std::size_t i = 0; i < manager.factories.size() && i < m_seen.size(); ++i) {
        const FactoryBase* f = manager.factories[i];
        if (f == nullptr) {
            continue;
        }
        Seen& seen = m_seen[i];
        bool changed = false;
        for (std::size_t k = 0; k < kKinds; ++k) {
            // Steps one purchase at a time, so a counter that went from 3 to 5 gives two lines,
            // with counts 4 and 5.
            for (; seen.bought[k] < f->counters.upgradesBought[k]; ++seen.bought[k]) {
                m_out << nlohmann::json{{"t", Ms(now)},
                                        {"event", "purchase"},
                                        {"factory", f->factoryindex},
                                        {"kind", kKindNames[k]},
                                        {"count", seen.bought[k] + 1},
                                        {"price", seen.prices[k].ToString()},
                                        {"credit", manager.playerCredit.ToString()}}
                             .dump()
                      << '\n';
                changed = true;
            }
        }
        if (changed) {
            // Only after all kinds are logged, since the lines above need the prices from before
            // the purchase.
            RememberPrices(manager, i);
        }
        const std::array<std::int64_t, 6> offers = OfferCounts(f->counters);
        for (std::size_t k = 0; k < offers.size(); ++k) {
            for (; seen.offers[k] < offers[k]; ++seen.offers[k]) {
                m_out << nlohmann::json{{"t", Ms(now)},
                                        {"event", "offer"},
                                        {"kind", kOfferNames[k]},
                                        {"factory", f->factoryindex}}
                             .dump()
                      << '\n';
            }
        }
    }
    const std::array<std::int64_t, 4> ads = AdCounts();
    for (std::size_t k = 0; k < ads.size(); ++k) {
        for (; m_ads[k] < ads[k]; ++m_ads[k]) {
            m_out << nlohmann::json{{"t", Ms(now)}, {"event", "video"}, {"kind", kAdNames[k]}}.dump() << '\n';
        }
    }
}

void EconomyTimeline::MinuteLine(double now, const GameplayManager& manager) {
    const BigInteger earned = FactoryReport::CreditEarned(manager);
    nlohmann::json factories = nlohmann::json::array();
    for (const nlohmann::json& f : FactoryReport::Factories(manager)) {
        // Kinds with something left to buy: 0 once the factory is fully upgraded.
        int left = 0;
        const auto index = f["index"].get<std::size_t>();
        if (const FactoryBase* factory =
                index < manager.factories.size() ? manager.factories[index] : nullptr;
            factory != nullptr && factory->thisUpgrades != nullptr) {
            for (std::size_t k = 0; k < kKinds; ++k) {
                // A next cost of zero or less means that nothing of this kind is left to buy.
                left += factory->thisUpgrades->NextCostOfKind(k).Sign() > 0 ? 1 : 0;
            }
        }
        factories.push_back({{"index", f["index"]},
                             {"upgrades_left", left},
                             {"levels", f["levels"]},
                             {"output_per_min", f["output_per_min"]},
                             {"packages_made", f["packages_made"]},
                             {"packages_delivered", f["packages_delivered"]},
                             {"packages_lost", f["packages_lost"]}});
    }
    // Amounts are written as text, so large values keep all their digits whatever number type
    // reads the log.
    m_out << nlohmann::json{{"t", Ms(now)},
                            {"minute", m_minute},
                            {"credit", manager.playerCredit.ToString()},
                            {"credit_per_min", manager.creditPerMin.ToString()},
                            {"income_per_min", (earned - m_earnedAtMinute).ToString()},
                            {"credit_earned", earned.ToString()},
                            {"factories_open", manager.factoryUnlocked},
                            {"factories", std::move(factories)}}
                 .dump()
          << '\n';
    // Moved on only after the line is written, so the next line's income starts where this one
    // ended.
    m_earnedAtMinute = earned;
    m_lastLine = now;
}

}  // namespace game
