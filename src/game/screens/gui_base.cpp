/*
 * Keeps the component's own node for the helpers built on it.
 */
#include "game/screens/gui_base.h"

#include "engine/scene/node.h"

namespace game {

void GUIBase::Awake() {
    trans = &node();
}

}  // namespace game
