/*
 * A set target gets the message alone; otherwise it climbs from the source through every ancestor,
 * and no receiver can stop it.
 */
#include "engine/ui/ui_button_handler.h"

#include "engine/scene/node.h"

namespace engine {

void SendUiMessage(Node& source, Node* target, std::string_view message) {
    if (message.empty()) {
        return;
    }
    if (target != nullptr) {
        target->SendMessage(message);
        return;
    }
    for (Node* n = &source; n != nullptr; n = n->parent()) {
        n->SendMessage(message);
    }
}

}  // namespace engine
