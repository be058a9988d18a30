/*
 * Keeps one entry per known setting and lets several layers of input overwrite the defaults. File
 * values pass through FromJson, environment and command-line values through ParseText; both paths
 * meet in Accept, which checks the range, stores the value with its source and decides what may be
 * logged. A refused value leaves the earlier one in place, so a fault costs one setting and not
 * the whole load. Layers have no stored rank: the last accepted write wins, so the order of the
 * calls sets the priority. The typed getters read the same entries and throw on a wrong key or
 * type.
 */
#include "services/settings/settings.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <stdexcept>

#include "engine/core/log.h"

namespace services {

namespace fs = std::filesystem;
namespace keys = setting_keys;

namespace {

constexpr double kNoLimit = std::numeric_limits<double>::infinity();

Settings::Definition Text(std::string_view key, std::string_view meaning, bool secret = false) {
    return {key, Settings::Type::String, secret, std::string{}, -kNoLimit, kNoLimit, meaning};
}
// The value has to be passed as a std::string. A bare literal would pick the overload above,
// because a pointer converts to bool by a built-in conversion, and the setting would become secret
// with an empty default.
Settings::Definition Text(std::string_view key, std::string_view meaning, std::string value) {
    return {key, Settings::Type::String, false, std::move(value), -kNoLimit, kNoLimit, meaning};
}
// The bounds are doubles for whole numbers too. Doubles hold whole numbers exactly up to 2^53, and
// the largest bound in the table, 9.0e15, lies just below that.
Settings::Definition Integer(std::string_view key, std::int64_t value, double lo, double hi,
                             std::string_view meaning) {
    return {key, Settings::Type::Int, false, value, lo, hi, meaning};
}
Settings::Definition Real(std::string_view key, double value, double lo, double hi,
                          std::string_view meaning) {
    return {key, Settings::Type::Double, false, value, lo, hi, meaning};
}

const std::vector<Settings::Definition>& AllDefinitions() {
    // Built on first use and constant afterwards, because each Entry keeps a pointer to its row. A
    // new setting needs a key constant in the header and a row here; reading a key without a row
    // throws.
    static const std::vector<Settings::Definition> definitions = {
        Text(keys::kAdSdkKey, "account key given to the ad-mediation SDK", true),
        Text(keys::kAdInterstitialUnitId, "interstitial ad unit before the tuning settings replace it"),
        Text(keys::kAdRewardedUnitId, "rewarded-video ad unit before the tuning settings replace it"),
        Text(keys::kAdBannerUnitId, "banner ad unit before the tuning settings replace it"),
        Integer(keys::kAdSimSeed, 1, 0, 9.0e15, "seed of the simulated ad network"),
        Real(keys::kAdSimFillRate, 0.9, 0, 1, "share of loads the simulated network fills"),
        Real(keys::kAdSimLoadLatencySeconds, 1.0, 0, 600, "real seconds a simulated load takes"),
        Real(keys::kAdSimLoadFailureRate, 0.05, 0, 1, "share of simulated loads that fail with an error"),
        Real(keys::kAdSimDisplayFailureRate, 0.02, 0, 1, "share of simulated shows that fail to display"),
        Real(keys::kAdSimInterstitialCloseDelaySeconds, 5.0, 0, 600,
             "real seconds before an interstitial card may be closed"),
        Real(keys::kAdSimRewardedDurationSeconds, 30.0, 0, 600,
             "real seconds a rewarded video runs before it grants its reward"),
        Text(keys::kAdSimRewardedOutcome,
             "how simulated rewarded videos end: complete, close_early (closed half-way) or fail",
             std::string{"complete"}),
        Text(keys::kAttributionApiKey, "attribution service key", true),
        Text(keys::kLeaderboardId0, "leaderboard 0 identifier", true),
        Text(keys::kLeaderboardId1, "leaderboard 1 identifier", true),
        Text(keys::kLeaderboardId2, "leaderboard 2 identifier", true),
        Text(keys::kLeaderboardId3, "leaderboard 3 identifier", true),
        Text(keys::kAppIdentifier, "application identifier (store package name)"),
        Text(keys::kAppVersion, "application version", std::string{BELTBAY_VERSION}),
        Text(keys::kMoreGamesUrl, "the maker's developer page in the app store"),
        Text(keys::kPrivacyPolicyUrl, "privacy-policy page"),
        Text(keys::kMakerWebsiteUrl, "the maker's web site"),
        Text(keys::kContactUrl, "the maker's contact page"),
        Text(keys::kRateStoreUrl, "the game's store page opened by the rating prompt"),
        Text(keys::kRemoteConfigUrl, "remote-configuration address; empty: packaged tuning only"),
        Real(keys::kRemoteConfigTimeoutSeconds, 5.0, 0.1, 600, "remote-configuration fetch timeout"),
        Text(keys::kAnalyticsUploadUrl, "address that receives event batches; empty: file only"),
        Integer(keys::kAnalyticsUploadBatchSize, 50, 1, 10000, "events per upload"),
        Real(keys::kAnalyticsUploadIntervalSeconds, 30.0, 0.1, 86400,
             "longest wait before a partial batch is sent"),
        Integer(keys::kAnalyticsUploadQueueLimit, 1000, 1, 1000000,
                "events held for upload before the oldest are dropped"),
        Integer(keys::kAnalyticsEventFileLimitBytes, 4 << 20, 4096, 1 << 30,
                "size of events.jsonl at which it moves to events.jsonl.1 and starts again"),
        // Off by default: on a software renderer 4x multisampling doubles the map view's frame time.
        Integer(keys::kMsaaSamples, 0, 0, 16, "multisampling of the window's picture; 0 or 1: none"),
        Integer(keys::kCheatMode, 0, 0, 1, "1: five quick taps on the version open the debug panel"),
    };
    return definitions;
}

const char* SourceName(Settings::Source source) {
    switch (source) {
        case Settings::Source::Default:
            return "default";
        case Settings::Source::File:
            return "file";
        case Settings::Source::Environment:
            return "environment";
        case Settings::Source::CommandLine:
            return "command line";
        case Settings::Source::Code:
            return "code";
    }
    // Reached only when a number outside the enum was cast to Source.
    return "unknown";
}

std::string Describe(const Settings::Value& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return v;
            } else if constexpr (std::is_same_v<T, bool>) {
                return v ? "true" : "false";
            } else {
                // The JSON writer prints a double in its short form, 0.9 rather than 0.900000.
                return nlohmann::json(v).dump();
            }
        },
        value);
}

// The whole text has to be used up. For an Int, "50x" and "5.0" stop early while " 50" and "+50"
// do not start, so all four give nullopt. from_chars ignores the locale, so the decimal sign is a
// point on any machine.
std::optional<Settings::Value> ParseText(Settings::Type type, std::string_view text) {
    switch (type) {
        case Settings::Type::String:
            return Settings::Value{std::string(text)};
        case Settings::Type::Int: {
            std::int64_t v = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
            if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) {
                return std::nullopt;
            }
            return Settings::Value{v};
        }
        case Settings::Type::Double: {
            double v = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
            // from_chars also reads "inf" and "nan"; isfinite turns them away.
            if (ec != std::errc{} || end != text.data() + text.size() || text.empty() || !std::isfinite(v)) {
                return std::nullopt;
            }
            return Settings::Value{v};
        }
        case Settings::Type::Bool:
            if (text == "true" || text == "1" || text == "yes" || text == "on") {
                return Settings::Value{true};
            }
            if (text == "false" || text == "0" || text == "no" || text == "off") {
                return Settings::Value{false};
            }
            return std::nullopt;
    }
    return std::nullopt;
}

// The JSON type has to fit the setting: the string "50" is no Int, and the number 1 is no Bool
// although ParseText takes the text "1" for one.
std::optional<Settings::Value> FromJson(Settings::Type type, const nlohmann::json& json) {
    switch (type) {
        case Settings::Type::String:
            if (json.is_string()) {
                return Settings::Value{json.get<std::string>()};
            }
            return std::nullopt;
        case Settings::Type::Int:
            if (json.is_number_integer()) {
                // is_number_integer is true for unsigned numbers as well. One above the int64
                // maximum would turn negative in the conversion below, so it is refused first.
                if (json.is_number_unsigned() &&
                    json.get<std::uint64_t>() >
                        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                    return std::nullopt;
                }
                return Settings::Value{json.get<std::int64_t>()};
            }
            if (json.is_number_float()) {
                const double d = json.get<double>();
                // A file may write 50.0 or 5e1 for 50, but not 50.5. The size limit keeps the cast
                // exact and within int64.
                if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15) {
                    return Settings::Value{static_cast<std::int64_t>(d)};
                }
            }
            return std::nullopt;
        case Settings::Type::Double:
            // Whole numbers count too, so 5 is read as 5.0.
            if (json.is_number()) {
                return Settings::Value{json.get<double>()};
            }
            return std::nullopt;
        case Settings::Type::Bool:
            if (json.is_boolean()) {
                return Settings::Value{json.get<bool>()};
            }
            return std::nullopt;
    }
    return std::nullopt;
}

// Strings and bools have no range and pass, so the content of a string is not judged here. Both
// bounds are inside: for a range of 0 to 1, the value 1 passes and 1.01 does not.
bool InRange(const Settings::Definition& d, const Settings::Value& value) {
    double number = 0;
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        number = static_cast<double>(*i);
    } else if (const auto* f = std::get_if<double>(&value)) {
        number = *f;
    } else {
        return true;
    }
    return std::isfinite(number) && number >= d.minimum && number <= d.maximum;
}

}  // namespace

std::span<const Settings::Definition> Settings::Definitions() {
    return AllDefinitions();
}

// From here on m_entries keeps its size and order, and each value holds the variant alternative
// its definition names. The getters rely on the second point, and pointers from FindMutable on the
// first.
Settings::Settings() {
    for (const auto& definition : AllDefinitions()) {
        m_entries.push_back(Entry{&definition, definition.defaultValue, Source::Default});
    }
}

std::string Settings::EnvironmentName(std::string_view key) {
    std::string name = "BELTBAY_";
    for (char c : key) {
        // Only a to z change, without regard to the locale: "leaderboard_id_0" gives
        // BELTBAY_LEADERBOARD_ID_0.
        name += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return name;
}

// For keys that come from outside, where an unknown name is an input fault to report, hence
// nullptr. Find serves keys written in code and throws instead.
Settings::Entry* Settings::FindMutable(std::string_view key) {
    for (auto& entry : m_entries) {
        if (entry.definition->key == key) {
            return &entry;
        }
    }
    return nullptr;
}

const Settings::Entry& Settings::Find(std::string_view key, Type type) const {
    for (const auto& entry : m_entries) {
        if (entry.definition->key == key) {
            if (entry.definition->type != type) {
                throw std::logic_error("setting read with the wrong type: " + std::string(key));
            }
            return entry;
        }
    }
    throw std::logic_error("unknown setting: " + std::string(key));
}

// Expects a value that already has the definition's type, as ParseText and FromJson deliver it;
// only the range is checked here. On refusal both the value and its source stay as they were.
bool Settings::Accept(Entry& entry, Value value, Source source) {
    const Definition& d = *entry.definition;
    if (!InRange(d, value)) {
        // The refused value of a secret is not repeated; the others help whoever mistyped them.
        if (d.secret) {
            engine::log::Warn("setting {} from {} refused: out of range", d.key, SourceName(source));
        } else {
            engine::log::Warn("setting {} from {} refused: {} is outside {}..{}", d.key, SourceName(source),
                              Describe(value), d.minimum, d.maximum);
        }
        return false;
    }
    entry.value = std::move(value);
    entry.source = source;
    // File values are not logged one by one; LoadFile writes a single line for them.
    if (source == Source::Environment || source == Source::CommandLine) {
        // Addresses may carry a token in their query: like secrets, their values stay out of the log.
        const std::string_view key = d.key;
        // Addresses are known by the ending of their key, so a new address setting has to end in
        // "_url" to stay out of the log. The size test comes first because the subtraction would
        // wrap for a shorter key.
        const bool isAddress = key.size() > 4 && key.substr(key.size() - 4) == "_url";
        if (d.secret || isAddress) {
            engine::log::Info("setting {} set from {}", d.key, SourceName(source));
        } else {
            // `value` has been moved from by now, so the text is taken from the entry.
            engine::log::Info("setting {} set from {} to {}", d.key, SourceName(source),
                              Describe(entry.value));
        }
    }
    return true;
}

bool Settings::LoadJson(const nlohmann::json& object, Source source) {
    if (!object.is_object()) {
        engine::log::Error("settings are not a JSON object");
        return false;
    }
    bool clean = true;
    for (const auto& [key, json] : object.items()) {
        Entry* entry = FindMutable(key);
        if (entry == nullptr) {
            engine::log::Warn("unknown setting {} ignored", key);
            clean = false;
            continue;
        }
        auto value = FromJson(entry->definition->type, json);
        if (!value) {
            engine::log::Warn("setting {} ignored: wrong type", key);
            clean = false;
            continue;
        }
        // Accept stands left of && so that it runs even after an earlier fault. The other way
        // round, the first bad entry would keep all later ones from being stored.
        clean = Accept(*entry, std::move(*value), source) && clean;
    }
    return clean;
}

bool Settings::LoadFile(const fs::path& file) {
    std::ifstream in(file);
    if (!in) {
        engine::log::Error("settings file {} cannot be read; built-in defaults are used", file.string());
        return false;
    }
    // With exceptions off, broken JSON comes back as a discarded value, which is tested next.
    const nlohmann::json object = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false,
                                                        /*ignore_comments=*/true);
    if (object.is_discarded()) {
        engine::log::Error("settings file {} is not valid JSON; built-in defaults are used", file.string());
        return false;
    }
    const bool clean = LoadJson(object, Source::File);
    // For anything but an object LoadJson has already logged an error. The line is still written
    // when single entries were skipped.
    if (object.is_object()) {
        engine::log::Info("settings loaded from {}", file.string());
    }
    return clean;
}

bool Settings::ApplyEnvironment() {
    return ApplyEnvironment([](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        // An unset variable gives nullptr and leaves the setting alone. One that is set but empty
        // is passed on: it clears a string setting and is refused for a number.
        if (value == nullptr) {
            return std::nullopt;
        }
        return std::string(value);
    });
}

bool Settings::ApplyEnvironment(const EnvironmentLookup& lookup) {
    bool clean = true;
    // Walks the known settings and asks for each name, so a misspelt BELTBAY_ variable is not
    // noticed. SetFromText changes entries in place and adds none, which keeps this loop valid.
    for (auto& entry : m_entries) {
        const std::string name = EnvironmentName(entry.definition->key);
        if (auto text = lookup(name)) {
            clean = SetFromText(entry.definition->key, *text, Source::Environment) && clean;
        }
    }
    return clean;
}

// Common path of the environment and command-line layers. The warning for text that does not parse
// names the key and the source but not the text.
bool Settings::SetFromText(std::string_view key, std::string_view text, Source source) {
    Entry* entry = FindMutable(key);
    if (entry == nullptr) {
        engine::log::Warn("unknown setting {} ignored", key);
        return false;
    }
    auto value = ParseText(entry->definition->type, text);
    if (!value) {
        engine::log::Warn("setting {} from {} refused: not a valid value", key, SourceName(source));
        return false;
    }
    return Accept(*entry, std::move(*value), source);
}

bool Settings::ApplyOverrides(std::span<const std::string> pairs) {
    bool clean = true;
    for (const auto& pair : pairs) {
        // The first '=' splits the pair, so a value may contain more of them: "app_version=a=b"
        // sets "a=b". "app_version=" sets an empty string, while "=5" has no key and is skipped.
        // If a key comes twice, the later valid pair wins.
        const auto eq = pair.find('=');
        if (eq == std::string::npos || eq == 0) {
            engine::log::Warn("--set expects key=value; an entry without a key was ignored");
            clean = false;
            continue;
        }
        clean = SetFromText(std::string_view(pair).substr(0, eq), std::string_view(pair).substr(eq + 1),
                            Source::CommandLine) &&
                clean;
    }
    return clean;
}

// The order of the three calls is the priority, and each call stands left of && so that a missing
// file does not stop the later layers. Say analytics_upload_batch_size is 50 in the file, 100 in
// the environment and 200 in a pair: the result is 200. With 20000 in the pair, which is above the
// limit of 10000, the 100 stays and the result is false.
bool Settings::LoadLayered(const fs::path& file, std::span<const std::string> pairs) {
    bool clean = LoadFile(file);
    clean = ApplyEnvironment() && clean;
    clean = ApplyOverrides(pairs) && clean;
    return clean;
}

// The reference points into the entry, so it lives as long as this object and shows a later change
// of the setting. Copy the string to keep the value of the moment.
const std::string& Settings::GetString(std::string_view key) const {
    return std::get<std::string>(Find(key, Type::String).value);
}
// Types are not converted on reading: GetDouble on an Int setting throws, and so does GetInt on a
// Double.
std::int64_t Settings::GetInt(std::string_view key) const {
    return std::get<std::int64_t>(Find(key, Type::Int).value);
}
double Settings::GetDouble(std::string_view key) const {
    return std::get<double>(Find(key, Type::Double).value);
}
// cheat_mode is an Int of 0 or 1, so it has to be read with GetInt.
bool Settings::GetBool(std::string_view key) const {
    return std::get<bool>(Find(key, Type::Bool).value);
}

bool Settings::IsSecret(std::string_view key) const {
    for (const auto& entry : m_entries) {
        if (entry.definition->key == key) {
            return entry.definition->secret;
        }
    }
    // Throws instead of returning false, so that a misspelt key cannot pass for a public setting.
    throw std::logic_error("unknown setting: " + std::string(key));
}

Settings::Source Settings::SourceOf(std::string_view key) const {
    for (const auto& entry : m_entries) {
        if (entry.definition->key == key) {
            return entry.source;
        }
    }
    throw std::logic_error("unknown setting: " + std::string(key));
}

nlohmann::json Settings::DumpPublic() const {
    nlohmann::json dump = nlohmann::json::object();
    for (const auto& entry : m_entries) {
        const std::string key(entry.definition->key);
        // The `continue` matters: without it the visit below would overwrite the placeholder with
        // the real value.
        if (entry.definition->secret) {
            dump[key] = "<secret>";
            continue;
        }
        // The visit keeps the JSON type, so numbers appear as numbers and not as text.
        std::visit([&](const auto& v) { dump[key] = v; }, entry.value);
    }
    return dump;
}

std::vector<std::string> Settings::SecretValues() const {
    std::vector<std::string> values;
    for (const auto& entry : m_entries) {
        if (entry.definition->secret) {
            // Works because the secrets in the table are all strings; a secret number would make
            // std::get throw here.
            const auto& text = std::get<std::string>(entry.value);
            // Empty text is contained in any text, so a search for it would match everything.
            if (!text.empty()) {
                values.push_back(text);
            }
        }
    }
    return values;
}

std::vector<std::string> Settings::WebAddresses() const {
    std::vector<std::string> addresses;
    // The list decides what counts as an outside page. remote_config_url and analytics_upload_url
    // are not in it, so they are left out of the result. A listed key needs a String row in the
    // table, or GetString throws.
    for (const auto key : keys::kWebAddresses) {
        const auto& address = GetString(key);
        if (!address.empty()) {
            addresses.push_back(address);
        }
    }
    return addresses;
}

}  // namespace services
