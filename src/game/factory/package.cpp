/*
 * Moves a package along its conveyor's route and then to a resting slot. InitializePackage copies
 * the route and must succeed before Update moves anything; Update steps towards targetMovePos and
 * calls Arrive, which picks the next point or, at the route's end, asks the conveyor for a slot.
 * isInitRoute tells these two phases apart. Release ends the use and returns the object to its
 * pool, ready for another InitializePackage.
 */
#include "game/factory/package.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/render/mesh_renderer.h"
#include "engine/tween/tween.h"
#include "game/director/gameplay_manager.h"
#include "game/director/main_director.h"
#include "game/factory/factory_base.h"
#include "game/factory/factory_conveyor.h"
#include "game/world/game_object_pool.h"

namespace game {

namespace {
// Lives as long as the program, so the name getters can return a reference even without a
// renderer.
const std::string kNoName;
// Route points a package keeps room for, so that a pooled package never grows its list in play.
constexpr std::size_t kRouteReserve = 8;
}  // namespace

void Package::Awake() {
    thisTrans = &node();
    m_renderer = node().GetComponentInChildren<engine::MeshRenderer>(true);
    initRoute.reserve(kRouteReserve);
    engine::Tween::Reserve(node());  // the move into a truck's cargo
}

void Package::OnMessage(std::string_view message) {
    if (message == GameObjectPool::kCreateMessage) {
        if (GameObjectPool* pool = GameObjectPool::NotifyingPool()) {
            m_pool = pool;
        }
    } else if (message == GameObjectPool::kReleaseMessage) {
        // A move still running would otherwise go on shifting the object after its release.
        engine::Tween::Kill(node());
        isMoving = false;
    }
}

const std::string& Package::meshName() const {
    return m_renderer != nullptr ? m_renderer->meshName() : kNoName;
}

const std::string& Package::materialName() const {
    return m_renderer != nullptr ? m_renderer->materialName() : kNoName;
}

// An empty name keeps the current mesh or material, and a name already in use is not set again.
void Package::SetLook(const std::string& mesh, const std::string& material) {
    if (m_renderer == nullptr) {
        return;
    }
    if (!mesh.empty() && mesh != m_renderer->meshName()) {
        m_renderer->SetMesh(mesh);
    }
    if (!material.empty() && material != m_renderer->materialName()) {
        m_renderer->SetMaterialName(material);
    }
}

bool Package::InitializePackage(const std::vector<engine::Node*>& _initRoute, FactoryConveyor* _thisConveyor,
                                FactoryBase* _base) {
    // Point 0 is the start and point 1 the first target, so both must exist. Arrive also relies on
    // the conveyor checked here, which it calls without a test at the route's end.
    if (_initRoute.size() < 2 || _initRoute[0] == nullptr || _initRoute[1] == nullptr ||
        _thisConveyor == nullptr || _base == nullptr) {
        engine::log::Warn("Package {}: cannot start without a path of two points, a conveyor and a factory",
                          node().PathName());
        isActive = false;
        isMoving = false;
        return false;
    }
    initRoute.assign(_initRoute.begin(), _initRoute.end());
    thisConveyor = _thisConveyor;
    isActive = true;
    isInitRoute = true;
    isMoving = true;
    // Starts out looking like the factory's product; Arrive changes it to the package look at
    // point 1.
    SetLook(_base->GetProductMesh(), _base->productMat);
    node().SetPosition(initRoute[0]->position());
    node().SetRotation(initRoute[0]->rotation());
    initRouteIndex = 1;
    targetMovePos = initRoute[1]->position();
    const GameplayManager* manager = GameplayManager::instance();
    // Read once per run: a later change of the factory's speed does not reach a package already on
    // its way.
    conveyorSpeed = _base->isExpeditProductionActive && manager != nullptr
                        ? manager->expProductionPackageSpeed
                        : _base->currPackageSpeed;
    return true;
}

void Package::Update() {
    if (!isActive || !isMoving) {
        return;
    }
    engine::Vec3 pos = node().position();
    const engine::Vec3 toTarget = targetMovePos - pos;
    const float distance = glm::length(toTarget);
    if (distance > 0.f) {
        // Never past the target: a long frame or a fast belt would otherwise swing the package
        // back and forth around it without ever arriving.
        const float step = std::min(time().deltaTime() * conveyorSpeed, distance);
        pos += toTarget / distance * step;
        node().SetPosition(pos);
    }
    if (glm::length(targetMovePos - pos) < kArriveDistance) {
        Arrive();
    }
}

void Package::Arrive() {
    node().SetPosition(targetMovePos);
    // Past the route, an arrival means the slot is reached: the package rests and the conveyor is
    // told. This happens again each time UpdateFinalPosition sends it to a new slot.
    if (!isInitRoute) {
        isMoving = false;
        if (thisConveyor != nullptr) {
            thisConveyor->PackageReachedFinalPos();
        }
        return;
    }
    if (initRouteIndex == 1) {
        if (const MainDirector* director = MainDirector::instance()) {
            SetLook(director->GetPackageMesh(), director->GetPackageMaterial());
        }
    }
    const std::size_t reached = static_cast<std::size_t>(initRouteIndex);
    if (reached < initRoute.size() && initRoute[reached] != nullptr) {
        node().SetRotation(initRoute[reached]->rotation());
    }
    // With 3 points, arriving at index 1 makes it 2 and sets the last point as target; arriving
    // there makes it 3, which ends the route. A null point ends the route early in the same way.
    ++initRouteIndex;
    const std::size_t next = static_cast<std::size_t>(initRouteIndex);
    if (next < initRoute.size() && initRoute[next] != nullptr) {
        targetMovePos = initRoute[next]->position();
        return;
    }
    isInitRoute = false;
    // The conveyor is told first and its nextPackagePos read afterwards, so the target is the
    // value left by that call. isMoving stays true and the package goes straight on to its slot.
    thisConveyor->OnPackageArrive(this);
    targetMovePos = thisConveyor->nextPackagePos;
}

void Package::UpdateFinalPosition(const engine::Vec3& pos) {
    // Only z is compared, so a shift in x or y alone does not move the package. A real change also
    // wakes a resting one.
    if (std::fabs(targetMovePos.z - pos.z) > kSlotTolerance) {
        targetMovePos = pos;
        isMoving = true;
    }
}

// Leaves isMoving and targetMovePos alone, so the package should be at rest; otherwise Update
// would move it at the same time.
void Package::TweenToPosition(const engine::Vec3& pos, bool isLocal) {
    engine::Tween::MoveTo(node(), pos, kTweenDuration, isLocal ? engine::Space::Local : engine::Space::World);
}

void Package::Release() {
    isActive = false;
    isInitRoute = false;
    // Known only if the pool announced itself through OnMessage; a package placed by other means
    // has none and is switched off.
    GameObjectPool* pool = m_pool;
    if (pool == nullptr) {
        engine::log::Warn("Package {}: released without a pool; it is switched off instead",
                          node().PathName());
        isMoving = false;
        node().SetActive(false);
        return;
    }
    // Back under its pool, as workers go back under theirs: a released package left in a truck's
    // cargo or a bay would make those lists grow with packages that are long gone.
    if (pool->_parentInstances && node().parent() != &pool->node()) {
        node().SetParent(&pool->node(), true);
    }
    pool->ReleaseInstance(&node());
}

}  // namespace game
