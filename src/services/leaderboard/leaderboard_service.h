#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace services {

// The platform's leaderboard service. Results reach the callbacks on the main thread, through
// the main-thread queue, never during the call itself.
class LeaderboardService {
  public:
    using ResultHandler = std::function<void(bool success)>;

    virtual ~LeaderboardService() = default;

    // Signs in the local user; the handler learns whether it worked.
    virtual void SignInLocalUser(ResultHandler done) = 0;
    virtual bool IsSignedIn() const = 0;
    // The signed-in user's name; empty before a successful sign-in.
    virtual std::string LocalUserName() const = 0;

    // Reports a score to one of the configured leaderboards. Fails when nobody is signed in or
    // the identifier is not configured.
    virtual void ReportScore(std::int64_t score, const std::string& leaderboardId, ResultHandler done) = 0;
};

}  // namespace services
