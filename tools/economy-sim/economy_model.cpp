/*
 * Models a factory's economy apart from the running game: it reads the tuning records, derives
 * start levels, and turns levels into prices, package value and throughput. UseSmartData selects
 * between formula and table records, both when loading and in the later pricing steps. A Factory
 * fills its stored prices and package value when it is built, and Buy raises a level and then
 * brings that stored state up to date. The per-minute rates are not stored: they are worked out on
 * demand from the levels and the World figures.
 */
#include "economy_model.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "game/rules/output_estimate.h"
#include "game/rules/package_value.h"
#include "game/rules/player_data.h"
#include "game/rules/price_ladder.h"

namespace economysim {

namespace fs = std::filesystem;
namespace rules = game::rules;

namespace {

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing file ends the load with an exception, so LoadTuning does not go on with default
    // records in its place.
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The cost model's growing kind behind a kind of the tool; none for process lines and workers,
// which are priced per unit.
std::optional<rules::GrowingKind> GrowingOf(Kind kind) {
    switch (kind) {
        case kProduct:
            return rules::GrowingKind::kProduct;
        case kLineSpeed:
            return rules::GrowingKind::kProcessLineSpeed;
        case kWorkerSpeed:
            return rules::GrowingKind::kWorkerSpeed;
        case kWorkerCapacity:
            return rules::GrowingKind::kWorkerCapacity;
        case kTruckCount:
            return rules::GrowingKind::kTruckCount;
        case kTruckLoad:
            return rules::GrowingKind::kTruckLoadSpeed;
        case kTruckCapacity:
            return rules::GrowingKind::kTruckCapacity;
        // kLine and kWorker end up here; SetNext handles both before it asks for a growing kind.
        default:
            return std::nullopt;
    }
}

int LevelOf(const Levels& levels, Kind kind) {
    switch (kind) {
        case kProduct:
            // The product level alone; the sub-step within it is kept apart in levels.sub.
            return levels.product;
        case kLine:
            return levels.lines;
        case kLineSpeed:
            return levels.lineSpeed;
        case kWorker:
            return levels.workers;
        case kWorkerSpeed:
            return levels.workerSpeed;
        case kWorkerCapacity:
            return levels.workerCapacity;
        case kTruckCount:
            return levels.trucks;
        case kTruckLoad:
            return levels.truckLoad;
        case kTruckCapacity:
            return levels.truckCapacity;
        case kKinds:
            break;
    }
    return 0;
}

}  // namespace

Tuning LoadTuning(const fs::path& dir) {
    Tuning tuning;
    tuning.data = game::GameData::FromJson(ReadFile(dir / "GameData.json"));
    // One probe for factory 1 settles the naming for all six factories, so a folder must not mix
    // the two layouts. It matters in formula mode only; table mode has a single file name.
    const bool packaged = fs::exists(dir / "FactorySmartData_1.json");
    for (int i = 0; i < kFactories; ++i) {
        const std::string n = std::to_string(i + 1);
        // Only the chosen mode's array is filled. The other keeps default records, so code that
        // reads them has to test UseSmartData first, as UnlockCost does.
        if (tuning.data.UseSmartData) {
            const fs::path file =
                packaged ? dir / ("FactorySmartData_" + n + ".json") : dir / ("factory" + n + "_data2.json");
            tuning.smart[i] = game::FactorySmartData::FromJson(ReadFile(file));
        } else {
            tuning.table[i] =
                game::FactoryUpgradeData::FromJson(ReadFile(dir / ("factory" + n + "_data.json")));
        }
    }
    return tuning;
}

Levels StartLevels(const game::GameData& data, int index) {
    // A new game's record; buying factory k prepares the entry of factory k + 1.
    game::PlayerData record = game::PlayerData::NewGame(data);
    // The index counts from 0. Index 3 unlocks 2 and then 3, while 0 and 1 skip the loop and take
    // the new game's record as it stands.
    for (int k = 2; k <= index; ++k) {
        record.SetFactoryUnlocked(k);
    }
    const auto i = static_cast<std::size_t>(index);
    Levels levels;
    levels.manager = record.managerCount[i];
    levels.product = record.currProduct[i];
    levels.sub = record.currSubProduct[i];
    levels.lines = record.processLinesUnlocked[i];
    levels.lineSpeed = record.processUnitSpeed[i];
    levels.workers = record.workerCount[i];
    levels.workerSpeed = record.workerSpeed[i];
    levels.workerCapacity = record.workerCapacity[i];
    levels.trucks = record.trucksCount[i];
    levels.truckLoad = record.truckLoadSpeed[i];
    levels.truckCapacity = record.truckCapacity[i];
    return levels;
}

Factory::Factory(const Tuning& tuning, int index, const World& world)
    : Factory(tuning, index, world, StartLevels(tuning.data, index)) {}

// Tuning and World are held by reference and must outlive the factory; the levels are copied, so
// Buy leaves the caller's set unchanged.
Factory::Factory(const Tuning& tuning, int index, const World& world, const Levels& levels)
    : data_(tuning.data),
      smart_(tuning.smart[static_cast<std::size_t>(index)]),
      table_(tuning.table[static_cast<std::size_t>(index)]),
      world_(world),
      levels_(levels) {
    // Must come before the SetNext loop, which works out the formula prices of the growing kinds
    // from prev_.
    if (data_.UseSmartData) {
        InitFormulaPrices();
    }
    for (int kind = 0; kind < kKinds; ++kind) {
        SetNext(static_cast<Kind>(kind));
    }
    UpdateValue();
}

BigInteger Factory::UnlockCost(const Tuning& tuning, int index) {
    const auto i = static_cast<std::size_t>(index);
    return rules::FactoryPrice(tuning.data.UseSmartData ? tuning.smart[i].UnlockCost
                                                        : tuning.table[i].UnlockCost);
}

bool Factory::Maxed() const {
    // Zero is the mark for a sold-out kind, so a single kind with a price left makes this false.
    return std::all_of(next_.begin(), next_.end(), [](const BigInteger& p) { return p.IsZero(); });
}

// Neither looks at the price nor takes payment: the caller has to check Price, where 0 means sold
// out, and keep the balance.
void Factory::Buy(Kind kind) {
    switch (kind) {
        case kProduct:
            // A product level takes three purchases: from product 0, sub 1 they lead to sub 2, sub
            // 3, and then product 1, sub 1.
            if (++levels_.sub == 4) {
                ++levels_.product;
                levels_.sub = 1;
                SetNext(kProduct);
            }
            break;
        case kLine:
            ++levels_.lines;
            break;
        case kLineSpeed:
            ++levels_.lineSpeed;
            break;
        case kWorker:
            ++levels_.workers;
            break;
        case kWorkerSpeed:
            ++levels_.workerSpeed;
            break;
        case kWorkerCapacity:
            ++levels_.workerCapacity;
            break;
        case kTruckCount:
            ++levels_.trucks;
            break;
        case kTruckLoad:
            ++levels_.truckLoad;
            break;
        case kTruckCapacity:
            ++levels_.truckCapacity;
            break;
        case kKinds:
            break;
    }
    // The product has already been repriced in its own case, at the change of level.
    if (kind != kProduct) {
        SetNext(kind);
    }
    UpdateValue();
}

float Factory::Interval() const {
    return rules::ProductInterval(data_, levels_.lineSpeed);
}
float Factory::WorkerSpeed() const {
    return rules::WorkerSpeed(data_, levels_.workerSpeed);
}
float Factory::LoadTime() const {
    return rules::TruckLoadTime(data_, levels_.truckLoad);
}

double Factory::Made() const {
    // Three lines with an interval of 2 s make 3 * 60 / 2 = 90 packages a minute.
    return levels_.lines * 60.0 / Interval();
}
double Factory::Carried() const {
    // Walking time plus the pauses. With the default World and a speed of 4 a trip takes 40 / 4 +
    // 0.5 = 10.5 s, so 7 workers carrying 3 packages bring 7 * 3 * 60 / 10.5 = 120 a minute.
    const double trip = world_.workerTripDistance / WorkerSpeed() + world_.workerTripPause;
    return levels_.workers * levels_.workerCapacity * 60.0 / trip;
}
double Factory::Loaded() const {
    const double t = LoadTime();
    // Visits are limited either by the number of trucks or by the single loading stop. With the
    // default World and a load time of 4 s, 3 trucks give 3 / 34 visits a second, but 6 would give
    // 6 / 34, above the stop's limit of 1 / 6, so further trucks add nothing.
    const double visitsPerSecond =
        std::min(levels_.trucks / (world_.truckRoundTrip + t), 1.0 / (t + world_.truckHeadway));
    return levels_.truckCapacity * 60.0 * visitsPerSecond;
}
double Factory::Delivered() const {
    return std::min({Made(), Carried(), Loaded()});
}
const char* Factory::Bottleneck() const {
    const double d = Delivered();
    // Delivered returns one of the three rates unchanged, which is why comparing with == works. On
    // a tie lines come before workers, and workers before trucks.
    return d == Made() ? "lines" : (d == Carried() ? "workers" : "trucks");
}

BigInteger Factory::EstimatedOutput() const {
    constexpr float kNoBoost = 1.f;
    if (data_.UseSmartData) {
        // Takes productValue_ and the manager level separately, because packageOutput_ already has
        // the manager worked in.
        return rules::FormulaOutput(productValue_, levels_.manager, levels_.lines, kNoBoost, Interval());
    }
    return rules::TableOutput(data_, packageOutput_, levels_.trucks, LoadTime(), kNoBoost, levels_.lines);
}

// Rebuilds the previous prices from the levels, as a factory does when it starts.
void Factory::InitFormulaPrices() {
    for (int k = 0; k < kKinds; ++k) {
        const auto kind = static_cast<Kind>(k);
        // Process lines and workers are skipped and their prev_ stays unset, since SetNext prices
        // them straight from the level.
        if (const auto growing = GrowingOf(kind)) {
            const rules::PriceGrowth g = rules::GrowthOf(*growing, data_, smart_);
            prev_[kind] =
                rules::Grown(g.base, rules::InitialSteps(*growing, LevelOf(levels_, kind), g.count), g.rate);
        }
    }
}

void Factory::SetNext(Kind kind) {
    const int level = LevelOf(levels_, kind);
    if (data_.UseSmartData) {
        if (kind == kLine) {
            next_[kind] = rules::UnitPrice(smart_.ProductUnit, level);
        } else if (kind == kWorker) {
            next_[kind] = rules::UnitPrice(smart_.WorkerUnit, level);
        } else if (const auto growing = GrowingOf(kind)) {
            const rules::PriceGrowth g = rules::GrowthOf(*growing, data_, smart_);
            if (kind == kProduct) {
                // The growing price belongs to the whole product level, so it is kept in
                // productLevelPrice_, and the price of one sub-step is derived from it.
                rules::AdvanceGrowing(productLevelPrice_, prev_[kind], level, g.count, g.rate);
                next_[kind] = rules::SubProductPrice(productLevelPrice_);
            } else {
                rules::AdvanceGrowing(next_[kind], prev_[kind], level, g.count, g.rate);
            }
        }
        return;
    }
    if (kind == kProduct) {
        // No table entry becomes a zero price, which Maxed reads as sold out.
        next_[kind] = rules::TableSubProductPrice(table_, level, levels_.sub).value_or(BigInteger());
    } else if (kind == kLine) {
        next_[kind] = rules::TablePrice(table_.UnitUnlock, level);
    } else if (kind == kWorker) {
        next_[kind] = rules::TablePrice(table_.WorkerCount, level);
    } else if (const auto growing = GrowingOf(kind)) {
        next_[kind] = rules::TablePrice(rules::TableOf(*growing, table_), level);
    }
}

void Factory::UpdateValue() {
    if (data_.UseSmartData) {
        const float impact = data_.Product_FeatureImpact;
        // Built in two stages, first the value for the product level and then the sub-step on top,
        // both using the same impact factor.
        productValue_ = rules::ProductValue(
            rules::ProductLevelValue(smart_.Product_StartVal, impact, levels_.product), impact, levels_.sub);
        packageOutput_ = rules::FormulaPackageValue(productValue_, levels_.manager);
        return;
    }
    // A level and sub-step without a table entry count as multiplier 0. productValue_ is left at 0
    // in this mode, and EstimatedOutput uses packageOutput_ instead.
    const std::int64_t multiplier =
        rules::CostMultiplier(table_.ProdCostMult, levels_.product, levels_.sub).value_or(0);
    packageOutput_ = rules::TablePackageValue(levels_.manager, multiplier, table_.BaseCost);
}

}  // namespace economysim
