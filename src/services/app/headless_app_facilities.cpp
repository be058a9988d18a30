/*
 * Takes the place of a desktop by logging what is asked and remembering it for the getters.
 */
#include "services/app/headless_app_facilities.h"

#include "engine/core/log.h"

namespace services {

HeadlessAppFacilities::HeadlessAppFacilities(const Settings& settings) : AppFacilities(settings) {}

void HeadlessAppFacilities::Quit() {
    // Repeated requests are logged once; nothing here sets the flag back to false.
    if (!m_quitRequested) {
        engine::log::Info("quit requested");
    }
    m_quitRequested = true;
}

bool HeadlessAppFacilities::OpenAllowedUrl(const std::string& address) {
    engine::log::Info("open address {}", address);
    m_opened.push_back(address);
    return true;
}

}  // namespace services
