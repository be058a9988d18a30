#pragma once

// Marks an object that belongs to the tutorial's scene content; it has no behaviour.
#include "engine/scene/component.h"

namespace game {

class TutorialChilds : public engine::Component {};

}  // namespace game
