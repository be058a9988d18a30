#pragma once

#include <string>

#include "engine/core/math.h"
#include "engine/input/input_script.h"

namespace engine {

class Node;
class World;

// Finds where a scripted "tap_object" lands: the screen point of a scene object as the main camera
// sees it. The name is a path from the scene root when it holds a '/' ("World/Factory1/Route"),
// else the name of any active object; among several with that name (pooled trucks, workers) the
// first one on screen is taken. The point is the centre of the object's box collider when it has
// one (what a tap ray hits), else its position.
class ObjectScreenResolver {
  public:
    // Resolvers for `world` (it must outlive the script's use of them); `base` keeps its others.
    static InputScript::Resolvers For(World& world, InputScript::Resolvers base = {});
    static bool ScreenPointOf(World& world, const std::string& nameOrPath, Vec2& out);

  private:
    static bool Resolve(void* world, const std::string& nameOrPath, Vec2& out);
    static bool OnScreen(World& world, const Node& node, Vec2& out);
    static bool FirstOnScreen(World& world, const Node& parent, const std::string& name, Vec2& out);
};

}  // namespace engine
