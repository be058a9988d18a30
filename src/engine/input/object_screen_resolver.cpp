/*
 * Turns a scene object's name into the pixel a scripted tap should hit, and plugs that lookup into
 * InputScript as a plain function pointer with the world as its context. A name holding a '/' is
 * looked up once as a path; any other name starts a depth-first walk from the root. Both ways end
 * in OnScreen, which writes the output point only when it succeeds.
 */
#include "engine/input/object_screen_resolver.h"

#include "engine/input/input.h"
#include "engine/physics/box_collider.h"
#include "engine/render/camera.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"

namespace engine {

InputScript::Resolvers ObjectScreenResolver::For(World& world, InputScript::Resolvers base) {
    base.objectToScreen = &ObjectScreenResolver::Resolve;
    // Both callbacks share this one context, so a pressButton kept from `base` has to expect a
    // World here.
    base.ctx = &world;
    return base;
}

bool ObjectScreenResolver::Resolve(void* world, const std::string& nameOrPath, Vec2& out) {
    return ScreenPointOf(*static_cast<World*>(world), nameOrPath, out);
}

bool ObjectScreenResolver::ScreenPointOf(World& world, const std::string& nameOrPath, Vec2& out) {
    if (nameOrPath.find('/') != std::string::npos) {
        const Node* node = world.Find(nameOrPath);
        return node != nullptr && node->activeInHierarchy() && OnScreen(world, *node, out);
    }
    return FirstOnScreen(world, world.root(), nameOrPath, out);
}

bool ObjectScreenResolver::FirstOnScreen(World& world, const Node& parent, const std::string& name,
                                         Vec2& out) {
    for (std::size_t i = 0; i < parent.childCount(); ++i) {
        const Node* child = parent.GetChild(i);
        // An inactive child takes its whole subtree out of the search.
        if (child == nullptr || !child->activeInHierarchy()) {
            continue;
        }
        if (child->name() == name && OnScreen(world, *child, out)) {
            return true;
        }
        // A match that is off screen does not end the search: its children and later siblings
        // still get their turn.
        if (FirstOnScreen(world, *child, name, out)) {
            return true;
        }
    }
    return false;
}

bool ObjectScreenResolver::OnScreen(World& world, const Node& node, Vec2& out) {
    const Camera* camera = Camera::main(world);
    if (camera == nullptr) {
        return false;
    }
    const BoxCollider* box = node.GetComponent<BoxCollider>();
    const Vec3 target = box != nullptr && box->enabled() ? box->worldBounds().center() : node.position();
    const Vec3 p = camera->WorldToScreenPoint(target);
    const Input& input = world.input();
    // The far edges are exclusive: at width 1920, x = 1919.5 passes and 1920 does not.
    if (p.z <= 0.f || p.x < 0.f || p.y < 0.f || p.x >= static_cast<float>(input.screenWidth()) ||
        p.y >= static_cast<float>(input.screenHeight())) {
        return false;
    }
    out = {p.x, p.y};
    return true;
}

}  // namespace engine
