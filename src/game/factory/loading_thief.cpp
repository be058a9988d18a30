/*
 * Takes one thief through a visit: it walks to the bay, steals packages and carries them off,
 * unless a tap or a guard removes it first. Initialise starts the visit and ResetVisit loads the
 * route; FixedUpdate then drives it, with Arrive and Steal moving thisState from ToLoadingArea
 * over ToFinalLoadPos to ToEscapePos. Escape, tap and guard all end in Release, which gives up the
 * loot, tells the bay and returns the figure to its pool. isActive marks a visit in progress and
 * lets that ending happen only once.
 */
#include "game/factory/loading_thief.h"

#include "engine/core/log.h"
#include "engine/particles/particle_system.h"
#include "engine/scene/world.h"
#include "game/director/gameplay_manager.h"
#include "game/factory/factory_base.h"
#include "game/factory/loading_area.h"
#include "game/factory/package.h"
#include "game/factory/thief_route.h"
#include "game/world/audio_manager.h"
#include "game/world/game_object_pool.h"
#include "game/world/global_class.h"
#include "game/world/ground_walk.h"
#include "game/world/touch_script.h"
#include "game/world/tutorial_events.h"

namespace game {

namespace {

// Room for the points of the usual routes; a longer route grows it once.
constexpr std::size_t kRouteReserve = 8;

}  // namespace

void LoadingThief::Reflect(engine::FieldVisitor& v) {
    v.Ref("packagePos", packagePos);
    v.Ref("laughParticle", laughParticle);
    v.Field("thiefSpeed", thiefSpeed);
}

void LoadingThief::Awake() {
    thisTrans = &node();
    if (packagePos == nullptr) {
        packagePos = &node();
    }
    moveRoute.reserve(kRouteReserve);
    thisPackageList.reserve(kMaxLoot);
    // Stolen packages become children of the stacking point: room for the largest haul.
    m_armsChildren = packagePos->childCount();
    packagePos->ReserveChildren(m_armsChildren + kMaxLoot);
}

void LoadingThief::OnMessage(std::string_view message) {
    if (message == GameObjectPool::kCreateMessage) {
        // Remembers the pool that created this copy, so Release can hand it back there. With no
        // notifying pool, the stored one stays.
        if (GameObjectPool* pool = GameObjectPool::NotifyingPool()) {
            m_pool = pool;
        }
    }
}

GameObjectPool* LoadingThief::Pool() const {
    if (m_pool != nullptr) {
        return m_pool;
    }
    // A copy that never learned its pool falls back on the game manager's thief pool.
    const GameplayManager* manager = GameplayManager::instance();
    return manager != nullptr ? manager->thiefPool : nullptr;
}

void LoadingThief::Initialise(LoadingArea* _thisBase, ThiefRoute* _route) {
    thisLoadingArea = _thisBase;
    thiefRoute = _route;
    // Must be set before ResetVisit: with a route that is too short, ResetVisit calls Release,
    // which does nothing for an inactive thief and would leave it in the bay's list.
    isActive = true;
    ResetVisit();
    thisPackageList.clear();
    tapCount = 0;
    // The upper bound is exclusive, so the + 1 makes kMaxLoot itself possible.
    packageCount = world().random().Range(kMinLoot, kMaxLoot + 1);
}

void LoadingThief::ResetVisit() {
    minDistClose = kCloseDistance;
    thisState = ThiefState::ToLoadingArea;
    isMoving = true;
    moveRoute.clear();
    const int points = thiefRoute != nullptr ? thiefRoute->PointCount() : 0;
    // The points are copied because Steal reverses them, and other thieves may be using the same
    // route.
    for (int i = 0; i < points; ++i) {
        moveRoute.push_back(thiefRoute->Point(i));
    }
    routeIndex = 0;
    if (moveRoute.size() < 2) {
        // Nowhere to walk: the visit ends before it begins.
        engine::log::Error("thief {}: its route has fewer than two points; it leaves", node().name());
        Release();
        return;
    }
    thisTrans->SetPosition(moveRoute[0]);
    targetMovePos = moveRoute[1];
    FaceTarget();
}

void LoadingThief::FixedUpdate() {
    if (!isActive) {
        return;
    }
    if (isMoving) {
        if (TouchScript::TouchingObject == &node()) {
            // The touch is used up here so that one tap does not count twice. The step ends after
            // KillThief, since the figure is then out of play.
            TouchScript::TouchingObject = nullptr;
            KillThief();
            return;
        }
        Walk();
    } else if (thisState == ThiefState::ToFinalLoadPos) {
        Steal();
    }
}

void LoadingThief::Walk() {
    // minDistClose is the reach for the current leg: kCloseDistance at route points, kBayReach at
    // the bay.
    if (WalkTowards(*thisTrans, targetMovePos, time().fixedDeltaTime(), thiefSpeed) < minDistClose) {
        Arrive();
    }
}

void LoadingThief::Arrive() {
    // At a route point the thief is set exactly on the target; at the bay it stays where it came
    // within reach.
    if (thisState != ThiefState::ToFinalLoadPos) {
        thisTrans->SetPosition(targetMovePos);
    }
    // The target does not change here, so further route points only prolong the stop. With three
    // points, the first two arrivals raise the index to 1 and 2 and return, and the third reaches
    // 3 and changes the state. At the bay the index is already past the end, so one arrival is
    // enough.
    ++routeIndex;
    if (routeIndex < static_cast<int>(moveRoute.size())) {
        return;  // held on the target for this fixed step
    }
    switch (thisState) {
        case ThiefState::ToLoadingArea:
            thisState = ThiefState::ToFinalLoadPos;
            if (thisLoadingArea != nullptr) {
                targetMovePos = thisLoadingArea->GetFinalPos();
            }
            minDistClose = kBayReach;
            break;
        case ThiefState::ToFinalLoadPos:
            // The tutorial's thief at the bay: the lesson on tapping thieves shows.
            if (!GlobalClass::isThiefTutShown && GlobalClass::tutorialStep == tutorial_step::kThiefStart) {
                if (TutorialEvents* tutorial = TutorialEvents::instance()) {
                    tutorial->ShowOverlay(13);
                }
            }
            // With isMoving off and the state still ToFinalLoadPos, the next FixedUpdate calls
            // Steal.
            isMoving = false;  // it steals in the next step
            break;
        case ThiefState::ToEscapePos:
            // A thief getting away with its loot ends the thief lesson all the same.
            if (!GlobalClass::isThiefTutShown && GlobalClass::tutorialStep == tutorial_step::kThiefStart) {
                if (TutorialEvents* tutorial = TutorialEvents::instance()) {
                    tutorial->SetNextTut();
                }
            }
            if (world().time().timeScale() != 1.f) {
                world().time().SetTimeScale(1.f);
            }
            Release();
            break;
    }
}

void LoadingThief::Steal() {
    isMoving = true;
    thisState = ThiefState::ToEscapePos;
    // Reversing in place makes the route's former last point moveRoute[0], which becomes the
    // escape target.
    for (std::size_t i = 0, j = moveRoute.size() - 1; i < j; ++i, --j) {
        std::swap(moveRoute[i], moveRoute[j]);
    }
    // Starting the index again gives the escape point the same stop of several fixed steps as the
    // first one.
    routeIndex = 0;
    minDistClose = kCloseDistance;
    targetMovePos = moveRoute[0];
    FaceTarget();
    // The escape is set up before this test, so a thief without a bay still walks off, only
    // empty-handed.
    if (thisLoadingArea == nullptr) {
        return;
    }
    FactoryBase* factory = thisLoadingArea->GetBase();
    const bool onScreen = GameplayManager::IsActiveFactory(factory);
    int k = 0;
    // Each turn uses up one planned package, whether or not the bay has one. With 3 planned and 2
    // stored, two are stacked at heights 0 and kStackStep and the third turn finds nothing. k
    // counts only real packages, so the stack has no gaps.
    while (packageCount > 0) {
        --packageCount;
        Package* package = thisLoadingArea->GetNextPackage();
        if (package == nullptr) {
            continue;  // an empty bay: nothing to take
        }
        thisPackageList.push_back(package);
        package->isMoving = false;
        package->node().SetParent(packagePos, true);
        package->TweenToPosition(engine::Vec3(0.f, kStackStep * static_cast<float>(k), 0.f), true);
        package->node().SetLocalRotation(engine::Quat(1.f, 0.f, 0.f, 0.f));
        ++k;
        // Whatever becomes of the thief now, this package never reaches a truck.
        if (factory != nullptr) {
            // The loss is booked at the theft, so Release does not count these packages again. It
            // is booked for a factory off screen as well; only sound, laughter and the manager's
            // notice depend on the screen.
            ++factory->counters.packagesStolen;
            ++factory->counters.packagesLost;
        }
        if (onScreen) {
            if (!GlobalClass::isThiefTutShown) {
                if (AudioManager* audio = AudioManager::instance()) {
                    audio->PlayThiefSoundClip();
                }
            }
            GameplayManager::OnThiefSteal();
            if (laughParticle != nullptr) {
                laughParticle->Play(true);
            }
        }
    }
}

void LoadingThief::KillThief() {
    if (!isActive) {
        return;
    }
    if (GlobalClass::tutorialStep == tutorial_step::kThiefStart) {
        if (TutorialEvents* tutorial = TutorialEvents::instance()) {
            tutorial->SetNextTut();
        }
    }
    const GameplayManager* manager = GameplayManager::instance();
    if (manager != nullptr && manager->thiefParticlePool != nullptr) {
        // The effect is placed before Release, while the figure still stands where it was caught.
        manager->thiefParticlePool->GetInstance(thisTrans->position());
    }
    Release();
}

void LoadingThief::Release() {
    if (!isActive) {
        return;  // already gone: a copy goes back to its pool once per visit
    }
    isMoving = false;
    // Cleared before anything is handed back, so a further call during or after this one stops at
    // the check above.
    isActive = false;
    if (thisLoadingArea != nullptr) {
        // The bay must be told before thisLoadingArea is cleared below, or the thief would stay in
        // its list and count.
        thisLoadingArea->OnThiefExit(this);
    }
    // What it carries is lost.
    for (Package* package : thisPackageList) {
        package->Release();
    }
    thisPackageList.clear();
    thisLoadingArea = nullptr;
    thiefRoute = nullptr;
    GameObjectPool* pool = Pool();
    if (pool == nullptr) {
        node().SetActive(false);  // not from a pool: it simply leaves
        return;
    }
    // Comes last: from here on the pool may give the figure to a new visit, so no state of the old
    // one may remain to be cleared.
    pool->ReleaseInstance(&node());
}

void LoadingThief::FaceTarget() {
    FaceOnGround(*thisTrans, targetMovePos);
}

}  // namespace game
