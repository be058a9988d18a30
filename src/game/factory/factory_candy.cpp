#include "game/factory/factory_candy.h"

namespace game {

void FactoryCandy::Awake() {
    FactoryBase::Awake();
}

void FactoryCandy::Update() {
    FactoryBase::Update();
}

}  // namespace game
