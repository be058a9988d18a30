#include "game/factory/factory_base.h"

#include "game/core/number_handler.h"
#include "game/core/player_data.h"

namespace game {

namespace {
const std::string kNoMesh;
}

const std::string& FactoryBase::GetProductMesh() const {
    if (currProductIndex < 0 || currProductIndex >= static_cast<int>(productMesh.size())) {
        return kNoMesh;
    }
    return productMesh[static_cast<std::size_t>(currProductIndex)];
}

void FactoryBase::Reflect(engine::FieldVisitor& v) {
    v.Field("factoryId", factoryId);
    v.Field("productMesh", productMesh);
    v.Field("productMat", productMat);
    v.Ref("nextFactory", nextFactory);
}

void FactoryBase::Awake() {}
void FactoryBase::Update() {}
void FactoryBase::InitFactory(int, const PlayerData&, bool) {}
void FactoryBase::ShowInactiveRender() {}
void FactoryBase::UnlockFactoryEffect(int) {}
void FactoryBase::ResetFactorySpeedAfterInitSpeed() {}
void FactoryBase::UpdateOutput() {}
std::string FactoryBase::GetCurrOutputString() const {
    return {};
}
int FactoryBase::GetMaxTruck() const {
    return 4;
}
void FactoryBase::CheckUpdateNotifications(bool) {}
void FactoryBase::SetUnlockNotification(int, int) {}
void FactoryBase::SetManager(bool) {}
FactoryConveyor* FactoryBase::GetActiveConveyorBelt() {
    return nullptr;
}
void FactoryBase::SetFinalProductCost() {}
void FactoryBase::CalculateProductCost() {}
void FactoryBase::CalculateCostMultiplier() {}
void FactoryBase::CalculateProductInterval() {}
void FactoryBase::SetTransformerUnits() {}
void FactoryBase::SetBuildingRenderer() {}
engine::Routine FactoryBase::SpawnWorkers() {
    co_return;
}
engine::Routine FactoryBase::UnlockEffectRoutine() {
    co_return;
}

}  // namespace game
