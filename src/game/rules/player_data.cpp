/*
 * Holds the per-factory level arrays of a player's record: their starting values, their setters,
 * and the check against what the tuning can sell. NewGame fills every entry from the tuning, while
 * SetFactoryUnlocked resets a single entry to fixed levels. LevelCaps builds a second record whose
 * arrays hold the highest acceptable levels, and Clamp pulls a record into those limits. Both walk
 * the arrays through Arrays, whose fixed order pairs each level with its cap.
 */
#include "game/rules/player_data.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include "engine/core/log.h"
#include "game/rules/factory_smart_data.h"
#include "game/rules/factory_upgrade_data.h"
#include "game/rules/game_data.h"

namespace game {

PlayerData PlayerData::NewGame(const GameData& data) {
    PlayerData record;
    record.factoryUnlocked = 1;
    record.managerCount.fill(1);
    record.managerVideoCount.fill(0);
    record.currProduct.fill(0);
    record.currSubProduct.fill(1);
    record.processLinesUnlocked.fill(data.ProductUnit_StartVal);
    record.processUnitSpeed.fill(1);
    record.workerCount.fill(data.WorkerCount_StartVal);
    record.workerSpeed.fill(1);
    record.workerCapacity.fill(data.WorkerCapacity_StartVal);
    record.trucksCount.fill(data.TruckCount_StartVal);
    record.truckLoadSpeed.fill(1);
    // One above the tuning value: a TruckCap_StartVal of 6 starts at 7.
    record.truckCapacity.fill(data.TruckCap_StartVal + 1);
    return record;
}

// Checks only the factory id, with the negative test before the cast to an unsigned index. The
// value is stored as given; limits are applied by Clamp.
bool PlayerData::Set(Levels& levels, int _factoryId, int value, const char* what) {
    if (_factoryId < 0 || static_cast<std::size_t>(_factoryId) >= kEntries) {
        engine::log::Error("PlayerData: {} for factory {} ignored, there is no such factory", what,
                           _factoryId);
        return false;
    }
    levels[static_cast<std::size_t>(_factoryId)] = value;
    return true;
}

// Like the setters below, drops the result of Set, so a bad id leaves the record unchanged and
// shows only in the log.
void PlayerData::SetManagerCount(int _factoryId, int _managerCount) {
    Set(managerCount, _factoryId, _managerCount, "manager count");
}
void PlayerData::SetManagerVideoCount(int _factoryId, int _videoCount) {
    Set(managerVideoCount, _factoryId, _videoCount, "manager video count");
}
void PlayerData::SetProductSubCount(int _factoryId, int _factorySubProduct) {
    Set(currSubProduct, _factoryId, _factorySubProduct, "product sub-step");
}
void PlayerData::SetFactoryProduct(int _factoryId, int _factoryProduct) {
    Set(currProduct, _factoryId, _factoryProduct, "product level");
}
void PlayerData::SetProcessLineUnlocked(int _factoryId, int _processLineUnlocked) {
    Set(processLinesUnlocked, _factoryId, _processLineUnlocked, "process lines");
}
void PlayerData::SetProcessLineSpeed(int _factoryId, int _processLineUpgrade) {
    Set(processUnitSpeed, _factoryId, _processLineUpgrade, "process-line speed");
}
void PlayerData::SetWorkerCount(int _factoryId, int _workerCount) {
    Set(workerCount, _factoryId, _workerCount, "worker count");
}
void PlayerData::SetWorkerSpeed(int _factoryId, int _workerSpeed) {
    Set(workerSpeed, _factoryId, _workerSpeed, "worker speed");
}
void PlayerData::SetWorkerCapacity(int _factoryId, int _workerCapacity) {
    Set(workerCapacity, _factoryId, _workerCapacity, "worker capacity");
}
void PlayerData::SetTruckCount(int _factoryId, int _truckCount) {
    Set(trucksCount, _factoryId, _truckCount, "truck count");
}
void PlayerData::SetTruckLoadSpeed(int _factoryId, int _truckLoadSpeed) {
    Set(truckLoadSpeed, _factoryId, _truckLoadSpeed, "truck loading speed");
}
void PlayerData::SetTruckCapacity(int _factoryId, int _truckCapacity) {
    Set(truckCapacity, _factoryId, _truckCapacity, "truck capacity");
}

// Stores n even when it is out of range, then puts entry n, counted from 0, at its starting
// levels. With n = 3 entry 3 is overwritten, whatever it held before.
void PlayerData::SetFactoryUnlocked(int n) {
    factoryUnlocked = n;
    if (n < 0 || static_cast<std::size_t>(n) >= kEntries) {
        return;  // no factory after this one to prepare
    }
    const auto i = static_cast<std::size_t>(n);
    managerCount[i] = 1;
    managerVideoCount[i] = 0;
    currProduct[i] = 0;
    currSubProduct[i] = 1;
    // This and the other levels here are fixed numbers, not tuning values, so they can differ from
    // those of NewGame; LevelCaps therefore takes both into account.
    processLinesUnlocked[i] = 2;
    processUnitSpeed[i] = 1;
    workerCount[i] = 3;
    workerSpeed[i] = 1;
    workerCapacity[i] = 1;
    trucksCount[i] = 2;
    truckLoadSpeed[i] = 1;
    truckCapacity[i] = 7;
}

}  // namespace game

namespace game {

namespace {

// The arrays of a record with their names, in one order, for the walks over every kind.
template <typename Record>
auto Arrays(Record& r) {
    using L = std::conditional_t<std::is_const_v<Record>, const PlayerData::Levels, PlayerData::Levels>;
    // The pointers lead into r, which must outlive the result. Clamp pairs two of these lists by
    // index and passes the names to its report.
    return std::array<std::pair<const char*, L*>, 12>{{
        {"ManagerCount", &r.managerCount},
        {"ManagerVideoCount", &r.managerVideoCount},
        {"CurrentProduct", &r.currProduct},
        {"CurrentSubProduct", &r.currSubProduct},
        {"ProcessLinesUnlocked", &r.processLinesUnlocked},
        {"ProcessUnitSpeed", &r.processUnitSpeed},
        {"WorkerCount", &r.workerCount},
        {"WorkerSpeed", &r.workerSpeed},
        {"WorkerCapacity", &r.workerCapacity},
        {"TruckCount", &r.trucksCount},
        {"TruckLoadSpeed", &r.truckLoadSpeed},
        {"TruckCapacity", &r.truckCapacity},
    }};
}

// Takes the minimum before narrowing, so a huge size cannot turn into a negative int.
int Size(std::size_t n) {
    return static_cast<int>(std::min<std::size_t>(n, PlayerData::kMaxLevel));
}

}  // namespace

PlayerData PlayerData::LevelCaps(const GameData& data, std::span<const FactorySmartData> smart,
                                 std::span<const FactoryUpgradeData> tables, bool useSmartData) {
    // A new game's levels and those of a newly opened factory are never taken for too high.
    const PlayerData newGame = NewGame(data);
    // Only entry 0 of this record is filled by the call and read below.
    PlayerData opened;
    opened.SetFactoryUnlocked(0);

    PlayerData caps;
    caps.factoryUnlocked = static_cast<int>(kEntries) - 1;
    for (auto& [name, levels] : Arrays(caps)) {
        // Arrays that no bound call reaches keep this limit: the manager counts and the product
        // sub-step in both modes, and everything for a factory without a table.
        levels->fill(kMaxLevel);
    }
    for (std::size_t i = 0; i < kEntries; ++i) {
        // Writes the cap of factory i as the largest of three levels: if upgrades sell up to 5, a
        // new game starts at 3 and an opened factory at 7, the cap is 7.
        const auto bound = [&](Levels PlayerData::*array, int sellsUpTo) {
            (caps.*array)[i] =
                std::clamp(std::max({sellsUpTo, (newGame.*array)[i], (opened.*array)[0]}), 0, kMaxLevel);
        };
        if (useSmartData) {
            bound(&PlayerData::currProduct, data.Product_Count);
            bound(&PlayerData::processUnitSpeed, data.FactorySpeed_Count);
            bound(&PlayerData::workerSpeed, data.WorkerSpeed_Count);
            bound(&PlayerData::workerCapacity, data.WorkerCapacity_Count);
            bound(&PlayerData::trucksCount, data.TruckCount_Count);
            bound(&PlayerData::truckLoadSpeed, data.TruckLoad_Count);
            bound(&PlayerData::truckCapacity, data.TruckCap_Count);
            // The counts above are shared by all factories; lines and workers come from the
            // factory's own entry, and without one their caps stay at kMaxLevel.
            if (i < smart.size()) {
                bound(&PlayerData::processLinesUnlocked, Size(smart[i].ProductUnit.size()));
                bound(&PlayerData::workerCount, Size(smart[i].WorkerUnit.size()));
            }
        } else if (i < tables.size()) {
            const FactoryUpgradeData& t = tables[i];
            // The product level is an index into this table, so 12 entries allow levels up to 11;
            // the other sizes are used as levels directly. An empty table counts as 0.
            bound(&PlayerData::currProduct, std::max(Size(t.ProdCostMult.size()) - 1, 0));
            bound(&PlayerData::processLinesUnlocked, Size(t.UnitUnlock.size()));
            bound(&PlayerData::processUnitSpeed, Size(t.UnitUpgrade.size()));
            bound(&PlayerData::workerCount, Size(t.WorkerCount.size()));
            bound(&PlayerData::workerSpeed, Size(t.WorkerSpeed.size()));
            bound(&PlayerData::workerCapacity, Size(t.WorkerCapacity.size()));
            bound(&PlayerData::trucksCount, Size(t.TruckCount.size()));
            bound(&PlayerData::truckLoadSpeed, Size(t.TruckLoading.size()));
            bound(&PlayerData::truckCapacity, Size(t.TruckCapacity.size()));
        }
    }
    return caps;
}

// Returns how many values were changed. The report is optional and gets the old and new value
// before the record is written.
int PlayerData::Clamp(const PlayerData& caps, const ClampReport& report) {
    int changed = 0;
    const int factories = static_cast<int>(kEntries) - 1;
    // At least one factory is always open, and the upper limit equals the one LevelCaps stores.
    // The report gets index 0, as this value belongs to no single entry.
    if (factoryUnlocked < 1 || factoryUnlocked > factories) {
        const int clamped = std::clamp(factoryUnlocked, 1, factories);
        if (report) {
            report("FactoryUnlocked", 0, factoryUnlocked, clamped);
        }
        factoryUnlocked = clamped;
        ++changed;
    }
    const auto limits = Arrays(caps);
    auto arrays = Arrays(*this);
    for (std::size_t a = 0; a < arrays.size(); ++a) {
        Levels& levels = *arrays[a].second;
        const Levels& cap = *limits[a].second;
        for (std::size_t i = 0; i < kEntries; ++i) {
            // Raising a negative cap to 0 keeps the upper bound from falling below the lower one,
            // which std::clamp does not allow. With a cap of 5, level 9 becomes 5 and level -2
            // becomes 0.
            const int clamped = std::clamp(levels[i], 0, std::max(cap[i], 0));
            if (clamped != levels[i]) {
                if (report) {
                    report(arrays[a].first, i, levels[i], clamped);
                }
                levels[i] = clamped;
                ++changed;
            }
        }
    }
    return changed;
}

}  // namespace game
