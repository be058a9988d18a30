#pragma once

// The candy factory: the base factory behaviour, and the attribution events that measure how far
// players get in the first factory.
#include "game/factory/factory_base.h"

namespace game {

class FactoryCandy : public FactoryBase {
  public:
    void Awake() override;
    void Update() override;

    // Each runs the base handler, then sends its attribution event.
    void OnProductUpgrade() override;
    void OnProcessLineSpeedUpgrade() override;
    void OnWorkerCountPurchase() override;
    void OnWorkerSpeedPurchase() override;
    void OnWorkerCapacityPurchase() override;
    void TruckCountUpgrade() override;
    void TruckCapacityUpgrade() override;
};

}  // namespace game
