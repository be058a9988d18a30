#pragma once

// The floating labels of one kind of truck (normal or VIP): the labels placed below the pool in the
// scene, handed out one per payment and taken back when they have risen. The pool never makes
// labels: with none free, a payment shows no label.
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace game {

class TruckExitUI;

class TruckExitUIPool : public engine::Component {
  public:
    static constexpr std::string_view kCreateMessage = "OnUIPoolCreate";
    static constexpr std::string_view kReleaseMessage = "OnUIPoolRelease";

    // Takes in the labels below it once everything in the scene is awake.
    void Start() override;

    // A free label, active at `position`; null when every label is out.
    TruckExitUI* GetInstance(const engine::Vec3& position);
    void ReleaseInstance(engine::Node* _trans);
    void ReleaseAllInstances();

    std::size_t totalCount() const { return _allInstances.size(); }
    std::size_t freeCount() const { return _instancesStack.size(); }

  private:
    std::vector<engine::Node*> _instancesStack;
    std::vector<engine::Node*> _allInstances;
};

}  // namespace game
