/*
 * Checks how a setting's value is resolved from four sources in rising order of strength: built-in
 * default, JSON file, environment, command-line pairs. Tests build a fresh Settings, feed it
 * through LoadFile, ApplyEnvironment and ApplyOverrides, then read values back by key, some with
 * the source that supplied them. Environment variables come from a lookup function handed in, so
 * the process's real ones play no part. The secrecy tests also hold a LogCapture, which must exist
 * before the calls whose output they search.
 */
#include "services/settings/settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "services/support/service_test_support.h"

namespace services {
namespace {

namespace keys = setting_keys;
using test::LogCapture;
using test::TempDir;

// The stream is a temporary, so the file is flushed and closed when the statement ends and can be
// loaded on the next line. An existing file is truncated, which lets a test reuse one path.
void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path) << text;
}

// The closure owns the map, so the lookup stays valid after the argument is gone. A name that is
// absent gives nullopt, which keeps "not set" distinct from "set to an empty text".
Settings::EnvironmentLookup FakeEnvironment(std::map<std::string, std::string> values) {
    return [values = std::move(values)](const std::string& name) -> std::optional<std::string> {
        if (auto it = values.find(name); it != values.end()) {
            return it->second;
        }
        return std::nullopt;
    };
}

TEST(SettingsTest, DefaultsHoldTheDocumentedBehaviourAndNoKeys) {
    const Settings settings;
    EXPECT_DOUBLE_EQ(settings.GetDouble(keys::kRemoteConfigTimeoutSeconds), 5.0);
    EXPECT_EQ(settings.GetString(keys::kRemoteConfigUrl), "");
    EXPECT_EQ(settings.GetString(keys::kAnalyticsUploadUrl), "");
    EXPECT_DOUBLE_EQ(settings.GetDouble(keys::kAdSimFillRate), 0.9);
    EXPECT_EQ(settings.GetString(keys::kAppVersion), BELTBAY_VERSION);
    // Keys and identifiers come only from the settings file, never from code.
    EXPECT_EQ(settings.GetString(keys::kAdSdkKey), "");
    EXPECT_EQ(settings.GetString(keys::kAttributionApiKey), "");
    EXPECT_TRUE(settings.WebAddresses().empty());
    // An empty value could also have been set by a layer; the source shows that none did.
    EXPECT_EQ(settings.SourceOf(keys::kAdSdkKey), Settings::Source::Default);
}

TEST(SettingsTest, PackagedFileHoldsEverySettingAndLoadsClean) {
    const auto path = test::PackagedSettingsFile();
    const auto object = nlohmann::json::parse(test::ReadText(path));
    for (const auto& definition : Settings::Definitions()) {
        EXPECT_TRUE(object.contains(std::string(definition.key))) << definition.key;
    }
    Settings settings;
    // Stops the test on failure, since the checks below would otherwise read defaults and bury the
    // cause.
    ASSERT_TRUE(settings.LoadFile(path));
    EXPECT_EQ(settings.GetString(keys::kAppVersion), BELTBAY_VERSION) << "settings.json is behind the build";
    // Comparing lengths means a failure prints two numbers and not the key itself.
    EXPECT_EQ(settings.GetString(keys::kAdSdkKey).size(), 86u);
    EXPECT_EQ(settings.GetString(keys::kAttributionApiKey).size(), 32u);
    for (const auto key : keys::kLeaderboardIds) {
        EXPECT_EQ(settings.GetString(key).size(), 18u) << key;
    }
    EXPECT_EQ(settings.WebAddresses().size(), std::size(keys::kWebAddresses));
    // The store address repeats the app identifier, so the two entries in the file must change
    // together.
    EXPECT_EQ(settings.GetString(keys::kRateStoreUrl),
              "market://details?id=" + settings.GetString(keys::kAppIdentifier));
}

TEST(SettingsTest, LaterLayersWin) {
    TempDir dir;
    const auto file = dir.Path() / "settings.json";
    // 0.5 and 7 differ from the defaults 0.9 and 1, so reading them back proves the file was used.
    WriteFile(file, R"({"ad_sim_fill_rate": 0.5, "ad_sim_seed": 7, "contact_url": "https://file.example/"})");

    struct Case {
        const char* name;
        std::map<std::string, std::string> environment;
        std::vector<std::string> pairs;
        double fill;
        Settings::Source source;
    };
    // The fill rate climbs with each stronger layer: 0.5 from the file, 0.6 from the environment,
    // 0.7 from the command line. The last case repeats a key within one layer, where the later
    // pair counts.
    const Case cases[] = {
        {"file only", {}, {}, 0.5, Settings::Source::File},
        {"environment over file",
         {{"BELTBAY_AD_SIM_FILL_RATE", "0.6"}},
         {},
         0.6,
         Settings::Source::Environment},
        {"command line over environment",
         {{"BELTBAY_AD_SIM_FILL_RATE", "0.6"}},
         {"ad_sim_fill_rate=0.7"},
         0.7,
         Settings::Source::CommandLine},
        {"last pair wins",
         {},
         {"ad_sim_fill_rate=0.1", "ad_sim_fill_rate=0.2"},
         0.2,
         Settings::Source::CommandLine},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings settings;
        ASSERT_TRUE(settings.LoadFile(file));
        // An empty environment or an empty pair list must also return true: having nothing to
        // apply is no fault.
        ASSERT_TRUE(settings.ApplyEnvironment(FakeEnvironment(c.environment)));
        ASSERT_TRUE(settings.ApplyOverrides(c.pairs));
        EXPECT_DOUBLE_EQ(settings.GetDouble(keys::kAdSimFillRate), c.fill);
        EXPECT_EQ(settings.SourceOf(keys::kAdSimFillRate), c.source);
        // Untouched by the later layers.
        EXPECT_EQ(settings.GetInt(keys::kAdSimSeed), 7);
        EXPECT_EQ(settings.GetString(keys::kContactUrl), "https://file.example/");
    }
}

TEST(SettingsTest, RefusedOverridesLeaveTheValueAndReportAFault) {
    struct Case {
        std::string pair;
    };
    // "nan" needs its own case because it parses as a floating-point number and compares false
    // with both bounds, so a plain "below minimum or above maximum" test would accept it.
    const Case cases[] = {
        {"ad_sim_fill_rate=1.5"},  // out of range
        {"ad_sim_fill_rate=-0.1"},
        {"ad_sim_fill_rate=abc"},
        {"ad_sim_fill_rate=0.5x"},
        {"ad_sim_fill_rate="},
        {"ad_sim_fill_rate=nan"},
        {"ad_sim_fill_rate"},
        {"=0.5"},
        {"no_such_key=1"},
        {"ad_sim_seed=1.5"},
        {"ad_sim_seed=-3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pair);
        Settings settings;
        const std::vector<std::string> pairs = {c.pair, "contact_url=https://ok.example/"};
        // False means that at least one pair was refused, not that nothing changed; the second
        // pair still takes effect.
        EXPECT_FALSE(settings.ApplyOverrides(pairs));
        EXPECT_DOUBLE_EQ(settings.GetDouble(keys::kAdSimFillRate), 0.9);
        EXPECT_EQ(settings.GetInt(keys::kAdSimSeed), 1);
        // The valid pair after the bad one is still applied.
        EXPECT_EQ(settings.GetString(keys::kContactUrl), "https://ok.example/");
    }
}

TEST(SettingsTest, ValueMayContainEqualsSign) {
    Settings settings;
    // Only the first equals sign separates key from value. Splitting at the last one would leave
    // just "d" as the value.
    const std::vector<std::string> pairs = {"privacy_policy_url=https://x.example/p?a=b&c=d"};
    ASSERT_TRUE(settings.ApplyOverrides(pairs));
    EXPECT_EQ(settings.GetString(keys::kPrivacyPolicyUrl), "https://x.example/p?a=b&c=d");
}

TEST(SettingsTest, BadFileEntriesAreSkippedAndTheRestIsTaken) {
    TempDir dir;
    const auto file = dir.Path() / "settings.json";
    WriteFile(file, R"({"ad_sim_fill_rate": "high", "unknown_key": 1, "ad_sim_seed": 4.0,
                       "ad_sim_load_latency_seconds": 2, "app_identifier": 5})");
    Settings settings;
    // One refused entry makes the result false, yet the good entries stay loaded. The latency 2
    // shows that a whole number is accepted for a double.
    EXPECT_FALSE(settings.LoadFile(file));
    EXPECT_DOUBLE_EQ(settings.GetDouble(keys::kAdSimFillRate), 0.9);
    EXPECT_EQ(settings.GetInt(keys::kAdSimSeed), 4);  // a whole double is a valid integer
    EXPECT_DOUBLE_EQ(settings.GetDouble(keys::kAdSimLoadLatencySeconds), 2.0);
    EXPECT_EQ(settings.GetString(keys::kAppIdentifier), "");

    // Well-formed JSON whose top level is not an object, then malformed text, then a missing file:
    // each reports false instead of throwing.
    WriteFile(file, "[1, 2]");
    EXPECT_FALSE(Settings().LoadFile(file));
    WriteFile(file, "{ not json");
    EXPECT_FALSE(Settings().LoadFile(file));
    EXPECT_FALSE(Settings().LoadFile(dir.Path() / "missing.json"));
}

TEST(SettingsTest, SecretsNeverShowInTheDumpOrTheLog) {
    const std::string envKey = "ENVIRONMENT-SDK-KEY-SHOULD-NOT-LEAK";
    const std::string cliKey = "COMMANDLINEATTRIBUTIONKEY0000042";
    // Declared before the settings so that lines logged while loading the file are captured too.
    LogCapture log;
    Settings settings;
    ASSERT_TRUE(settings.LoadFile(test::PackagedSettingsFile()));
    // The file's secrets must be copied now, because the overrides below replace them and they
    // could not be searched for afterwards.
    const std::string fileSdkKey = settings.GetString(keys::kAdSdkKey);
    const std::string fileAttributionKey = settings.GetString(keys::kAttributionApiKey);
    std::vector<std::string> fileBoardIds;
    for (const auto key : keys::kLeaderboardIds) {
        fileBoardIds.push_back(settings.GetString(key));
    }
    // Taken while the file's keys are in force; the second dump covers the state after the
    // overrides.
    const std::string dumpBefore = settings.DumpPublic().dump();

    ASSERT_TRUE(settings.ApplyEnvironment(FakeEnvironment({{"BELTBAY_AD_SDK_KEY", envKey}})));
    const std::vector<std::string> pairs = {"attribution_api_key=" + cliKey};
    ASSERT_TRUE(settings.ApplyOverrides(pairs));
    EXPECT_EQ(settings.GetString(keys::kAdSdkKey), envKey);
    EXPECT_EQ(settings.GetString(keys::kAttributionApiKey), cliKey);

    const auto dump = settings.DumpPublic();
    const std::string dumpText = dump.dump();
    for (const auto& secret : {envKey, cliKey, fileSdkKey, fileAttributionKey}) {
        EXPECT_EQ(dumpText.find(secret), std::string::npos);
        EXPECT_EQ(dumpBefore.find(secret), std::string::npos);
        EXPECT_EQ(log.Text().find(secret), std::string::npos);
    }
    for (const auto& id : fileBoardIds) {
        EXPECT_EQ(dumpText.find(id), std::string::npos) << id;
    }
    for (const auto key : keys::kLeaderboardIds) {
        EXPECT_TRUE(settings.IsSecret(key)) << key;
        // The dump is const, and nlohmann's const operator[] requires the key to exist, so a
        // secret has to be masked in place and not dropped.
        EXPECT_EQ(dump[std::string(key)], "<secret>") << key;
    }
    EXPECT_EQ(dump[std::string(keys::kAdSdkKey)], "<secret>");
    EXPECT_EQ(dump[std::string(keys::kAttributionApiKey)], "<secret>");
    EXPECT_TRUE(settings.IsSecret(keys::kAdSdkKey));
    EXPECT_FALSE(settings.IsSecret(keys::kAppIdentifier));
    // Non-secret values are in the dump, and the override was logged by name.
    EXPECT_EQ(dump[std::string(keys::kAppIdentifier)], settings.GetString(keys::kAppIdentifier));
    EXPECT_NE(log.Text().find("attribution_api_key set from command line"), std::string::npos);

    const auto secrets = settings.SecretValues();
    // The two service keys plus one per leaderboard id; marking another setting as secret changes
    // this sum.
    EXPECT_EQ(secrets.size(), 2u + std::size(keys::kLeaderboardIds));
}

TEST(SettingsTest, AddressesSetFromOutsideAreNotEchoedToTheLog) {
    LogCapture log;
    Settings settings;
    // An address can carry a token in its query, so the log may name the setting but not show its
    // value.
    const std::vector<std::string> pairs = {"remote_config_url=https://config.example/doc?token=abc123"};
    ASSERT_TRUE(settings.ApplyOverrides(pairs));
    EXPECT_EQ(settings.GetString("remote_config_url"), "https://config.example/doc?token=abc123");
    EXPECT_EQ(log.Text().find("abc123"), std::string::npos);
    EXPECT_NE(log.Text().find("remote_config_url set from command line"), std::string::npos);
}

TEST(SettingsTest, ReadingWithTheWrongTypeOrAnUnknownKeyIsAProgrammingError) {
    const Settings settings;
    // The fill rate is a double; asking for an integer throws where a silent conversion would turn
    // 0.9 into 0.
    EXPECT_THROW(settings.GetInt(keys::kAdSimFillRate), std::logic_error);
    EXPECT_THROW(settings.GetString("no_such_key"), std::logic_error);
}

TEST(SettingsTest, EnvironmentNamesAreUpperSnake) {
    // The name is the key in capitals behind a fixed prefix, as ad_sim_fill_rate becomes
    // BELTBAY_AD_SIM_FILL_RATE.
    EXPECT_EQ(Settings::EnvironmentName(keys::kAdSdkKey), "BELTBAY_AD_SDK_KEY");
    EXPECT_EQ(Settings::EnvironmentName(keys::kLeaderboardId3), "BELTBAY_LEADERBOARD_ID_3");
}

}  // namespace
}  // namespace services
