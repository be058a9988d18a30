/*
 * Collects context for a crash (recent log lines, custom keys, a user id) and hands each report to
 * the event sink as one event. Caught and fatal reports share one path and differ only in the
 * event name. An uncaught exception arrives through the terminate handler, which finds its
 * reporter by a file-level pointer that installing sets and destruction clears.
 */
#include "services/analytics/crash_reporter.h"

#include <cstdlib>
#include <exception>

namespace services {

namespace {

// Process-wide by nature: a process has one terminate handler, so one reporter (the program's, not
// a world's) hears an uncaught exception.
CrashReporter* g_terminateReporter = nullptr;
std::terminate_handler g_previousHandler = nullptr;

[[noreturn]] void OnTerminate() {
    if (g_terminateReporter != nullptr) {
        // The pointer is cleared first, so a second terminate during the report goes straight to
        // abort instead of reporting again.
        CrashReporter* reporter = std::exchange(g_terminateReporter, nullptr);
        std::string message = "terminate called without an active exception";
        if (const auto current = std::current_exception()) {
            try {
                // Rethrowing is how the stored exception's text is reached; the catch-all keeps
                // other types from leaving the handler.
                std::rethrow_exception(current);
            } catch (const std::exception& e) {
                message = e.what();
            } catch (...) {
                message = "unknown exception";
            }
        }
        reporter->ReportFatal(message);
    }
    std::abort();
}

}  // namespace

CrashReporter::CrashReporter(EventSink& sink) : m_sink(sink) {}

CrashReporter::~CrashReporter() {
    if (m_installed && g_terminateReporter == this) {
        g_terminateReporter = nullptr;
        std::set_terminate(g_previousHandler);
    }
}

void CrashReporter::InstallTerminateHandler() {
    g_terminateReporter = this;
    // On a repeated call set_terminate would return OnTerminate itself, and the saved handler
    // would be overwritten.
    if (!m_installed) {
        g_previousHandler = std::set_terminate(OnTerminate);
    }
    m_installed = true;
}

void CrashReporter::Log(std::string_view line) {
    // Trimming before adding holds the size at 16: the 17th line pushes out the first.
    if (m_lines.size() == kKeptLines) {
        m_lines.pop_front();
    }
    m_lines.emplace_back(line);
}

void CrashReporter::SetCustomKey(std::string_view key, EventValue value) {
    for (auto& [name, stored] : m_keys) {
        if (name == key) {
            stored = std::move(value);
            return;
        }
    }
    m_keys.emplace_back(std::string(key), std::move(value));
}

void CrashReporter::SetUserId(std::string_view id) {
    m_userId = id;
}

void CrashReporter::ReportException(std::string_view message) {
    Report("exception", message);
}
void CrashReporter::ReportFatal(std::string_view message) {
    Report("fatal", message);
}

// Nothing is cleared afterwards, so a later report carries the same lines and keys again.
void CrashReporter::Report(std::string_view name, std::string_view message) {
    std::vector<EventParameter> parameters;
    parameters.push_back(EventParameter::String("message", std::string(message)));
    if (!m_userId.empty()) {
        parameters.push_back(EventParameter::String("user_id", m_userId));
    }
    if (!m_lines.empty()) {
        std::string log;
        for (const auto& line : m_lines) {
            if (!log.empty()) {
                log += '\n';
            }
            log += line;
        }
        parameters.push_back(EventParameter::String("log", std::move(log)));
    }
    for (const auto& [key, value] : m_keys) {
        // The prefix keeps a custom key named "log" apart from the log parameter above.
        parameters.push_back(EventParameter{"key." + key, value});
    }
    m_sink.Record(EventService::Crash, name, parameters);
}

}  // namespace services
