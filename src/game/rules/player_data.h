#pragma once

// The saved record of the player's factories: how many are open and, per factory, the level of
// every upgrade kind. Plain data kept by the local data manager and shared by reference with the
// factories, which change it through the setters and then ask the manager to save it.
#include <array>
#include <cstddef>

namespace game {

struct GameData;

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

    // The record of a new game: the first factory open, every entry at the start values of the
    // tuning data.
    static PlayerData NewGame(const GameData& data);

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
