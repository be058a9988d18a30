/*
 * Hands a building's scene references to the field visitor by name, and looks up its manager
 * figure on waking.
 */
#include "game/factory/factory_building.h"

#include "engine/scene/fields.h"
#include "engine/scene/node.h"
#include "game/factory/factory_conveyor.h"
#include "game/factory/manager_human.h"

namespace game {

void FactoryBuilding::Reflect(engine::FieldVisitor& v) {
    v.Ref("managerGo", managerGo);
    v.Ref("processLinePos", processLinePos);
    v.Ref("converyerArray", converyerArray);
}

void FactoryBuilding::Awake() {
    const ManagerHuman* figure = node().GetComponentInChildren<ManagerHuman>(true);
    // Overwrites any earlier reference, so a building without a figure ends up with null.
    managerGo = figure != nullptr ? &figure->node() : nullptr;
}

}  // namespace game
