#include "services/analytics/jsonl_event_sink.h"

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "services/app/data_dir.h"
#include "services/app/private_file.h"
#include "services/app/utc_time.h"

namespace services {

namespace {

nlohmann::json ParametersJson(std::span<const EventParameter> parameters) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& parameter : parameters) {
        nlohmann::json entry;
        entry["name"] = parameter.name;
        entry["type"] = EventValueTypeName(parameter.value);
        std::visit([&](const auto& v) { entry["value"] = v; }, parameter.value);
        list.push_back(std::move(entry));
    }
    return list;
}

std::string Dump(const nlohmann::json& json) {
    // Invalid UTF-8 from a caller is replaced rather than thrown on.
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

JsonlEventSink::JsonlEventSink(const std::filesystem::path& dataDir, std::vector<std::string> secrets,
                               const EventUploadOptions& upload, Clock clock, std::uintmax_t fileLimit)
    : m_path(dataDir / kFileName), m_clock(std::move(clock)), m_fileLimit(fileLimit) {
    for (auto& secret : secrets) {
        if (!secret.empty()) {
            m_secrets.push_back(std::move(secret));
        }
    }
    if (!m_clock) {
        m_clock = [] { return std::chrono::system_clock::now(); };
    }
    if (EnsurePrivateDir(dataDir)) {
        m_fd = OpenPrivateAppend(m_path);
    }
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(m_path, error);
    m_fileSize = error ? 0 : size;
    m_uploader = EventUploader::Create(upload);
}

JsonlEventSink::~JsonlEventSink() {
    m_uploader.reset();
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

std::string JsonlEventSink::FormatLine(std::chrono::system_clock::time_point time, EventService service,
                                       std::string_view name, std::span<const EventParameter> parameters) {
    nlohmann::json line;
    line["time"] = FormatUtcIso8601(time);
    line["service"] = EventServiceName(service);
    line["name"] = std::string(name);
    line["parameters"] = ParametersJson(parameters);
    return Dump(line);
}

std::string JsonlEventSink::Scrub(std::string_view text) {
    for (const auto& secret : m_secrets) {
        if (text.find(secret) != std::string_view::npos) {
            if (!m_scrubLogged) {
                m_scrubLogged = true;
                engine::log::Warn("an event carried a secret setting; it was stored redacted");
            }
            return "<redacted>";
        }
    }
    return std::string(text);
}

void JsonlEventSink::RotateIfFull(std::size_t bytes) {
    if (m_fileSize == 0 || m_fileSize + bytes <= m_fileLimit) {
        return;
    }
    ::close(m_fd);
    std::error_code error;
    std::filesystem::rename(m_path, std::filesystem::path(m_path).replace_filename(kRotatedFileName), error);
    if (error) {
        // The file cannot be moved aside: it is started again rather than left to grow.
        std::filesystem::remove(m_path, error);
    }
    m_fd = OpenPrivateAppend(m_path);
    m_fileSize = 0;
    engine::log::Info("{} reached {} bytes; the older events moved to {}", kFileName, m_fileLimit,
                      kRotatedFileName);
}

void JsonlEventSink::Record(EventService service, std::string_view name,
                            std::span<const EventParameter> parameters) {
    std::vector<EventParameter> clean;
    clean.reserve(parameters.size());
    for (const auto& parameter : parameters) {
        EventParameter copy{Scrub(parameter.name), parameter.value};
        if (auto* text = std::get_if<std::string>(&copy.value)) {
            *text = Scrub(*text);
        }
        clean.push_back(std::move(copy));
    }
    std::string line = FormatLine(m_clock(), service, Scrub(name), clean);
    if (m_fd >= 0) {
        line += '\n';
        RotateIfFull(line.size());
        if (m_fd >= 0) {
            m_fileSize += line.size();
            if (!WriteAll(m_fd, line) && !m_writeFailed) {
                m_writeFailed = true;
                engine::log::Error("cannot append to {}; later events may be lost", m_path.string());
            }
        }
        line.pop_back();
    }
    if (m_uploader) {
        m_uploader->Enqueue(std::move(line));
    }
}

}  // namespace services
