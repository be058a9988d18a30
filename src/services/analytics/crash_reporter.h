#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/analytics/event_sink.h"

namespace services {

// The crash-reporting service. A report is one "crash" event carrying the message, the user
// identifier, the recent custom log lines and the custom keys:
//   "exception" — a caught exception the game reports;
//   "fatal"     — an exception nobody caught (when installed as the terminate handler).
class CrashReporter {
  public:
    static constexpr std::size_t kKeptLines = 16;

    explicit CrashReporter(EventSink& sink);
    ~CrashReporter();

    CrashReporter(const CrashReporter&) = delete;
    CrashReporter& operator=(const CrashReporter&) = delete;

    // A line kept for the next report (the last kKeptLines are kept).
    void Log(std::string_view line);
    void SetCustomKey(std::string_view key, EventValue value);
    void SetUserId(std::string_view id);

    void ReportException(std::string_view message);
    void ReportFatal(std::string_view message);

    // Reports an uncaught exception as "fatal" before the process ends. One reporter at a time;
    // the previous handler is restored when this reporter is destroyed.
    void InstallTerminateHandler();

  private:
    void Report(std::string_view name, std::string_view message);

    EventSink& m_sink;
    std::deque<std::string> m_lines;
    std::vector<std::pair<std::string, EventValue>> m_keys;
    std::string m_userId;
    bool m_installed = false;
};

}  // namespace services
