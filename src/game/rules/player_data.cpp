#include "game/rules/player_data.h"

#include "engine/core/log.h"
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
    record.truckCapacity.fill(data.TruckCap_StartVal + 1);
    return record;
}

bool PlayerData::Set(Levels& levels, int _factoryId, int value, const char* what) {
    if (_factoryId < 0 || static_cast<std::size_t>(_factoryId) >= kEntries) {
        engine::log::Error("PlayerData: {} for factory {} ignored, there is no such factory", what,
                           _factoryId);
        return false;
    }
    levels[static_cast<std::size_t>(_factoryId)] = value;
    return true;
}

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
