/*
 * Reads the ad, reminder and debug settings from JSON into a record that starts with the header's
 * defaults, and hands it over only when every key has been read.
 */
#include "game/rules/game_settings.h"

#include <exception>

#include "game/rules/tuning_json.h"

namespace game {

GameSettings GameSettings::FromJson(std::string_view text) {
    const TuningJson json(text, "GameSettings");
    GameSettings settings;
    // No range is passed for the numbers in this record, so code that uses them must not assume
    // one.
    json.Read("first_inter", settings.first_inter);
    json.Read("minInterDelay_factory_1", settings.minInterDelay_factory_1);
    json.Read("minInterDelay_factory_2to6", settings.minInterDelay_factory_2to6);
    json.Read("rvAndrodMax", settings.rvAndrodMax);
    json.Read("rvIosMax", settings.rvIosMax);
    json.Read("interAndroidMax", settings.interAndroidMax);
    json.Read("interIosMax", settings.interIosMax);
    json.Read("bannerAndroidMax", settings.bannerAndroidMax);
    json.Read("bannerIosMax", settings.bannerIosMax);
    // This switch is stored as an int, so the JSON has to give a number such as 1, its default.
    json.Read("allow_bannerinter", settings.allow_bannerinter);
    json.Read("sendNotificationAt", settings.sendNotificationAt);
    json.Read("notificationTitle", settings.notificationTitle);
    json.Read("notificationBody", settings.notificationBody);
    json.Read("cheat_mode", settings.cheat_mode);
    return settings;
}

bool GameSettings::TryFromJson(std::string_view text, GameSettings& out, std::string& error) {
    return TryRecordFromJson(text, out, error);
}

}  // namespace game
