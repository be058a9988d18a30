#pragma once

// A check of the attribution channel for test builds: placed in a scene, it sends a fixed list of
// attribution test events 5 seconds after it is first enabled. The main scene does not carry it;
// the list lives with the component's prefab (six lower-case letters or digits per code).
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/world.h"

namespace game {

class AttributionTest : public engine::Component {
  public:
    static constexpr float kDelaySeconds = 5.f;

    std::vector<std::string> eventCodes;

    void Reflect(engine::FieldVisitor& v) override;
    void OnEnable() override;

    // Sends every well-formed code of the list (a malformed one is logged and skipped).
    void SendTestEvents();

    // Six characters, each a lower-case letter or a digit.
    static bool IsTestCode(std::string_view code);

  private:
    bool m_scheduled = false;
};

}  // namespace game
