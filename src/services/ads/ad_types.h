#pragma once

#include <functional>
#include <string>

namespace services {

enum class AdFormat { Interstitial, Rewarded, Banner };

// Everything the ad network reports, per format:
//   interstitial: Loaded, LoadFailed, Displayed, DisplayFailed, Clicked, Hidden, RevenuePaid
//   rewarded:     the same plus RewardReceived (always before Hidden)
//   banner:       Loaded, LoadFailed, Clicked, RevenuePaid, Expanded, Collapsed
enum class AdEventType {
    Loaded,
    LoadFailed,
    Displayed,
    DisplayFailed,
    Clicked,
    Hidden,
    RewardReceived,
    RevenuePaid,
    Expanded,
    Collapsed,
};

enum class AdErrorCode {
    None,
    NoFill,          // the network had no ad for this request
    NetworkError,    // the request failed
    NotInitialized,  // a load before the SDK was initialised
    NotReady,        // a show with nothing loaded for that ad unit
    AlreadyShowing,  // a show while another full-screen ad is on screen
    DisplayError,    // the loaded ad could not be displayed
};

struct AdError {
    AdErrorCode code = AdErrorCode::None;
    std::string message;
};

struct AdReward {
    std::string label;
    int amount = 0;
};

// One event with what the network tells about it. `error` is filled for LoadFailed and
// DisplayFailed, `reward` for RewardReceived; `placement` is the string given to Show.
struct AdEvent {
    AdFormat format = AdFormat::Interstitial;
    AdEventType type = AdEventType::Loaded;
    std::string adUnitId;
    std::string placement;
    AdError error;
    AdReward reward;
};

using AdEventHandler = std::function<void(const AdEvent&)>;

// The full-screen card of the ad on screen, drawn by the game's UI from this state.
struct AdCard {
    AdFormat format = AdFormat::Interstitial;
    std::string adUnitId;
    std::string placement;
    double elapsedSeconds = 0;
    // Interstitial: seconds until it may be closed. Rewarded: seconds until the reward.
    double remainingSeconds = 0;
    // Interstitial: the close delay is over. Rewarded: always true (closing early forfeits the reward).
    bool canClose = false;
};

enum class BannerPosition { BottomCenter, TopCenter };

struct AdColor {
    float r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const AdColor&, const AdColor&) = default;
};

struct BannerState {
    bool created = false;
    bool loaded = false;
    bool visible = false;
    std::string adUnitId;
    BannerPosition position = BannerPosition::BottomCenter;
    AdColor background;
};

const char* AdFormatName(AdFormat format);
const char* AdEventTypeName(AdEventType type);

}  // namespace services
