/*
 * Turns a quit request into an SDL quit event and hands addresses to SDL_OpenURL.
 */
#include "platform/sdl/sdl_app_facilities.h"

#include <SDL2/SDL.h>

#include "engine/core/log.h"
#include "platform/sdl/sdl_platform.h"

namespace engine {

SdlAppFacilities::SdlAppFacilities(const services::Settings& settings) : services::AppFacilities(settings) {}

void SdlAppFacilities::Quit() {
    // Repeated calls log once, yet each one still pushes a quit event.
    if (!m_quitRequested) {
        log::Info("quit requested");
    }
    m_quitRequested = true;
    SdlPlatform::RequestQuit();
}

bool SdlAppFacilities::OpenAllowedUrl(const std::string& address) {
    // SDL returns 0 on success, so other values are logged and reported as false.
    if (SDL_OpenURL(address.c_str()) != 0) {
        log::Warn("cannot open address {} ({})", address, SDL_GetError());
        return false;
    }
    log::Info("open address {}", address);
    return true;
}

}  // namespace engine
