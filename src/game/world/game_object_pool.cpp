#include "game/world/game_object_pool.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/scene/world.h"

namespace game {

GameObjectPool* GameObjectPool::GetPool(const std::string& name) {
    const auto& pools = engine::StateTable::Current().Get<Registry>().poolsByName;
    const auto it = pools.find(name);
    if (it == pools.end()) {
        engine::log::Error("no object pool is named '{}'", name);
        return nullptr;
    }
    return it->second;
}

GameObjectPool* GameObjectPool::NotifyingPool() {
    return engine::StateTable::Current().Get<Registry>().notifying;
}

GameObjectPool::Registry& GameObjectPool::registry() const {
    return world().state().Get<Registry>();
}

void GameObjectPool::Reflect(engine::FieldVisitor& v) {
    v.Field("_poolName", _poolName);
    v.Field("_prefab", _prefab);
    v.Field("_initialCount", _initialCount);
    v.Field("_parentInstances", _parentInstances);
}

void GameObjectPool::Awake() {
    // A later pool with the same name takes the name over.
    registry().poolsByName[_poolName] = this;
    Reserve(_initialCount > 0 ? static_cast<std::size_t>(_initialCount) : 0);
}

void GameObjectPool::Reserve(std::size_t count) {
    if (count <= _allInstances.size()) {
        return;
    }
    const std::size_t freeBefore = _instances.size();
    _instances.reserve(freeBefore + (count - _allInstances.size()));
    _allInstances.reserve(count);
    while (_allInstances.size() < count) {
        engine::Node* copy = MakeCopy();
        if (copy == nullptr) {
            break;  // the template cannot be made; MakeCopy has said why
        }
        _allInstances.push_back(copy);
        InitializeInstance(copy);
        ReleaseInstance(copy);
    }
    // The new copies go under the free ones, so those are still handed out in their order.
    if (freeBefore <= _instances.size()) {
        std::rotate(_instances.begin(), _instances.begin() + static_cast<std::ptrdiff_t>(freeBefore),
                    _instances.end());
    }
}

void GameObjectPool::OnDestroy() {
    auto& pools = registry().poolsByName;
    const auto it = pools.find(_poolName);
    if (it != pools.end() && it->second == this) {
        pools.erase(it);
    }
    _instances.clear();
    _allInstances.clear();
}

engine::Node* GameObjectPool::MakeCopy() {
    engine::Node* parent = _parentInstances ? &node() : nullptr;
    engine::Node* copy = world().Instantiate(_prefab, parent);
    if (copy == nullptr) {
        engine::log::Error("{} pool cannot make a copy of '{}'", _poolName, _prefab);
    }
    return copy;
}

engine::Node* GameObjectPool::GetInstance(const engine::Vec3& position) {
    engine::Node* instance = nullptr;
    if (_instances.empty()) {
        engine::log::Warn("{} pool ran out of instances!", _poolName);
        instance = MakeCopy();
        if (instance == nullptr) {
            return nullptr;
        }
        // Both stacks grow together so that a released shortage copy never reallocates.
        _allInstances.push_back(instance);
        _instances.reserve(_allInstances.capacity());
    } else {
        instance = _instances.back();
        _instances.pop_back();
    }
    instance->SetPosition(position);
    InitializeInstance(instance);
    return instance;
}

void GameObjectPool::InitializeInstance(engine::Node* instance) {
    if (_parentInstances && instance->parent() != &node()) {
        instance->SetParent(&node(), true);
    }
    instance->SetActive(true);
    Notify(instance, kCreateMessage);
}

void GameObjectPool::ReleaseInstance(engine::Node* instance) {
    // A copy given back twice would later be handed out to two users at once, and a stranger
    // would join the pool for good: both are refused.
    if (instance == nullptr ||
        std::find(_allInstances.begin(), _allInstances.end(), instance) == _allInstances.end()) {
        engine::log::Error("{} pool was given an object it did not make", _poolName);
        return;
    }
    if (std::find(_instances.begin(), _instances.end(), instance) != _instances.end()) {
        engine::log::Warn("{} pool was given back {} twice", _poolName, instance->name());
        return;
    }
    Notify(instance, kReleaseMessage);
    instance->SetActive(false);
    _instances.push_back(instance);
}

void GameObjectPool::ReleaseAllInstances() {
    for (engine::Node* instance : _allInstances) {
        if (std::find(_instances.begin(), _instances.end(), instance) == _instances.end()) {
            ReleaseInstance(instance);
        }
    }
}

void GameObjectPool::Notify(engine::Node* instance, std::string_view message) {
    // A receiver may take from or give back to another pool while it handles the message.
    GameObjectPool*& notifying = registry().notifying;
    GameObjectPool* const outer = notifying;
    notifying = this;
    instance->BroadcastMessage(message);
    notifying = outer;
}

}  // namespace game
