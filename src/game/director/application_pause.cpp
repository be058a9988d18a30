/*
 * Passes a pause or return first to the save, then to analytics, skipping either one that has no
 * instance.
 */
#include "game/director/application_pause.h"

#include "game/director/local_data_manager.h"
#include "game/world/analytic_manager.h"

namespace game {

void OnApplicationPause(bool paused) {
    if (LocalDataManager* save = LocalDataManager::instance()) {
        save->OnApplicationPause(paused);
    }
    if (AnalyticManager* analytics = AnalyticManager::instance()) {
        analytics->OnApplicationPause(paused);
    }
}

}  // namespace game
