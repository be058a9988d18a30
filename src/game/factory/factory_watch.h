#pragma once

// The watch factory: the base factory behaviour, nothing added.
#include "game/factory/factory_base.h"

namespace game {

class FactoryWatch : public FactoryBase {
  public:
    void Awake() override;
    void Update() override;
};

}  // namespace game
