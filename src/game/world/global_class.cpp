/*
 * Fills, draws from and resets the per-world values behind the static names, which reach the state
 * of this thread's world. The order tables start as all zeros, so SetUpArrayIndex has to run
 * before the getters give real permutations. The getters return references into that state rather
 * than copies, so a later reset changes what a held reference shows.
 */
#include "game/world/global_class.h"

#include "engine/core/random.h"
#include "engine/scene/world.h"
#include "services/settings/settings.h"

namespace game {

void GlobalClass::ApplySettings(const services::Settings* settings) {
    if (settings == nullptr) {
        moreGamesAndroid->clear();
        privacyPolicy->clear();
        QuenfoldLink->clear();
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
    const std::array<TwoPosArray, 2>& all = twoPos;
    // The upper bound is exclusive: with two entries the draw is 0 or 1, which keeps the index
    // inside the table.
    return all[static_cast<std::size_t>(random.Range(0, static_cast<int>(all.size())))].index;
}

const std::array<int, 2>& GlobalClass::GetTwoPosArray() {
    engine::World* world = engine::World::Current();
    return world != nullptr ? GetTwoPosArray(world->random()) : twoPos[0].index;
}

const std::array<int, 3>& GlobalClass::GetThreePosArray(engine::Random& random) {
    const std::array<ThreePosArray, 6>& all = threePos;
    return all[static_cast<std::size_t>(random.Range(0, static_cast<int>(all.size())))].index;
}

const std::array<int, 3>& GlobalClass::GetThreePosArray() {
    engine::World* world = engine::World::Current();
    return world != nullptr ? GetThreePosArray(world->random()) : threePos[0].index;
}

void GlobalClass::ResetToDefaults() {
    // Replaces the whole state, so the order tables are zeros and the pages empty until
    // SetUpArrayIndex and ApplySettings run again.
    engine::StateTable::Current().Get<GlobalClassState>() = GlobalClassState{};
}

}  // namespace game
