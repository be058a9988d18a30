/*
 * Turns each event into one JSON line, appends it to a size-capped file and, when an uploader
 * exists, queues a copy for sending. Record builds the line in a shared writer, replacing texts
 * that contain a secret, then rotates the file if needed before writing. The file and the upload
 * work independently, so events can still be sent when the file could not be opened.
 */
#include "services/analytics/jsonl_event_sink.h"

#include <unistd.h>

#include "engine/core/log.h"
#include "services/app/data_dir.h"
#include "services/app/private_file.h"
#include "services/app/utc_time.h"

namespace services {

JsonlEventSink::JsonlEventSink(const std::filesystem::path& dataDir, std::vector<std::string> secrets,
                               const EventUploadOptions& upload, Clock clock, std::uintmax_t fileLimit)
    : m_path(dataDir / kFileName), m_clock(std::move(clock)), m_fileLimit(fileLimit) {
    for (auto& secret : secrets) {
        // An empty secret would be found in every text and redact them all.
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
    // Counts what earlier runs left in the file, so the limit holds across restarts.
    m_fileSize = error ? 0 : size;
    m_uploader = EventUploader::Create(upload);
}

JsonlEventSink::~JsonlEventSink() {
    // This joins the upload thread, so it can wait for the last requests.
    m_uploader.reset();
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

std::string_view JsonlEventSink::Build(EventLineWriter& writer, std::chrono::system_clock::time_point time,
                                       EventService service, std::string_view name,
                                       std::span<const EventParameter> parameters, JsonlEventSink* scrub) {
    // The result views either the caller's text or a string literal, so no temporary is left
    // dangling.
    const auto clean = [scrub](std::string_view text) {
        return scrub != nullptr ? scrub->Scrub(text) : text;
    };
    writer.Begin(clean(name));
    for (const auto& parameter : parameters) {
        const std::string_view parameterName = clean(parameter.name);
        if (const auto* text = std::get_if<std::string>(&parameter.value)) {
            writer.AddText(parameterName, clean(*text));
        } else if (const auto* number = std::get_if<std::int64_t>(&parameter.value)) {
            writer.AddNumber(parameterName, *number);
        } else {
            writer.AddNumber(parameterName, std::get<double>(parameter.value));
        }
    }
    UtcIso8601Text text;
    return writer.End(service, FormatUtcIso8601(time, text));
}

std::string JsonlEventSink::FormatLine(std::chrono::system_clock::time_point time, EventService service,
                                       std::string_view name, std::span<const EventParameter> parameters) {
    EventLineWriter writer;
    const std::string_view line = Build(writer, time, service, name, parameters, nullptr);
    return std::string(line.substr(0, line.size() - 1));
}

std::string_view JsonlEventSink::Scrub(std::string_view text) {
    for (const auto& secret : m_secrets) {
        // A match anywhere replaces the whole text, not just the matching part.
        if (text.find(secret) != std::string_view::npos) {
            if (!m_scrubLogged) {
                m_scrubLogged = true;
                engine::log::Warn("an event carried a secret setting; it was stored redacted");
            }
            return "<redacted>";
        }
    }
    return text;
}

void JsonlEventSink::RotateIfFull(std::size_t bytes) {
    // With limit 100 and 90 bytes stored, a line of 10 still fits and one of 11 rotates. An empty
    // file is never rotated, so a line longer than the limit is written to it whole.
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
    // The view points into m_writer's buffer and lasts until the next event, which is why the
    // uploader gets its own copy.
    const std::string_view line = Build(m_writer, m_clock(), service, name, parameters, this);
    if (m_fd >= 0) {
        RotateIfFull(line.size());
        // Tested again because rotation reopens the file and that may have failed.
        if (m_fd >= 0) {
            m_fileSize += line.size();
            // The write comes first in the condition, so it is tried for each event; only the
            // error message is limited to once.
            if (!WriteAll(m_fd, line) && !m_writeFailed) {
                m_writeFailed = true;
                engine::log::Error("cannot append to {}; later events may be lost", m_path.string());
            }
        }
    }
    if (m_uploader) {
        // The newline is left off because the uploader adds one per line.
        m_uploader->Enqueue(std::string(line.substr(0, line.size() - 1)));
    }
}

}  // namespace services
