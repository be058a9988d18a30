/*
 * Ties the component's singleton registration to being enabled and being destroyed.
 */
#include "game/world/social_sdk_manager.h"

namespace game {

void SocialSdkManager::OnEnable() {
    RegisterInstance(this);
}

void SocialSdkManager::OnDestroy() {
    UnregisterInstance(this);
}

}  // namespace game
