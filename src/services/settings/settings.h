#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace services {

// Names of the build settings, so code never spells a key twice.
namespace setting_keys {
inline constexpr std::string_view kAdSdkKey = "ad_sdk_key";
inline constexpr std::string_view kAdInterstitialUnitId = "ad_interstitial_unit_id";
inline constexpr std::string_view kAdRewardedUnitId = "ad_rewarded_unit_id";
inline constexpr std::string_view kAdBannerUnitId = "ad_banner_unit_id";
inline constexpr std::string_view kAdSimSeed = "ad_sim_seed";
inline constexpr std::string_view kAdSimFillRate = "ad_sim_fill_rate";
inline constexpr std::string_view kAdSimLoadLatencySeconds = "ad_sim_load_latency_seconds";
inline constexpr std::string_view kAdSimLoadFailureRate = "ad_sim_load_failure_rate";
inline constexpr std::string_view kAdSimDisplayFailureRate = "ad_sim_display_failure_rate";
inline constexpr std::string_view kAdSimInterstitialCloseDelaySeconds =
    "ad_sim_interstitial_close_delay_seconds";
inline constexpr std::string_view kAdSimRewardedDurationSeconds = "ad_sim_rewarded_duration_seconds";
inline constexpr std::string_view kAdSimRewardedOutcome = "ad_sim_rewarded_outcome";
inline constexpr std::string_view kAttributionApiKey = "attribution_api_key";
inline constexpr std::string_view kLeaderboardId0 = "leaderboard_id_0";
inline constexpr std::string_view kLeaderboardId1 = "leaderboard_id_1";
inline constexpr std::string_view kLeaderboardId2 = "leaderboard_id_2";
inline constexpr std::string_view kLeaderboardId3 = "leaderboard_id_3";
inline constexpr std::string_view kAppIdentifier = "app_identifier";
inline constexpr std::string_view kAppVersion = "app_version";
inline constexpr std::string_view kMoreGamesUrl = "more_games_url";
inline constexpr std::string_view kPrivacyPolicyUrl = "privacy_policy_url";
inline constexpr std::string_view kMakerWebsiteUrl = "maker_website_url";
inline constexpr std::string_view kContactUrl = "contact_url";
inline constexpr std::string_view kRateStoreUrl = "rate_store_url";
inline constexpr std::string_view kRemoteConfigUrl = "remote_config_url";
inline constexpr std::string_view kRemoteConfigTimeoutSeconds = "remote_config_timeout_seconds";
inline constexpr std::string_view kAnalyticsUploadUrl = "analytics_upload_url";
inline constexpr std::string_view kAnalyticsUploadBatchSize = "analytics_upload_batch_size";
inline constexpr std::string_view kAnalyticsUploadIntervalSeconds = "analytics_upload_interval_seconds";
inline constexpr std::string_view kAnalyticsUploadQueueLimit = "analytics_upload_queue_limit";
inline constexpr std::string_view kAnalyticsEventFileLimitBytes = "analytics_event_file_limit_bytes";
inline constexpr std::string_view kMsaaSamples = "msaa_samples";
inline constexpr std::string_view kCheatMode = "cheat_mode";

// The outside pages the game may open (settings screen, rating prompt), in one list.
inline constexpr std::string_view kWebAddresses[] = {kMoreGamesUrl, kPrivacyPolicyUrl, kMakerWebsiteUrl,
                                                     kContactUrl, kRateStoreUrl};
inline constexpr std::string_view kLeaderboardIds[] = {kLeaderboardId0, kLeaderboardId1, kLeaderboardId2,
                                                       kLeaderboardId3};
}  // namespace setting_keys

// The build settings: identifiers, keys, outside addresses and the stand-in services' behaviour.
// Values come from assets/config/settings.json, then BELTBAY_<UPPER_SNAKE_KEY> environment
// variables, then command-line "key=value" pairs, each layer replacing the one before. Secrets
// (the ad SDK key, the attribution key, the leaderboard identifiers) can be read by the services that need
// them but never appear in DumpPublic() or in any log line written here.
class Settings {
  public:
    enum class Type { String, Int, Double, Bool };
    using Value = std::variant<std::string, std::int64_t, double, bool>;

    // Where a value came from, for the dump and for people reading the log.
    enum class Source { Default, File, Environment, CommandLine, Code };

    struct Definition {
        std::string_view key;
        Type type;
        bool secret;
        Value defaultValue;
        double minimum;  // numeric settings only; both inclusive
        double maximum;
        std::string_view meaning;
    };

    // Every known setting, with its type and the default used when no layer sets it. Keys,
    // identifiers and addresses have empty defaults: their values live in the settings file.
    static std::span<const Definition> Definitions();

    Settings();

    // Reads a settings file (a JSON object of key to value). Unknown keys, wrong types and values
    // out of range are logged and skipped; the other values are taken. Returns false when the file
    // is missing or not a JSON object, or when any entry was skipped.
    bool LoadFile(const std::filesystem::path& file);
    bool LoadJson(const nlohmann::json& object, Source source = Source::File);

    // Applies BELTBAY_<UPPER_SNAKE_KEY> for every known key found by the lookup (default: the
    // process environment). Returns false when a value was refused.
    using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;
    bool ApplyEnvironment();
    bool ApplyEnvironment(const EnvironmentLookup& lookup);

    // Applies "key=value" pairs (the --set command-line option). A pair without '=', with an
    // unknown key or with a value that does not parse or is out of range is logged and skipped.
    // Returns false when any pair was skipped.
    bool ApplyOverrides(std::span<const std::string> pairs);

    // The whole start-up chain: file, environment, then pairs. Returns false when any layer had a
    // fault; every valid value is still applied.
    bool LoadLayered(const std::filesystem::path& file, std::span<const std::string> pairs);

    // Sets one value from text, parsed by the key's type. Returns false (with a log line) when the
    // key is unknown or the text does not parse or is out of range.
    bool SetFromText(std::string_view key, std::string_view text, Source source);

    // Typed reads. Asking for an unknown key or with the wrong type is a programming error and
    // throws std::logic_error.
    const std::string& GetString(std::string_view key) const;
    std::int64_t GetInt(std::string_view key) const;
    double GetDouble(std::string_view key) const;
    bool GetBool(std::string_view key) const;

    bool IsSecret(std::string_view key) const;
    Source SourceOf(std::string_view key) const;

    // Every setting with its value, secrets replaced by "<secret>" (nothing of a secret shows,
    // not even whether or how long it is set). Safe to log.
    nlohmann::json DumpPublic() const;

    // The non-empty values of the secret settings, so writers of outside-facing files can refuse
    // to store them.
    std::vector<std::string> SecretValues() const;

    // The non-empty configured outside addresses (setting_keys::kWebAddresses).
    std::vector<std::string> WebAddresses() const;

    static std::string EnvironmentName(std::string_view key);

  private:
    struct Entry {
        const Definition* definition;
        Value value;
        Source source;
    };

    const Entry& Find(std::string_view key, Type type) const;
    Entry* FindMutable(std::string_view key);
    bool Accept(Entry& entry, Value value, Source source);

    std::vector<Entry> m_entries;
};

}  // namespace services
