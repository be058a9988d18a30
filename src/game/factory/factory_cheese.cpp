/*
 * Hands Awake and Update on to the base factory unchanged.
 */
#include "game/factory/factory_cheese.h"

namespace game {

void FactoryCheese::Awake() {
    FactoryBase::Awake();
}

void FactoryCheese::Update() {
    FactoryBase::Update();
}

}  // namespace game
