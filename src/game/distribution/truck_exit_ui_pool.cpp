/*
 * Hands out a fixed set of scene labels from a stack, so the label released last is reused first.
 * Start gathers them and leaves each one inactive and free; until it has run, requests get null.
 */
#include "game/distribution/truck_exit_ui_pool.h"

#include <algorithm>

#include "engine/scene/node.h"
#include "game/distribution/truck_exit_ui.h"

namespace game {

void TruckExitUIPool::Start() {
    std::vector<TruckExitUI*> labels;
    node().GetComponentsInChildren(labels, false);
    _instancesStack.reserve(labels.size());
    _allInstances.reserve(labels.size());
    for (TruckExitUI* label : labels) {
        engine::Node& n = label->node();
        n.SetActive(true);
        n.BroadcastMessage(kCreateMessage);
        n.BroadcastMessage(kReleaseMessage);
        n.SetActive(false);
        _instancesStack.push_back(&n);
        _allInstances.push_back(&n);
    }
}

TruckExitUI* TruckExitUIPool::GetInstance(const engine::Vec3& position) {
    if (_instancesStack.empty()) {
        return nullptr;
    }
    engine::Node* n = _instancesStack.back();
    _instancesStack.pop_back();
    n->SetLocalPosition(position);
    n->SetActive(true);
    // Sent before the caller can fill the label in, so a receiver must not expect its text or
    // target yet.
    n->BroadcastMessage(kCreateMessage);
    return n->GetComponent<TruckExitUI>();
}

void TruckExitUIPool::ReleaseInstance(engine::Node* _trans) {
    // Without this search a label released twice would be stacked twice and handed to two payments
    // at once.
    if (_trans == nullptr ||
        std::find(_instancesStack.begin(), _instancesStack.end(), _trans) != _instancesStack.end()) {
        return;  // already back
    }
    _trans->BroadcastMessage(kReleaseMessage);
    _trans->SetActive(false);
    _instancesStack.push_back(_trans);
}

void TruckExitUIPool::ReleaseAllInstances() {
    // Walks the full list because releasing grows the free stack; labels already free are skipped.
    for (engine::Node* n : _allInstances) {
        ReleaseInstance(n);
    }
}

}  // namespace game
