/*
 * Checks which addresses the headless app facilities agree to open, and what they take from the
 * settings. An address is accepted if it equals one of the configured web addresses or is the
 * store link for the app's own identifier; accepted ones are recorded, others are refused with a
 * log line. The settings have to be loaded and overridden before the facilities are built, because
 * the store address is checked at that point.
 */
#include "services/app/headless_app_facilities.h"

#include <gtest/gtest.h>

#include "services/settings/settings.h"
#include "services/support/service_test_support.h"

namespace services {
namespace {

namespace keys = setting_keys;

// Uses EXPECT because the fatal checks work only in functions that return void. A failed load is
// reported and the test runs on.
Settings Packaged() {
    Settings settings;
    EXPECT_TRUE(settings.LoadFile(test::PackagedSettingsFile()));
    return settings;
}

TEST(AppFacilitiesTest, OpensOnlyTheConfiguredPages) {
    const Settings settings = Packaged();
    HeadlessAppFacilities app(settings);
    std::vector<std::string> expected;
    for (const auto key : keys::kWebAddresses) {
        const std::string& address = settings.GetString(key);
        EXPECT_TRUE(app.OpenUrl(address)) << key;
        expected.push_back(address);
    }
    // Same addresses in the same order, each recorded once.
    EXPECT_EQ(app.OpenedUrls(), expected);
    EXPECT_TRUE(app.OpenUrl("market://details?id=" + app.Identifier()));
}

TEST(AppFacilitiesTest, RefusesEverythingElseWithALogLine) {
    const Settings settings = Packaged();
    const std::string privacy = settings.GetString(keys::kPrivacyPolicyUrl);
    // One character more, one less, a leading space and a trailing newline show that the whole
    // text has to match, not a prefix or a trimmed form. The last entry is a store link for a
    // different identifier.
    const std::string refused[] = {
        "",
        "https://evil.example/",
        privacy + "x",
        privacy.substr(0, privacy.size() - 1),
        " " + privacy,
        privacy + "\n",
        "; xdg-open https://evil.example",
        "file:///etc/passwd",
        "javascript:alert(1)",
        "market://details?id=com.other.game",
    };
    for (const auto& address : refused) {
        SCOPED_TRACE(address);
        // A new capture for each address, so the log line cannot come from an earlier one.
        test::LogCapture log;
        HeadlessAppFacilities app(settings);
        EXPECT_FALSE(app.OpenUrl(address));
        EXPECT_TRUE(app.OpenedUrls().empty());
        EXPECT_NE(log.Text().find("refused to open an address"), std::string::npos);
        // An empty text is found in any log, so the search would say nothing.
        if (!address.empty()) {
            EXPECT_EQ(log.Text().find(address), std::string::npos) << "the refused text is not echoed";
        }
    }
}

TEST(AppFacilitiesTest, EmptyAddressSettingsOpenNothing) {
    Settings settings;  // no file: every address is empty
    HeadlessAppFacilities app(settings);
    // Comparing with the settings alone would accept this, as an empty address equals an empty
    // setting.
    EXPECT_FALSE(app.OpenUrl(""));
    EXPECT_FALSE(app.IsAllowedUrl(""));
}

TEST(AppFacilitiesTest, VersionIdentifierAndQuitComeFromTheSettings) {
    Settings settings = Packaged();
    const std::vector<std::string> pairs = {"app_identifier=com.example.other", "app_version=9.9.9"};
    ASSERT_TRUE(settings.ApplyOverrides(pairs));
    // Has to exist before the facilities do, because the message is written while they are
    // constructed.
    test::LogCapture log;
    HeadlessAppFacilities app(settings);
    EXPECT_EQ(app.Identifier(), "com.example.other");
    EXPECT_EQ(app.Version(), "9.9.9");
    // The store page setting no longer matches the identifier: said once, at start.
    EXPECT_NE(log.Text().find("rate_store_url does not match"), std::string::npos);
    EXPECT_FALSE(app.QuitRequested());
    app.Quit();
    EXPECT_TRUE(app.QuitRequested());
}

}  // namespace
}  // namespace services
