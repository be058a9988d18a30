#pragma once

#include <string>
#include <vector>

#include "services/app/app_facilities.h"

namespace services {

// Application facilities without a desktop: opened addresses are logged and kept, Quit() is
// remembered for the main loop to read.
class HeadlessAppFacilities final : public AppFacilities {
  public:
    explicit HeadlessAppFacilities(const Settings& settings);

    void Quit() override;
    bool QuitRequested() const { return m_quitRequested; }
    const std::vector<std::string>& OpenedUrls() const { return m_opened; }

  protected:
    bool OpenAllowedUrl(const std::string& address) override;

  private:
    std::vector<std::string> m_opened;
    bool m_quitRequested = false;
};

}  // namespace services
