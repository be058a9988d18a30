#include "services/remote_config/config_document.h"

#include <gtest/gtest.h>

#include <string>

#include "services/remote_config/config_address.h"
#include "services/remote_config/retry_after.h"

namespace {

using namespace std::chrono_literals;
using services::ConfigMap;
using services::ParseConfigDocument;

TEST(ConfigDocumentTest, ReadsAnObjectOfStrings) {
    const auto values =
        ParseConfigDocument(R"( {"GameData":"{\"UseSmartData\":true}", "empty":"", "é":"ü\n"} )");
    ASSERT_TRUE(values.has_value());
    EXPECT_EQ(*values, (ConfigMap{{"GameData", R"({"UseSmartData":true})"}, {"empty", ""}, {"é", "ü\n"}}));
    EXPECT_EQ(ParseConfigDocument("{}"), ConfigMap{});
    EXPECT_EQ(ParseConfigDocument(R"({"a":"1","a":"2"})"), (ConfigMap{{"a", "2"}}));
}

TEST(ConfigDocumentTest, RefusesEverythingElse) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::string cases[] = {
        "",
        "hello",
        "null",
        R"("text")",
        "42",
        R"(["a","b"])",
        R"({"a":1})",
        R"({"a":true})",
        R"({"a":null})",
        R"({"a":["x"]})",
        R"({"a":{"b":"c"}})",
        R"({"a":"b")",
        R"({"a":"b)",
        R"({"a":"b"} trailing)",
        R"({"a":"b"}{"c":"d"})",
        "{\"a\":\"\xff\xfe\"}",
        std::string("{\"a\":\"b\"}\0", 10),
        deep,
        R"({"a":)" + deep + "}",
    };
    for (const auto& body : cases) {
        SCOPED_TRACE(body.substr(0, 40));
        EXPECT_FALSE(ParseConfigDocument(body).has_value());
    }
}

TEST(ConfigDocumentTest, RefusesDocumentsOverTheSizeCap) {
    const std::string filler = "\"" + std::string(services::kMaxConfigDocumentBytes, 'x') + "\"";
    EXPECT_FALSE(ParseConfigDocument(R"({"a":)" + filler + "}").has_value());
    const std::string fits =
        std::string(R"({"a":")") + std::string(services::kMaxConfigDocumentBytes - 8, 'x') + "\"}";
    EXPECT_TRUE(ParseConfigDocument(fits).has_value());
}

TEST(ConfigDocumentTest, SerializedDocumentsReadBack) {
    const ConfigMap values{{"factory1_data", "{\"UnlockCost\":\"0\"}\n"}, {"quote\"key", "tab\there"}};
    EXPECT_EQ(ParseConfigDocument(services::SerializeConfigDocument(values)), values);
    // Bytes that are not UTF-8 cannot travel in JSON; they are replaced, never sent broken.
    const auto replaced = ParseConfigDocument(services::SerializeConfigDocument({{"k", "a\xff"}}));
    ASSERT_TRUE(replaced.has_value());
    EXPECT_EQ(replaced->at("k"), "a\xEF\xBF\xBD");
}

TEST(ConfigAddressTest, SplitsHttpAndHttpsAddresses) {
    struct Case {
        const char* url;
        bool https;
        const char* host;
        int port;
        const char* path;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080/config", false, "127.0.0.1", 8080, "/config"},
        {"HTTPS://config.example.org", true, "config.example.org", 443, "/"},
        {"http://example.org?v=2#part", false, "example.org", 80, "/?v=2"},
        {"https://[::1]:8443/a/b?x=1", true, "::1", 8443, "/a/b?x=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const auto address = services::ParseConfigAddress(c.url);
        ASSERT_TRUE(address.has_value());
        EXPECT_EQ(address->https, c.https);
        EXPECT_EQ(address->host, c.host);
        EXPECT_EQ(address->port, c.port);
        EXPECT_EQ(address->path, c.path);
    }
    EXPECT_EQ(services::ParseConfigAddress("http://h:81/secret?token=abc")->Origin(), "http://h:81");
    EXPECT_EQ(services::ParseConfigAddress("https://[::1]/")->Origin(), "https://[::1]:443");
}

TEST(ConfigAddressTest, RefusesUnusableAddresses) {
    for (const char* url :
         {"", "example.org", "ftp://example.org/", "http://", "http:///path", "http://:80/",
          "http://user:pw@example.org/", "http://example.org:0/", "http://example.org:65536/",
          "http://example.org:/", "http://example.org:8x/", "http://exa mple.org/",
          "http://example.org/a\r\nHost: evil", "http://[::1/", "http://[::1]x/", "http://bad!host/"}) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(services::ParseConfigAddress(url).has_value());
    }
}

TEST(RetryAfterTest, ReadsSecondsAndAllThreeDateForms) {
    using std::chrono::sys_days;
    const auto now = sys_days(std::chrono::year(1994) / 11 / 6) + 8h;
    const auto date = sys_days(std::chrono::year(1994) / 11 / 6) + 8h + 49min + 37s;
    EXPECT_EQ(services::ParseRetryAfter("120", now), now + 120s);
    EXPECT_EQ(services::ParseRetryAfter(" 0 ", now), now);
    EXPECT_EQ(services::ParseRetryAfter("Sun, 06 Nov 1994 08:49:37 GMT", now), date);
    EXPECT_EQ(services::ParseRetryAfter("Sunday, 06-Nov-94 08:49:37 GMT", now), date);
    EXPECT_EQ(services::ParseRetryAfter("Sun Nov  6 08:49:37 1994", now), date);
    EXPECT_EQ(services::ParseHttpDate("Mon, 29 Feb 2044 23:59:59 GMT"),
              sys_days(std::chrono::year(2044) / 2 / 29) + 23h + 59min + 59s);
}

TEST(RetryAfterTest, ClampsToNowAndToTheCap) {
    const auto now = std::chrono::sys_days(std::chrono::year(2030) / 1 / 1) + 0s;
    EXPECT_EQ(services::ParseRetryAfter("Sun, 06 Nov 1994 08:49:37 GMT", now), now);
    EXPECT_EQ(services::ParseRetryAfter("Fri, 01 Jan 2100 00:00:00 GMT", now),
              now + services::kMaxThrottlePeriod);
    EXPECT_EQ(services::ParseRetryAfter("86401", now), now + services::kMaxThrottlePeriod);
    EXPECT_EQ(services::ParseRetryAfter(std::string(400, '9'), now), now + services::kMaxThrottlePeriod);
}

TEST(RetryAfterTest, RefusesOtherTexts) {
    const auto now = std::chrono::system_clock::time_point{};
    for (const char* text :
         {"", "  ", "-5", "1.5", "12s", "soon", "Sun, 06 Nov 1994 08:49:37", "Sun, 31 Feb 1994 08:49:37 GMT",
          // Found by fuzzing: years the clock cannot hold overflowed the time arithmetic.
          "Sun, 06 Nov 0997 08:49:37 GMT", "Fri, 31 Dec 9999 23:59:59 GMT", "Sun Nov  6 08:49:37 2300",
          "Sun, 06 Nov 1994 24:00:00 GMT", "Sun, 06 Foo 1994 08:49:37 GMT", "Xyz, 06 Nov 1994 08:49:37 GMT",
          "Sun, 06 Nov 1994 08:49:37 GMT extra", "Sun Nov 6 08:49:37 1994"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(services::ParseRetryAfter(text, now).has_value());
    }
}

}  // namespace
