#pragma once

// One production machine of a factory. Once built it drops a package onto its conveyor every
// production interval while the conveyor's queue has room. A tap starts a short boost that raises
// the factory's income estimate while the meter over the line fills, followed by a long cool-down.
// A newly bought line drops into place with a dust effect before it starts producing. The product
// subclasses animate the machine's moving parts.
//
// Expected scene structure: child 0 is the machine model (its moving parts are named children of
// it); a BoxCollider on the line is the tap target; a ProcessFillUI below the line is the meter.
// Scene fields: "conveyorQueueLimit", "humanPos", "packageRoute" (at least two points, the first
// inside the machine, the last over the belt), "conveyorRender" (the belt's renderer).
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {
class BoxCollider;
class MeshRenderer;
}  // namespace engine

namespace game {

class FactoryBase;
class FactoryConveyor;
class ProcessFillUI;

class ProcessLine : public engine::Component {
  public:
    // Meter fill added per frame while boosting, and drained per frame while cooling down.
    static constexpr float kBoostFillPerFrame = 0.003f;
    static constexpr float kCooldownDrainPerFrame = 0.0005f;
    // Height the build effect drops the line from, and the rate of its fall (share per second).
    static constexpr float kDropHeight = 100.f;
    static constexpr float kDropRate = 2.f;
    // Dust bursts of the build effect and the wait between them.
    static constexpr int kBuildBursts = 6;
    static constexpr double kBuildBurstWait = 0.5;
    static constexpr float kBurstHeight = 3.5f;

    bool isUnlocked = false;
    bool isBoostProduction = false;
    bool isBoostCooldown = false;
    // Largest number of packages on the conveyor (from both lines feeding it) for which this
    // line still produces.
    int conveyorQueueLimit = 5;
    std::vector<engine::Node*> humanPos;
    std::vector<engine::Node*> packageRoute;
    engine::MeshRenderer* conveyorRender = nullptr;
    FactoryConveyor* thisConveyor = nullptr;

  protected:
    FactoryBase* thisBase = nullptr;

  public:
    int boostMultiplier = 1;
    // Seconds left until the next package.
    float currProductTimer = 0.f;
    engine::Node* renderObj = nullptr;
    engine::BoxCollider* thisCollider = nullptr;
    ProcessFillUI* thisUI = nullptr;

    FactoryBase* factory() const { return thisBase; }

    // Builds the line: at once (false) or with the drop-in effect, producing after it (true).
    void InitLine(bool showUnlockEffect);
    // Starts the tap boost (restarts the meter if one runs).
    void BoostProduction();
    // The build effect started by InitLine(true).
    engine::Routine ShowEffect();

    // The boost meter's fill, 0..1.
    float MeterFill() const;

    void Awake() override;
    void Update() override;
    void Reflect(engine::FieldVisitor& v) override;

  protected:
    // A moving part of the machine: the first object of that name below child 0; null (with one
    // log line) when the model has none.
    engine::Node* FindMachinePart(std::string_view name) const;
    // Turns a part about its own local axis by `degrees`.
    static void RotatePart(engine::Node* part, const engine::Vec3& axis, float degrees);
    // Sets one local coordinate (0 x, 1 y, 2 z) of a part, the other two at their starting values.
    static void SetPartCoordinate(engine::Node* part, const engine::Vec3& startPos, int axis, float value);
    // The factory's animation speed (0 without a factory).
    float AnimationSpeed() const;
    // Advances a machine phase by the animation speed, back to 0 past 100,000.
    float AdvancePhase(float phase) const;

  private:
    void Produce();
    void RunBoost();
    void SetMeterFill(float fill);
    bool CanProduce() const;

    // The meter's fill when the line has no meter of its own.
    float m_meterFill = 0.f;
    bool m_warnedNoPackage = false;
};

}  // namespace game
