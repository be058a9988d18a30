#pragma once

// The saved record of the player's factories: how many are open and, per factory, the level of
// every upgrade kind. Plain data kept by the local data manager and shared by reference with the
// factories, which change it through the setters and then ask the manager to save it.
#include <array>
#include <cstddef>
#include <functional>
#include <span>

namespace game {

struct GameData;
struct FactorySmartData;
struct FactoryUpgradeData;

class PlayerData {
  public:
    // One entry per factory index, plus one: entry 6 is reset when the sixth factory opens and is
    // never read for a factory.
    static constexpr std::size_t kEntries = 7;
    using Levels = std::array<int, kEntries>;

    int factoryUnlocked = 0;
    Levels managerCount{};
    Levels managerVideoCount{};
    Levels currProduct{};
    Levels currSubProduct{};
    Levels processLinesUnlocked{};
    Levels processUnitSpeed{};
    Levels workerCount{};
    Levels workerSpeed{};
    Levels workerCapacity{};
    Levels trucksCount{};
    Levels truckLoadSpeed{};
    Levels truckCapacity{};

    // The highest level any kind reaches when the tuning does not bound it (manager counts, the
    // product's sub-step): far above play, low enough that no loop over levels runs long.
    static constexpr int kMaxLevel = 1000;

    // The record of a new game: the first factory open, every entry at the start values of the
    // tuning data.
    static PlayerData NewGame(const GameData& data);

    // The highest level of every kind at every factory that the tuning can sell up to (the level
    // at which its price list has nothing more to sell), never below the levels a new game or a
    // newly opened factory starts with. `smart` records serve the formula economy, `tables` the
    // table economy; a factory without its record is bounded by kMaxLevel alone.
    static PlayerData LevelCaps(const GameData& data, std::span<const FactorySmartData> smart,
                                std::span<const FactoryUpgradeData> tables, bool useSmartData);
    // Called for each entry that Clamp changes: the array's name, the factory index, the level as
    // stored and the level it now has.
    using ClampReport = std::function<void(const char* array, std::size_t factory, int stored, int clamped)>;
    // Brings every entry into 0..its cap (`caps` as LevelCaps gives them) and factoryUnlocked into
    // 1..6. Returns the number of entries changed.
    int Clamp(const PlayerData& caps, const ClampReport& report);

    // Each sets one entry, in memory only. An index outside 0..6 is ignored with a log line.
    void SetManagerCount(int _factoryId, int _managerCount);
    void SetManagerVideoCount(int _factoryId, int _videoCount);
    void SetProductSubCount(int _factoryId, int _factorySubProduct);
    void SetFactoryProduct(int _factoryId, int _factoryProduct);
    void SetProcessLineUnlocked(int _factoryId, int _processLineUnlocked);
    void SetProcessLineSpeed(int _factoryId, int _processLineUpgrade);
    void SetWorkerCount(int _factoryId, int _workerCount);
    void SetWorkerSpeed(int _factoryId, int _workerSpeed);
    void SetWorkerCapacity(int _factoryId, int _workerCapacity);
    void SetTruckCount(int _factoryId, int _truckCount);
    void SetTruckLoadSpeed(int _factoryId, int _truckLoadSpeed);
    void SetTruckCapacity(int _factoryId, int _truckCapacity);

    // `factoryUnlocked` = n, then entry n (the factory after the one just opened) of every array
    // goes back to the fixed levels a factory opens with, whatever the tuning data says.
    void SetFactoryUnlocked(int n);

    friend bool operator==(const PlayerData&, const PlayerData&) = default;

  private:
    static bool Set(Levels& levels, int _factoryId, int value, const char* what);
};

}  // namespace game
