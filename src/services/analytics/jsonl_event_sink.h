#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "services/analytics/event_line_writer.h"
#include "services/analytics/event_sink.h"
#include "services/analytics/event_uploader.h"

namespace services {

// The real stand-in for the outside services: every event becomes one JSON line appended to
// events.jsonl in the data folder (owner-only), and is optionally sent on in batches:
//   {"time":"2024-05-01T17:00:00.000Z","service":"analytics","name":"upgrade_feature",
//    "parameters":[{"name":"unlock_type","type":"string","value":"worker_speed_buy"},
//                  {"name":"factory_id","type":"int","value":3}]}
// A name or string value that contains one of the given secrets is stored as "<redacted>", so
// keys can never reach the file or the upload even through a careless caller.
//
// The file is capped: when a line would take it past the size limit, it is renamed to
// events.jsonl.1 (replacing the one before) and a new events.jsonl is started. The two files
// together never hold more than twice the limit.
class JsonlEventSink final : public EventSink {
  public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    static constexpr const char* kFileName = "events.jsonl";
    static constexpr const char* kRotatedFileName = "events.jsonl.1";
    static constexpr std::uintmax_t kDefaultFileLimit = 4u << 20;

    JsonlEventSink(const std::filesystem::path& dataDir, std::vector<std::string> secrets,
                   const EventUploadOptions& upload = {}, Clock clock = {},
                   std::uintmax_t fileLimit = kDefaultFileLimit);
    ~JsonlEventSink() override;

    JsonlEventSink(const JsonlEventSink&) = delete;
    JsonlEventSink& operator=(const JsonlEventSink&) = delete;

    void Record(EventService service, std::string_view name,
                std::span<const EventParameter> parameters) override;

    bool IsAvailable() const override { return m_fd >= 0; }
    const std::filesystem::path& FilePath() const { return m_path; }

    // The JSON line of one event (without the newline), secrets not yet removed.
    static std::string FormatLine(std::chrono::system_clock::time_point time, EventService service,
                                  std::string_view name, std::span<const EventParameter> parameters);

  private:
    std::string_view Scrub(std::string_view text);
    // Builds the event's line (with its newline) in the writer, names and texts scrubbed when
    // `scrub`; the view is the writer's.
    static std::string_view Build(EventLineWriter& writer, std::chrono::system_clock::time_point time,
                                  EventService service, std::string_view name,
                                  std::span<const EventParameter> parameters, JsonlEventSink* scrub);
    // Starts a new file when `bytes` more would pass the limit.
    void RotateIfFull(std::size_t bytes);

    std::filesystem::path m_path;
    std::vector<std::string> m_secrets;
    Clock m_clock;
    std::uintmax_t m_fileLimit;
    std::uintmax_t m_fileSize = 0;
    int m_fd = -1;
    bool m_writeFailed = false;
    bool m_scrubLogged = false;
    std::unique_ptr<EventUploader> m_uploader;
    EventLineWriter m_writer;  // each event's line is built in its kept buffer
};

}  // namespace services
