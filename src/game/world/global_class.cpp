#include "game/world/global_class.h"

#include "engine/core/random.h"
#include "engine/scene/world.h"
#include "services/settings/settings.h"

namespace game {

void GlobalClass::ApplySettings(const services::Settings* settings) {
    if (settings == nullptr) {
        moreGamesAndroid.clear();
        privacyPolicy.clear();
        QuenfoldLink.clear();
        return;
    }
    moreGamesAndroid = settings->GetString(services::setting_keys::kMoreGamesUrl);
    privacyPolicy = settings->GetString(services::setting_keys::kPrivacyPolicyUrl);
    QuenfoldLink = settings->GetString(services::setting_keys::kContactUrl);
}

void GlobalClass::SetUpArrayIndex() {
    twoPos[0].index = {0, 1};
    twoPos[1].index = {1, 0};
    threePos[0].index = {0, 1, 2};
    threePos[1].index = {0, 2, 1};
    threePos[2].index = {1, 0, 2};
    threePos[3].index = {1, 2, 0};
    threePos[4].index = {2, 0, 1};
    threePos[5].index = {2, 1, 0};
}

const std::array<int, 2>& GlobalClass::GetTwoPosArray(engine::Random& random) {
    return twoPos[static_cast<std::size_t>(random.Range(0, static_cast<int>(twoPos.size())))].index;
}

const std::array<int, 2>& GlobalClass::GetTwoPosArray() {
    engine::World* world = engine::World::Current();
    return world != nullptr ? GetTwoPosArray(world->random()) : twoPos[0].index;
}

const std::array<int, 3>& GlobalClass::GetThreePosArray(engine::Random& random) {
    return threePos[static_cast<std::size_t>(random.Range(0, static_cast<int>(threePos.size())))].index;
}

const std::array<int, 3>& GlobalClass::GetThreePosArray() {
    engine::World* world = engine::World::Current();
    return world != nullptr ? GetThreePosArray(world->random()) : threePos[0].index;
}

void GlobalClass::ResetToDefaults() {
    isGameRunning = false;
    isDebug = false;
    isTutorialActive = false;
    tutorialStep = 0;
    isSmartData = false;
    isZoomCam = false;
    isThiefTutShown = false;
    isAngryCustTutShown = false;
    PlayerName.clear();
    MusicVoulme = 1;
    SoundVoulme = 1;
    VibrationVoulme = true;
    moreGamesAndroid.clear();
    privacyPolicy.clear();
    moreGamesIos.clear();
    QuenfoldLink.clear();
    enableColor = {1.f, 1.f, 1.f, 1.f};
    disableColor = {1.f, 1.f, 1.f, 0.5f};
    truckStopRotation = {0.f, -90.f, 0.f};
    twoPos = {};
    threePos = {};
}

}  // namespace game
