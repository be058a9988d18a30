/*
 * Hands Awake and Update on to the base factory unchanged.
 */
#include "game/factory/factory_cola.h"

namespace game {

void FactoryCola::Awake() {
    FactoryBase::Awake();
}

void FactoryCola::Update() {
    FactoryBase::Update();
}

}  // namespace game
