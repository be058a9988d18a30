/*
 * Drives one pooled car down a lane. The create message stores the pool, InitTrafficCar paints and
 * places the car and sets it driving, and FixedUpdate moves it until Release gives it back. The
 * car must already be a child of its lane when it drives, because the end test uses its local z.
 */
#include "game/distribution/traffic_cars.h"

#include "engine/render/mesh_renderer.h"
#include "engine/scene/node.h"
#include "game/director/main_director.h"
#include "game/world/game_object_pool.h"

namespace game {

void TrafficCars::Reflect(engine::FieldVisitor& v) {
    v.Ref("bodyRenderer", bodyRenderer);
}

void TrafficCars::OnMessage(std::string_view message) {
    if (message == GameObjectPool::kCreateMessage) {
        if (GameObjectPool* pool = GameObjectPool::NotifyingPool()) {
            _pool = pool;
        }
        thisTrans = &node();
    } else if (message == GameObjectPool::kReleaseMessage) {
        m_driving = false;
    }
}

void TrafficCars::InitTrafficCar(engine::Node* startTrans, float endPos) {
    if (thisTrans == nullptr) {
        thisTrans = &node();
    }
    if (bodyRenderer != nullptr) {
        if (MainDirector* director = MainDirector::instance()) {
            const std::string& material = director->GetVehicleMaterial();
            if (!material.empty() && material != bodyRenderer->materialName()) {
                bodyRenderer->SetMaterialName(material);
            }
        }
    }
    if (startTrans != nullptr) {
        thisTrans->SetPosition(startTrans->position());
        thisTrans->SetRotation(startTrans->rotation());
    }
    targetPos = endPos;
    m_driving = true;
}

void TrafficCars::FixedUpdate() {
    if (!m_driving) {
        return;
    }
    thisTrans->SetPosition(thisTrans->position() + thisTrans->forward() * kStepDistance);
    // Strictly beyond the end: driving along the lane's z from 0 to an end at 40, the car reaches
    // 40 on step 80 and leaves on step 81.
    if (thisTrans->localPosition().z > targetPos) {
        Release();
    }
}

void TrafficCars::Release() {
    m_driving = false;
    if (_pool == nullptr) {
        node().SetActive(false);  // not from a pool: it simply leaves
        return;
    }
    // Moved out of the lane first, so a resting car hangs below its pool and not among the lane's
    // children.
    node().SetParent(&_pool->node(), true);
    _pool->ReleaseInstance(&node());
}

}  // namespace game
