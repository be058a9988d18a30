/*
 * Hands Awake and Update on to the base factory unchanged.
 */
#include "game/factory/factory_watch.h"

namespace game {

void FactoryWatch::Awake() {
    FactoryBase::Awake();
}

void FactoryWatch::Update() {
    FactoryBase::Update();
}

}  // namespace game
