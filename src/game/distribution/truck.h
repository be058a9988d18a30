#pragma once

// A delivery truck of a factory's route. It drives from waypoint to waypoint, holds back while
// something is close ahead, stops at the loading bay, takes packages from the bay into its cargo
// grid while its loading meter fills, and pays the player for each package the moment it is
// loaded. Full, it drives to the end of the road, gives its cargo back to the package pool and
// itself back to the truck pool. The VIP truck enters fast, turns into the VIP branch to wait,
// pays a multiple per package and ends the factory's loading boosts when it is full. A finger on
// a truck speeds up its driving or, once per trip, its loading.
//
// Physics: the truck's own collider sits on its root object (so a tap hits the truck itself and
// other trucks' probes see it); obstacles are colliders on layer 10.
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "game/factory/storage_area.h"

namespace engine {
class MeshRenderer;
class ParticleSystem;
}  // namespace engine

namespace game {

class FactoryBase;
class GameObjectPool;
class TruckFillUI;
class TruckRender;
class TruckRoute;
class Waypoint;

class Truck : public engine::Component {
  public:
    // Obstacles the probes see: colliders on physics layer 10 only.
    static constexpr int kObstacleLayer = 10;
    static constexpr int kObstacleLayerMask = 1 << kObstacleLayer;
    // A normal truck probes at every fourth fixed step.
    static constexpr int kProbeInterval = 4;
    // Closer than this to its target waypoint, the truck has reached it.
    static constexpr float kArriveDistance = 0.5f;
    // Turning speed while driving, degrees per second.
    static constexpr float kTurnDegreesPerSecond = 100.f;
    // Loading progress per fixed step after a loading tap.
    static constexpr float kTapLoadingSpeed = 0.03f;
    // A new truck's speed while the tutorial waits for the first truck to come in.
    static constexpr float kTutorialStartSpeed = 12.5f;
    // Cargo slot spacing: across, up, and back from the grid origin.
    static constexpr float kSlotAcross = 1.25f;
    static constexpr float kSlotUp = 1.15f;
    static constexpr float kSlotBack = 1.25f;
    // A VIP truck puts the hold on normal trucks once its waiting meter reaches this.
    static constexpr float kVipHoldAt = 0.25f;

    // Model: this is the VIP truck.
    bool isVipTruck = false;
    // On a route; a truck that is not does nothing.
    bool isInited = false;
    // Driving, or standing at the loading stop or the VIP waiting point.
    bool isMoving = false;
    // Packages per full load; a normal truck takes its factory's capacity on entry.
    int truckCapacity = 5;
    // Current driving speed, units per second (the model's value is the normal speed).
    float moveSpeed = 1.f;
    // Speed after a driving tap, and the VIP truck's entry speed.
    float maxSpeed = 15.f;
    // Loading progress per fixed step after a loading tap; 0 until tapped.
    float maxLoadingSpeed = 0.f;
    // Model: origin of the cargo grid; loaded packages become its children.
    engine::Node* packageStartPos = nullptr;
    // Model: reach of the probes ahead and extra sideways spread of the side probes.
    float oADistance = 8.f;
    float oAWidth = 3.f;
    // Model: where every probe starts. The end points are placed at creation (made below
    // `center` when the model does not give them).
    engine::Node* center = nullptr;
    engine::Node* centerEnd = nullptr;
    engine::Node* leftEnd_A = nullptr;
    // Model: its local x offset widens the side probes.
    engine::Node* right = nullptr;
    engine::Node* rightEnd_A = nullptr;
    // Model: played when a package is paid for, and when a truck leaves badly under-loaded.
    engine::ParticleSystem* cashParticle = nullptr;
    engine::ParticleSystem* angerParticle = nullptr;
    // Cargo slots; storePos is local to packageStartPos.
    std::vector<StorageArea> truckStorageList;
    // Model: cargo grid size, slots across, rows deep, layers high.
    int maxL = 3;
    int maxD = 3;
    int maxH = 2;
    bool isTruckStopped = false;
    bool isVIPTruckWaiting = false;
    bool isRestrictedNormalTruck = false;
    // Fixed-step counter that spaces a normal truck's probes.
    int targetFrame = 0;
    // Next free cargo slot = packages loaded on this trip.
    int currStorageIndex = 0;
    // The model's moveSpeed: the normal driving speed.
    float initSpeed = 0.f;
    // Loading progress per package, 1 / truckCapacity; progress at which the last package was due.
    float packageIncrement = 0.f;
    float currIncrement = 0.f;
    // Speed a VIP truck returns to after a stop.
    float vipTruckSpeed = 0.f;
    // Position of the waypoint being driven to, and that waypoint.
    engine::Vec3 targetPos{0.f};
    Waypoint* currWP = nullptr;
    TruckRoute* thisRoute = nullptr;
    FactoryBase* thisBase = nullptr;
    engine::Node* thisTrans = nullptr;
    // The pool that handed the truck out.
    GameObjectPool* _pool = nullptr;
    TruckRender* truckRenderer = nullptr;
    // The loading meter over the truck (found below it; may be missing).
    TruckFillUI* thisUI = nullptr;

    // Puts a pooled truck on a route, at its start waypoint.
    void InitTruck(Waypoint* _startWp, TruckRoute* _route, FactoryBase* _thisBase);
    void TutorialFastMove(int speedMultiplier);
    void TutorialSlowMove();
    void TutorialFastLoad();
    // The body's renderer (null when the model has none).
    engine::MeshRenderer* GetRenderer() const;
    // Leaves the route and goes back to the pool.
    void ExitTruck();

    // Loading progress, 0..1 (the loading meter's fill; the VIP truck's waiting meter while it
    // waits).
    float loadingProgress() const { return m_progress; }
    // Cargo slots the model has.
    int cargoSlots() const { return static_cast<int>(truckStorageList.size()); }

    void Awake() override;
    void FixedUpdate() override;
    void OnMessage(std::string_view message) override;
    void Reflect(engine::FieldVisitor& v) override;

  private:
    void PlaceProbeEnds();
    void BuildCargoGrid();
    bool IsTouched() const;
    void SetProgress(float value);

    void Drive();
    void WaitAsVip();
    void Load();
    void CheckWaypointReached();
    bool Probe() const;
    void CheckDrivingTap();
    void CountTap();
    void CheckLoadingTap();
    void TakePackage();
    void Pay();
    // The amount paid rises from the truck (the factory on screen, the truck in view).
    void ShowPaidLabel();
    void FinishLoading();
    void UnloadCargo();
    void StandAtStop();

    float m_progress = 0.f;
    // Package steps of the meter passed on this trip.
    int m_packageSteps = 0;
    bool m_smallCargoLogged = false;
    // The floating label's text, kept so that writing it allocates nothing in steady play.
    std::string m_labelText;
};

}  // namespace game
