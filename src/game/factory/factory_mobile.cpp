/*
 * Hands Awake and Update on to the base factory unchanged.
 */
#include "game/factory/factory_mobile.h"

namespace game {

void FactoryMobile::Awake() {
    FactoryBase::Awake();
}

void FactoryMobile::Update() {
    FactoryBase::Update();
}

}  // namespace game
