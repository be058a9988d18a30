#include "services/remote_config/config_value_store.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using services::ConfigValueStore;
using services::FetchFailureReason;
using services::LastFetchStatus;
using services::ValueSource;

TEST(ConfigValueStoreTest, ActiveValueWinsOverDefaultWhichWinsOverStatic) {
    ConfigValueStore store;
    store.SetDefaults({{"both", "default"}, {"defaultOnly", "d"}});
    store.RecordSuccess({{"both", "remote"}, {"remoteOnly", "r"}}, {});

    struct Case {
        const char* key;
        const char* before;
        ValueSource before_source;
        const char* after;
        ValueSource after_source;
    };
    const Case cases[] = {
        {"both", "default", ValueSource::Default, "remote", ValueSource::Remote},
        {"defaultOnly", "d", ValueSource::Default, "d", ValueSource::Default},
        {"remoteOnly", "", ValueSource::Static, "r", ValueSource::Remote},
        {"neither", "", ValueSource::Static, "", ValueSource::Static},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(store.GetValue(c.key).string_value, c.before);
        EXPECT_EQ(store.GetValue(c.key).source, c.before_source);
    }
    EXPECT_TRUE(store.Activate());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(store.GetValue(c.key).string_value, c.after);
        EXPECT_EQ(store.GetValue(c.key).source, c.after_source);
    }
}

TEST(ConfigValueStoreTest, EmptyRemoteValueIsStillRemote) {
    ConfigValueStore store;
    store.SetDefaults({{"k", "default"}});
    store.RecordSuccess({{"k", ""}}, {});
    store.Activate();
    EXPECT_EQ(store.GetValue("k").string_value, "");
    EXPECT_EQ(store.GetValue("k").source, ValueSource::Remote);
}

TEST(ConfigValueStoreTest, ActivationReportsWhetherTheActiveValuesChanged) {
    ConfigValueStore store;
    EXPECT_FALSE(store.Activate()) << "nothing fetched yet";
    store.RecordSuccess({{"a", "1"}}, {});
    EXPECT_TRUE(store.Activate());
    EXPECT_FALSE(store.Activate());
    store.RecordSuccess({{"a", "1"}}, {});
    EXPECT_FALSE(store.Activate()) << "the same values again";
    store.RecordSuccess({{"a", "2"}}, {});
    EXPECT_TRUE(store.Activate());
    EXPECT_EQ(store.GetValue("a").string_value, "2");
    store.RecordSuccess({}, {});
    EXPECT_TRUE(store.Activate()) << "keys gone from the document are gone from the active values";
    EXPECT_EQ(store.GetValue("a").source, ValueSource::Static);
}

TEST(ConfigValueStoreTest, LastFetchInformationFollowsEachOutcome) {
    ConfigValueStore store;
    EXPECT_EQ(store.Info().last_fetch_status, LastFetchStatus::Pending);

    const auto t0 = std::chrono::system_clock::time_point{} + 1000s;
    store.RecordSuccess({{"a", "1"}}, t0);
    EXPECT_EQ(store.Info().last_fetch_status, LastFetchStatus::Success);
    EXPECT_EQ(store.Info().fetch_time, t0);

    store.MarkPending();
    EXPECT_EQ(store.Info().last_fetch_status, LastFetchStatus::Pending);
    store.RecordFailure(FetchFailureReason::Throttled, t0 + 60s);
    EXPECT_EQ(store.Info().last_fetch_status, LastFetchStatus::Failure);
    EXPECT_EQ(store.Info().last_fetch_failure_reason, FetchFailureReason::Throttled);
    EXPECT_EQ(store.Info().throttled_end_time, t0 + 60s);

    store.RecordFailure(FetchFailureReason::Invalid, {});
    EXPECT_EQ(store.Info().last_fetch_failure_reason, FetchFailureReason::Invalid);
    EXPECT_EQ(store.Info().fetch_time, t0) << "a failure keeps the time of the values it keeps";
    EXPECT_EQ(store.Fetched(), (services::ConfigMap{{"a", "1"}}));

    store.RecordCachedSuccess();
    EXPECT_EQ(store.Info().last_fetch_status, LastFetchStatus::Success);
    EXPECT_EQ(store.Info().last_fetch_failure_reason, FetchFailureReason::None);
}

}  // namespace
