#include "game/distribution/truck_render.h"

#include "engine/core/log.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/node.h"
#include "game/director/main_director.h"
#include "game/distribution/truck.h"

namespace game {

void TruckRender::Awake() {
    thisBase = node().GetComponentInParent<Truck>();
}

void TruckRender::Reflect(engine::FieldVisitor& v) {
    v.Ref("thisRenderer", thisRenderer);
}

void TruckRender::SetMaterial(int _id) {
    if (thisRenderer == nullptr) {
        return;
    }
    const MainDirector* director = MainDirector::instance();
    if (director == nullptr) {
        return;
    }
    const std::string& material = director->GetMatForID(_id);
    // An id outside the list leaves the body as it is; the same material is not set again.
    if (material.empty() || material == thisRenderer->materialName()) {
        return;
    }
    thisRenderer->SetMaterialName(material);
}

}  // namespace game
