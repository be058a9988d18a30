/*
 * Keeps a factory's stored packages as a stack and manages the workers, thieves and guard around
 * it. Awake lays out the slots; PlacePackageOnLoadingArea fills the slot at currStorageIndex and
 * GetNextPackage empties the one below it, so the filled slots run from 0 without gaps.
 * InitLoading starts the CheckForThief routine, which uses that count to time and send thieves,
 * and each thief reports its end through OnThiefExit. Hiring a guard clears the thieves and holds
 * the watch back. The boost runs as a routine of its own, which a change of m_superWorkerShift
 * ends.
 */
#include "game/factory/loading_area.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "game/director/gameplay_manager.h"
#include "game/factory/factory_base.h"
#include "game/factory/loading_thief.h"
#include "game/factory/loading_worker.h"
#include "game/factory/package.h"
#include "game/factory/security_offer.h"
#include "game/factory/thief_route.h"
#include "game/rules/game_data.h"
#include "game/rules/output_estimate.h"
#include "game/world/audio_manager.h"
#include "game/world/game_object_pool.h"
#include "game/world/global_class.h"

namespace game {

namespace {

// The game manager's super-worker pool. The manager's scene references to its pools are not
// declared yet; this reads the reference as soon as it is, and gives none until then.
GameObjectPool* SuperWorkerPoolOf(const GameplayManager* manager) {
    // The lambda has to be generic: only inside a template does "if constexpr" discard the branch
    // naming a member the type lacks, which would otherwise not compile.
    return [](const auto* m) -> GameObjectPool* {
        if constexpr (requires { m->superWorkerPool; }) {
            return m != nullptr ? m->superWorkerPool : nullptr;
        } else {
            return nullptr;
        }
    }(manager);
}

}  // namespace

void LoadingArea::Reflect(engine::FieldVisitor& v) {
    v.Ref("loadingRoute", loadingRoute);
    v.Ref("workerParent", workerParent);
    v.Ref("packageParent", packageParent);
    v.Ref("packageStartPos", packageStartPos);
    v.Field("minCountForThief", minCountForThief);
}

void LoadingArea::Awake() {
    currStorageIndex = 0;
    thisBase = node().GetComponentInParent<FactoryBase>();
    if (packageStartPos == nullptr) {
        engine::log::Warn("loading bay {} has no slot origin; its slots start at the bay itself",
                          node().PathName());
    }
    const engine::Vec3 origin = packageStartPos != nullptr ? packageStartPos->position() : node().position();
    loadingStorageList.clear();
    loadingStorageList.reserve(kSlotCount);
    for (int i = 0; i < kSlotCount; ++i) {
        // Slot 73, for example, has column 3, layer 1 and row 7 mod 6 = 1, so its offset is (3.75,
        // 1.15, 1.25).
        const engine::Vec3 offset(kSlotSpacingX * static_cast<float>(i % 10),
                                  kLayerHeight * static_cast<float>(i / 60),
                                  kSlotSpacingZ * static_cast<float>((i / 10) % 6));
        loadingStorageList.push_back(StorageArea{i, origin + offset, nullptr});
    }
    superWorkerList.reserve(8);
    thiefRoute.clear();
    std::vector<ThiefRoute*> routes;
    node().GetComponentsInChildren<ThiefRoute>(routes, true);
    for (ThiefRoute* route : routes) {
        // A thief starts at point 0 and walks to point 1, so a shorter route would end its visit
        // at once.
        if (route->PointCount() >= 2) {
            thiefRoute.push_back(route);
        }
    }
    // The watch stops at four thieves; a tutorial thief may come on top of them.
    thiefList.reserve(kMaxThievesForWatch + 2);
    // Stored packages become children of the package parent: room for a full bay.
    engine::Node& stored = packageParent != nullptr ? *packageParent : node();
    stored.ReserveChildren(stored.childCount() + kSlotCount);
}

void LoadingArea::InitLoading() {
    isActive = true;
    const GameplayManager* manager = GameplayManager::instance();
    const GameData defaults;
    // Without a game manager the default settings apply. The reference may be bound to "defaults",
    // which therefore has to live as long as "data".
    const GameData& data = manager != nullptr ? manager->gameData : defaults;
    const float speed = rules::WorkerSpeed(data, thisBase != nullptr ? thisBase->currWorkerSpeedUpgrade : 1);
    workerSpeed = speed;
    prevWorkerSpeed = speed;
    // A second call sets the speed again but must not start a second watch, which would double the
    // thief checks.
    if (!m_thiefWatch.IsRunning()) {
        m_thiefWatch = StartRoutine(CheckForThief());
    }
}

void LoadingArea::SetNextWorkerSpeed() {
    const GameplayManager* manager = GameplayManager::instance();
    const GameData defaults;
    const GameData& data = manager != nullptr ? manager->gameData : defaults;
    // One level up from the previous speed.
    const float speed = rules::FeatureGrown(prevWorkerSpeed, data.WorkerSpeed_FeatureImpact, 2);
    workerSpeed = speed;
    // The result is the base of the next step, so successive upgrades compound.
    prevWorkerSpeed = speed;
}

void LoadingArea::ReserveWorkers(std::size_t count) {
    engine::Node* parent = workerParent != nullptr ? workerParent : &node();
    parent->ReserveChildren(parent->childCount() + count);
}

LoadingWorker* LoadingArea::AddWorker(engine::Node* _worker) {
    if (_worker == nullptr) {
        engine::log::Error("loading bay {}: no worker object to add", node().PathName());
        return nullptr;
    }
    LoadingWorker* worker = _worker->GetComponent<LoadingWorker>();
    if (worker == nullptr) {
        engine::log::Error("loading bay {}: {} is not a worker", node().PathName(), _worker->name());
        return nullptr;
    }
    _worker->SetParent(workerParent != nullptr ? workerParent : &node(), true);
    const engine::Vec3 u = world().random().InsideUnitSphere();
    // Scatters newcomers up to 2 units from the parent along x and z, at the parent's own height,
    // so that they do not all start on one spot.
    _worker->SetLocalPosition(engine::Vec3(2.f * u.x, 0.f, 2.f * u.z));
    worker->Initialise(thisBase);
    return worker;
}

void LoadingArea::PlacePackageOnLoadingArea(Package* _package) {
    if (_package == nullptr) {
        return;
    }
    // Valid slots are 0 to 119, so a count of 120 means full. The test must come before the slot
    // is indexed; before Awake has built the list, any package counts as one too many.
    if (currStorageIndex >= static_cast<int>(loadingStorageList.size())) {
        // The bay is full: the package is lost.
        _package->Release();
        if (thisBase != nullptr) {
            ++thisBase->counters.packagesLost;
        }
        return;
    }
    _package->node().SetParent(packageParent != nullptr ? packageParent : &node(), true);
    StorageArea& slot = loadingStorageList[static_cast<std::size_t>(currStorageIndex)];
    slot.packageRef = _package;
    // storePos is a world position, hence false; the thief passes true for a position relative to
    // its stacking point.
    _package->TweenToPosition(slot.storePos, false);
    ++currStorageIndex;
    if (GameplayManager::IsActiveFactory(thisBase)) {
        if (AudioManager* audio = AudioManager::instance()) {
            audio->PlayPackageSoundClip();
        }
    }
}

Package* LoadingArea::GetNextPackage() {
    if (currStorageIndex < 1) {
        return nullptr;
    }
    // The count drops first because it points one past the last filled slot: with 5 stored it
    // becomes 4, and slot 4 is emptied. Its reference is cleared so the slot no longer points at a
    // package that has left.
    --currStorageIndex;
    StorageArea& slot = loadingStorageList[static_cast<std::size_t>(currStorageIndex)];
    Package* package = slot.packageRef;
    slot.packageRef = nullptr;
    return package;
}

engine::Vec3 LoadingArea::GetFinalPos() const {
    return packageParent != nullptr ? packageParent->position() : node().position();
}

engine::Routine LoadingArea::SpawnSuperWorkers() {
    // The boost may end before everyone has come; whoever runs this routine, it stops then.
    const int shift = m_superWorkerShift;
    // The first worker comes at once and the others at half-second steps, so a count of 4 is
    // complete after 1.5 seconds. The shift is compared again after each wait, before anyone else
    // is fetched.
    for (int i = 0; shift == m_superWorkerShift; ++i) {
        const GameplayManager* manager = GameplayManager::instance();
        if (manager == nullptr || i >= manager->gameData.SuperWorker_Count) {
            break;
        }
        GameObjectPool* pool = SuperWorkerPoolOf(manager);
        if (pool == nullptr) {
            engine::log::Error("loading bay {}: no super-worker pool; the boost brings no one",
                               node().PathName());
            break;
        }
        // An attempt that yields no worker still counts towards the total, so a failing pool
        // cannot keep the loop running.
        if (LoadingWorker* worker = AddWorker(pool->GetInstance(node().position()))) {
            superWorkerList.push_back(worker);
        }
        co_await engine::Seconds{kSuperWorkerInterval};
    }
}

void LoadingArea::OnExpeditLoading() {
    StartRoutine(SpawnSuperWorkers());
}

void LoadingArea::EndExpeditLoading() {
    // Raising the number stops a spawning routine that is still in its wait. A plain on/off flag
    // would not do: a new boost starting within that half second would set the old routine going
    // again beside its own.
    ++m_superWorkerShift;
    for (LoadingWorker* worker : superWorkerList) {
        worker->Release();
    }
    superWorkerList.clear();
}

const engine::Seconds& LoadingArea::GetTimerForPacakge() const {
    const int stored = currStorageIndex;
    // The limits are tested in rising order, so each one covers only the counts above the
    // previous: 7 stored waits 120 s, 8 waits 80 s and 25 waits 40 s.
    if (stored <= 7) {
        return GlobalClass::OneTwentySecondWait;
    }
    if (stored <= 24) {
        return GlobalClass::EightySecondWait;
    }
    if (stored <= 49) {
        return GlobalClass::FourtySecondWait;
    }
    return GlobalClass::TwentySecondWait;
}

engine::Routine LoadingArea::CheckForThief() {
    // The conditions are tested after the wait, so a guard hired or a bay emptied in the meantime
    // keeps the thief away. A bay that fills up during a long wait does not shorten it.
    while (isActive) {
        co_await GetTimerForPacakge();
        // No thief while a guided lesson owns the screen: its player could neither tap it nor take
        // the guard offer, and the thief lesson comes later with its own thief.
        if (!isHireSecurity && !GlobalClass::isTutorialActive && currStorageIndex > minCountForThief &&
            thiefCount <= kMaxThievesForWatch) {
            SpawnThief(false);
        }
    }
}

void LoadingArea::SpawnThief(bool isTutorial) {
    const GameplayManager* manager = GameplayManager::instance();
    GameObjectPool* pool = manager != nullptr ? manager->thiefPool : nullptr;
    if (thiefRoute.empty() || pool == nullptr) {
        // The watch comes back here after every interval, so the flag keeps the same error from
        // filling the log.
        if (!m_noThiefLogged) {
            engine::log::Error("loading bay {}: {}; no thief comes", node().PathName(),
                               thiefRoute.empty() ? "no thief route" : "no thief pool");
            m_noThiefLogged = true;
        }
        return;
    }
    engine::Node* thiefObject = pool->GetInstance(node().position());
    LoadingThief* thief = thiefObject != nullptr ? thiefObject->GetComponent<LoadingThief>() : nullptr;
    if (thief == nullptr) {
        engine::log::Error("loading bay {}: the thief pool gave no thief", node().PathName());
        if (thiefObject != nullptr) {
            // An object without a thief component goes straight back, or the pool would never get
            // it again.
            pool->ReleaseInstance(thiefObject);
        }
        return;
    }
    // The thief is counted and listed before Initialise, because a bad route makes it release
    // itself in there, and OnThiefExit must then find it in the list.
    ++thiefCount;
    thiefList.push_back(thief);
    // The upper bound is exclusive, so the pick is a valid index.
    const int pick = world().random().Range(0, static_cast<int>(thiefRoute.size()));
    thief->Initialise(this, thiefRoute[static_cast<std::size_t>(pick)]);
    if (!isTutorial && GameplayManager::IsActiveFactory(thisBase)) {
        if (SecurityOffer* offer = SecurityOffer::current()) {
            offer->ShowSecurityGO();
        }
    }
}

void LoadingArea::OnThiefExit(LoadingThief* _thief) {
    // The count changes only together with the list, so a repeated or foreign exit cannot push
    // thiefCount out of step with it.
    const auto it = std::find(thiefList.begin(), thiefList.end(), _thief);
    if (it == thiefList.end()) {
        return;  // not one of this bay's thieves
    }
    thiefList.erase(it);
    --thiefCount;
}

void LoadingArea::OnHireSecurity() {
    isHireSecurity = true;
    // Every thief goes; each one's KillThief takes it off the list.
    while (!thiefList.empty()) {
        // KillThief shortens the list through OnThiefExit, so the loop takes the last entry anew
        // each time instead of iterating. An inactive thief returns from KillThief early; removing
        // it by hand guarantees that the loop ends.
        LoadingThief* thief = thiefList.back();
        thief->KillThief();
        if (!thiefList.empty() && thiefList.back() == thief) {
            OnThiefExit(thief);  // a thief already out of play: only the list still held it
        }
    }
    // The thieves are cleared even when a guard is already there; only fetching a second figure is
    // skipped.
    if (securityGO != nullptr) {
        return;
    }
    const GameplayManager* manager = GameplayManager::instance();
    GameObjectPool* pool = manager != nullptr ? manager->securityPool : nullptr;
    if (pool == nullptr) {
        engine::log::Error("loading bay {}: no security pool; the guard is hired but not seen",
                           node().PathName());
        return;
    }
    securityGO = pool->GetInstance(node().position());
}

void LoadingArea::OnEndHireSecurity() {
    isHireSecurity = false;
    if (securityGO == nullptr) {
        return;
    }
    const GameplayManager* manager = GameplayManager::instance();
    if (manager != nullptr && manager->securityPool != nullptr) {
        manager->securityPool->ReleaseInstance(securityGO);
    }
    // Cleared even when there is no pool to take the figure back, so that the next hire fetches a
    // new one.
    securityGO = nullptr;
}

}  // namespace game
