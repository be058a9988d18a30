/*
 * Hands Awake and Update on to the base factory unchanged.
 */
#include "game/factory/factory_teddy.h"

namespace game {

void FactoryTeddy::Awake() {
    FactoryBase::Awake();
}

void FactoryTeddy::Update() {
    FactoryBase::Update();
}

}  // namespace game
