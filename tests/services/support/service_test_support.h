/*
 * Gives tests a disposable folder, a temporary swap of the process-wide spdlog logger, and small
 * file readers. The folder and the log capture undo their effect in their destructors, which is
 * why neither can be copied.
 */
#pragma once

// Helpers for the service tests: a private temporary folder and a capture of the debug log.

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace services::test {

class TempDir {
  public:
    TempDir() {
        // mkdtemp overwrites the X's in place, so it needs a writable string, which then holds the
        // real name.
        std::string pattern = (std::filesystem::temp_directory_path() / "beltbay-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        m_path = pattern;
    }
    ~TempDir() {
        // The error_code overload reports failure without throwing, which a destructor must not
        // do.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

  private:
    std::filesystem::path m_path;
};

// Replaces the default logger while alive, so a test can read what was logged.
class LogCapture {
  public:
    // Captures must end in reverse order of creation, or an older logger is restored too early.
    LogCapture() : m_previous(spdlog::default_logger()) {
        // The sink keeps a reference to m_stream, so its logger must not outlive this object.
        auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(m_stream);
        auto logger = std::make_shared<spdlog::logger>("capture", sink);
        logger->set_level(spdlog::level::trace);
        spdlog::set_default_logger(logger);
    }
    ~LogCapture() { spdlog::set_default_logger(m_previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string Text() const { return m_stream.str(); }

  private:
    std::ostringstream m_stream;
    std::shared_ptr<spdlog::logger> m_previous;
};

inline unsigned PermissionBits(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        // Cannot be mistaken for a real result, which is at most 0777.
        return 0xFFFF;
    }
    return info.st_mode & 0777;
}

inline std::vector<std::string> ReadLines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

inline std::string ReadText(const std::filesystem::path& file) {
    // A file that cannot be opened yields an empty text.
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::filesystem::path PackagedSettingsFile() {
    return std::filesystem::path(BELTBAY_SOURCE_ASSETS) / "config" / "settings.json";
}

}  // namespace services::test
