/*
 * Takes a machine from hidden and locked in Awake, through InitLine, to producing and boosting in
 * Update once isUnlocked is set. Produce counts down a timer and starts a pooled package on the
 * route, as long as the conveyor's list has room. RunBoost uses the meter's fill as its clock,
 * going from idle to boost to cool-down and back. The protected helpers let subclasses move named
 * machine parts and put up with a missing one.
 */
#include "game/factory/process_line.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/particles/particle_system.h"
#include "engine/physics/box_collider.h"
#include "engine/render/mesh_renderer.h"
#include "game/director/gameplay_manager.h"
#include "game/factory/factory_base.h"
#include "game/factory/factory_conveyor.h"
#include "game/factory/package.h"
#include "game/factory/process_fill_ui.h"
#include "game/world/game_object_pool.h"
#include "game/world/touch_script.h"

namespace game {

namespace {
// A machine phase starts again from 0 past this value, so that it keeps its precision.
constexpr float kPhaseWrap = 100000.f;
}  // namespace

void ProcessLine::Reflect(engine::FieldVisitor& v) {
    v.Field("conveyorQueueLimit", conveyorQueueLimit);
    v.Ref("humanPos", humanPos);
    v.Ref("packageRoute", packageRoute);
    v.Ref("conveyorRender", conveyorRender);
}

void ProcessLine::Awake() {
    isUnlocked = false;
    renderObj = node().childCount() > 0 ? node().GetChild(0) : nullptr;
    if (renderObj != nullptr) {
        renderObj->SetActive(false);
    }
    thisBase = node().GetComponentInParent<FactoryBase>();
    thisCollider = node().GetComponent<engine::BoxCollider>();
    thisUI = node().GetComponentInChildren<ProcessFillUI>(true);
    if (thisCollider != nullptr) {
        thisCollider->SetEnabled(false);
    }
}

// Relies on Awake having found the model and the collider. With the effect, the line stays locked
// here and ShowEffect unlocks it at its end.
void ProcessLine::InitLine(bool showUnlockEffect) {
    if (thisBase == nullptr) {
        thisBase = node().GetComponentInParent<FactoryBase>();
    }
    if (thisBase == nullptr) {
        engine::log::Warn("ProcessLine {}: no factory above it; the line stays unbuilt", node().PathName());
        return;
    }
    // A short route does not stop the build: the line still appears, and CanProduce holds back its
    // packages.
    if (packageRoute.size() < 2 || packageRoute[0] == nullptr || packageRoute[1] == nullptr) {
        engine::log::Warn("ProcessLine {}: its package route needs two points; the line will make nothing",
                          node().PathName());
    }
    isUnlocked = !showUnlockEffect;
    if (renderObj != nullptr) {
        renderObj->SetActive(true);
    }
    if (thisCollider != nullptr) {
        thisCollider->SetEnabled(true);
    }
    boostMultiplier = 1;
    currProductTimer = thisBase->currProductInterval;
    if (showUnlockEffect) {
        StartRoutine(ShowEffect());
    }
}

engine::Routine ProcessLine::ShowEffect() {
    const engine::Vec3 rest = node().localPosition();
    node().SetLocalPosition(rest + engine::Vec3(0.f, kDropHeight, 0.f));
    float t = 0.f;
    // Closes share t of the remaining gap per frame while t itself grows. With 0.1 s frames t runs
    // 0.2, 0.4, 0.6 and the height left goes from 100 to 80, 48, 19.2; t reaches 1 after about
    // half a second.
    while (t < 1.f) {
        t += kDropRate * time().deltaTime();
        const engine::Vec3 at = node().localPosition();
        node().SetLocalPosition(at + (rest - at) * std::clamp(t, 0.f, 1.f));
        co_await engine::NextFrame{};
    }
    node().SetLocalPosition(rest);
    // The effects are the game manager's shared particle systems, played where the line stands.
    GameplayManager* manager = GameplayManager::instance();
    const engine::Vec3 at = node().position();
    if (manager != nullptr && manager->processLineParticle != nullptr) {
        manager->processLineParticle->node().SetPosition(at);
        manager->processLineParticle->Play();
    }
    engine::ParticleSystem* build = manager != nullptr ? manager->buildParticles : nullptr;
    // Six bursts with 0.5 s after each add about 3 s before the line unlocks. The waits run even
    // without a particle system, so the unlock time does not depend on one.
    for (int burst = 0; burst < kBuildBursts; ++burst) {
        engine::Random& random = world().random();
        const float dx = static_cast<float>(random.Range(-10, 10));
        const float dz = static_cast<float>(random.Range(-10, 10));
        if (build != nullptr) {
            build->node().SetPosition({at.x + dx, kBurstHeight, at.z + dz});
            build->Play();
        }
        co_await engine::Seconds{kBuildBurstWait};
    }
    if (build != nullptr) {
        build->Stop();
    }
    isUnlocked = true;
}

bool ProcessLine::CanProduce() const {
    return thisConveyor != nullptr && packageRoute.size() >= 2 && packageRoute[0] != nullptr &&
           packageRoute[1] != nullptr;
}

void ProcessLine::Update() {
    if (!isUnlocked || thisBase == nullptr) {
        return;
    }
    Produce();
    RunBoost();
}

// While the queue is full the timer runs on below zero, so a package is due in the first frame
// with room. The timer then restarts at a full interval, so a long block is followed by one
// package, not a burst.
void ProcessLine::Produce() {
    currProductTimer -= time().deltaTime() * static_cast<float>(boostMultiplier);
    // CanProduce must come before the queue test, as it checks thisConveyor for null. A
    // conveyorQueueLimit of 0 or less counts as 0 and stops production.
    if (currProductTimer >= 0.f || !CanProduce() ||
        thisConveyor->allPackageList.size() >= static_cast<std::size_t>(std::max(conveyorQueueLimit, 0))) {
        return;
    }
    GameplayManager* manager = GameplayManager::instance();
    // Restarted before the pool is asked, so a failed attempt waits out an interval instead of
    // repeating on the next frame.
    currProductTimer = thisBase->isExpeditProductionActive && manager != nullptr
                           ? manager->expProductionProductInterval
                           : thisBase->currProductInterval;
    GameObjectPool* pool = manager != nullptr ? manager->packagePool : nullptr;
    engine::Node* copy = pool != nullptr ? pool->GetInstance(engine::Vec3(0.f)) : nullptr;
    Package* package = copy != nullptr ? copy->GetComponent<Package>() : nullptr;
    if (package == nullptr) {
        if (copy != nullptr) {
            pool->ReleaseInstance(copy);
        }
        if (!m_warnedNoPackage) {
            m_warnedNoPackage = true;
            engine::log::Error("ProcessLine {}: no package pool with packages to take from; nothing is made",
                               node().PathName());
        }
        return;
    }
    if (!package->InitializePackage(packageRoute, thisConveyor, thisBase)) {
        pool->ReleaseInstance(copy);
        return;
    }
    // Listed after a successful start, so a package given back above is in neither list. The
    // conveyor's list is the one the queue limit counts.
    thisBase->activePackages.push_back(package);
    thisConveyor->allPackageList.push_back(package);
    ++thisBase->counters.packagesMade;
}

float ProcessLine::MeterFill() const {
    return thisUI != nullptr ? thisUI->fillAmount() : m_meterFill;
}

void ProcessLine::SetMeterFill(float fill) {
    if (thisUI != nullptr) {
        thisUI->SetFillAmount(fill);
    } else {
        m_meterFill = std::clamp(fill, 0.f, 1.f);
    }
}

// The fill moves by a fixed step per frame, so the lengths are in frames: 1 / 0.003 gives about
// 334 for the boost, 1 / 0.0005 about 2000 for the cool-down. thisBase is used here on the
// strength of Update's null check.
void ProcessLine::RunBoost() {
    if (isBoostProduction) {
        SetMeterFill(MeterFill() + kBoostFillPerFrame);
        if (MeterFill() >= 1.f) {
            isBoostProduction = false;
            isBoostCooldown = true;
            thisBase->UpdateOutput();
            if (thisUI != nullptr) {
                thisUI->OnCoolDown();
            }
        }
    } else if (!isBoostCooldown && !TouchScript::isPopupPresent && TouchScript::ClickedObject == &node()) {
        BoostProduction();
    }
    // A separate test, not an else, so the drain begins in the same frame that fills the meter: 1
    // becomes 0.9995.
    if (isBoostCooldown) {
        SetMeterFill(MeterFill() - kCooldownDrainPerFrame);
        if (MeterFill() <= 0.f) {
            isBoostCooldown = false;
            if (thisUI != nullptr) {
                thisUI->showMeter = false;
                thisUI->HideMeter();
            }
        }
    }
}

void ProcessLine::BoostProduction() {
    // Uses up the tap; left set, it could start another boost as soon as the cool-down ended.
    TouchScript::ClickedObject = nullptr;
    isBoostProduction = true;
    if (thisUI != nullptr) {
        thisUI->OnBoost();
    } else {
        m_meterFill = 0.f;
    }
    GameplayManager::OnButtonClick();
    if (thisBase != nullptr) {
        thisBase->UpdateOutput();
    }
}

engine::Node* ProcessLine::FindMachinePart(std::string_view name) const {
    engine::Node* part = renderObj != nullptr ? renderObj->FindDeep(name, true) : nullptr;
    if (part == nullptr) {
        engine::log::Warn("ProcessLine {}: the machine has no part named \"{}\"; it stays still",
                          node().PathName(), name);
    }
    return part;
}

// Multiplying on the right makes the new turn about the part's own axes, on top of the rotation it
// already has.
void ProcessLine::RotatePart(engine::Node* part, const engine::Vec3& axis, float degrees) {
    if (part != nullptr) {
        part->SetLocalRotation(part->localRotation() * glm::angleAxis(glm::radians(degrees), axis));
    }
}

// The value is the coordinate itself, not an offset. Building on startPos rather than the current
// position keeps repeated calls from adding up.
void ProcessLine::SetPartCoordinate(engine::Node* part, const engine::Vec3& startPos, int axis, float value) {
    if (part != nullptr) {
        engine::Vec3 pos = startPos;
        pos[axis] = value;
        part->SetLocalPosition(pos);
    }
}

float ProcessLine::AnimationSpeed() const {
    return thisBase != nullptr ? thisBase->uiRenderSpeed : 0.f;
}

// Advances once per call, so subclasses call it once per frame. Near 100,000 neighbouring floats
// are about 0.008 apart, too coarse for small steps.
float ProcessLine::AdvancePhase(float phase) const {
    const float next = phase + AnimationSpeed();
    return next > kPhaseWrap ? 0.f : next;
}

}  // namespace game
