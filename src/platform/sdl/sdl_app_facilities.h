#pragma once

#include <string>

#include "services/app/app_facilities.h"

namespace engine {

// Application facilities of the desktop window: an allowed address opens in the system's browser
// through SDL_OpenURL (never a shell), and Quit ends the window's loop the way closing the window
// does, so the game's quit save points run.
class SdlAppFacilities final : public services::AppFacilities {
  public:
    explicit SdlAppFacilities(const services::Settings& settings);

    void Quit() override;
    bool quitRequested() const { return m_quitRequested; }

  protected:
    bool OpenAllowedUrl(const std::string& address) override;

  private:
    bool m_quitRequested = false;
};

}  // namespace engine
