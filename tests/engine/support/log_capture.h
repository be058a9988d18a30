#pragma once

// Captures the engine's debug log for the life of the object, so a test can check its lines.
#include <cstddef>
#include <memory>
#include <sstream>
#include <string>

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

namespace testsupport {

class LogCapture {
  public:
    LogCapture()
        : m_sink(std::make_shared<spdlog::sinks::ostream_sink_mt>(m_text)),
          m_previous(spdlog::default_logger()) {
        auto logger = std::make_shared<spdlog::logger>("capture", m_sink);
        logger->set_level(spdlog::level::trace);
        spdlog::set_default_logger(logger);
    }
    ~LogCapture() { spdlog::set_default_logger(m_previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string text() const { return m_text.str(); }
    void Clear() { m_text.str(""); }
    int lines() const {
        const std::string t = m_text.str();
        int n = 0;
        for (char c : t) {
            n += c == '\n' ? 1 : 0;
        }
        return n;
    }
    bool Contains(const std::string& s) const { return m_text.str().find(s) != std::string::npos; }
    // How many times `s` appears in what was logged.
    int Count(const std::string& s) const {
        const std::string t = m_text.str();
        int n = 0;
        for (std::size_t at = t.find(s); at != std::string::npos; at = t.find(s, at + 1)) {
            ++n;
        }
        return n;
    }

  private:
    std::ostringstream m_text;
    std::shared_ptr<spdlog::sinks::ostream_sink_mt> m_sink;
    std::shared_ptr<spdlog::logger> m_previous;
};

}  // namespace testsupport
