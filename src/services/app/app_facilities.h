#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace services {

class Settings;

// What the game asks of the application around it: open an outside page, its version and
// identifier, and quitting. Only the pages configured in the settings (the web addresses) can be
// opened: OpenUrl with any other text is refused with a log line, for every implementation,
// because the check lives here and not in the back ends. Nothing is ever handed to a shell.
class AppFacilities {
  public:
    explicit AppFacilities(const Settings& settings);
    virtual ~AppFacilities() = default;

    // True when the address is configured and the back end accepted it.
    bool OpenUrl(std::string_view address);
    bool IsAllowedUrl(std::string_view address) const;

    const std::string& Version() const { return m_version; }
    const std::string& Identifier() const { return m_identifier; }

    // Asks the application to end after the current frame.
    virtual void Quit() = 0;

  protected:
    // Opens an address that has passed the check (SDL_OpenURL in the window back end).
    virtual bool OpenAllowedUrl(const std::string& address) = 0;

  private:
    std::vector<std::string> m_allowed;
    std::string m_version;
    std::string m_identifier;
};

}  // namespace services
