#pragma once

// Ads pacing, ad unit identifiers, the daily reminder and the debug switch. One record, read from
// JSON.
#include <string>
#include <string_view>

namespace game {

struct GameSettings {
    int first_inter = 200;
    int minInterDelay_factory_1 = 120;
    int minInterDelay_factory_2to6 = 30;
    // Ad unit identifiers; empty when the JSON has none.
    std::string rvAndrodMax;
    std::string rvIosMax;
    std::string interAndroidMax;
    std::string interIosMax;
    std::string bannerAndroidMax;
    std::string bannerIosMax;
    int allow_bannerinter = 1;
    int sendNotificationAt = 17;
    // Daily reminder texts; empty when the JSON has none.
    std::string notificationTitle;
    std::string notificationBody;
    int cheat_mode = 1;

    // Reads the record from its JSON text: missing keys keep the defaults above, unknown keys are
    // ignored. Throws std::invalid_argument naming the key when the text is not a JSON object or a
    // value has the wrong type.
    static GameSettings FromJson(std::string_view text);
    // The same without throwing: on failure `out` is left unchanged and `error` says why.
    static bool TryFromJson(std::string_view text, GameSettings& out, std::string& error);
};

}  // namespace game
