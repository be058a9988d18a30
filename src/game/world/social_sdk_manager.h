#pragma once

// The social SDK's place in the scene. The game has no social features yet: the component only
// makes itself reachable through instance() once it is enabled.
#include "engine/scene/world.h"

namespace game {

class SocialSdkManager : public engine::Component, public engine::Singleton<SocialSdkManager> {
  public:
    void OnEnable() override;
    void OnDestroy() override;
};

}  // namespace game
