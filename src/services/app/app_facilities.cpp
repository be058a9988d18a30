#include "services/app/app_facilities.h"

#include <algorithm>

#include "engine/core/log.h"
#include "services/settings/settings.h"

namespace services {

namespace keys = setting_keys;

AppFacilities::AppFacilities(const Settings& settings)
    : m_allowed(settings.WebAddresses()),
      m_version(settings.GetString(keys::kAppVersion)),
      m_identifier(settings.GetString(keys::kAppIdentifier)) {
    // The rating prompt builds the store address from the identifier; say so when the two settings
    // disagree, since the built address would then be refused.
    const std::string storeAddress = "market://details?id=" + m_identifier;
    if (!IsAllowedUrl(storeAddress)) {
        engine::log::Warn("{} does not match {}; the rating prompt's store page cannot be opened",
                          keys::kRateStoreUrl, keys::kAppIdentifier);
    }
}

bool AppFacilities::IsAllowedUrl(std::string_view address) const {
    return !address.empty() && std::find(m_allowed.begin(), m_allowed.end(), address) != m_allowed.end();
}

bool AppFacilities::OpenUrl(std::string_view address) {
    if (!IsAllowedUrl(address)) {
        // The refused text is not repeated: it may be anything.
        engine::log::Warn("refused to open an address that is not one of the configured pages");
        return false;
    }
    return OpenAllowedUrl(std::string(address));
}

}  // namespace services
