/*
 * Compares the hand-written JSON event line with what the nlohmann library dumps for the same
 * event, byte for byte. The table feeds each event to a one-call formatter and to a single writer
 * reused from case to case, which takes Begin, then the parameters, then End. A second test checks
 * that building lines of ordinary size doesn't allocate.
 */
#include "services/analytics/event_line_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "allocation_counter.h"
#include "services/analytics/jsonl_event_sink.h"
#include "services/app/utc_time.h"

namespace services {
namespace {

using json = nlohmann::json;

// The line as dumping the event's JSON object gives it: what the event file has always held.
std::string Dumped(EventService service, const std::string& name,
                   const std::vector<EventParameter>& parameters, const std::string& time) {
    // Starting from an explicit array makes an event without parameters dump as [] and not as
    // null.
    json list = json::array();
    for (const auto& parameter : parameters) {
        json entry;
        entry["name"] = parameter.name;
        entry["type"] = EventValueTypeName(parameter.value);
        // Visiting keeps the stored type, so the integer 1 dumps as 1 and the double 1.0 as 1.0.
        std::visit([&](const auto& v) { entry["value"] = v; }, parameter.value);
        list.push_back(std::move(entry));
    }
    json line;
    // The library's default object sorts its keys, so the line reads name, parameters, service,
    // time whatever the order of these assignments. The writer has to produce that order too.
    line["time"] = time;
    line["service"] = EventServiceName(service);
    line["name"] = name;
    line["parameters"] = list;
    // Indent -1 keeps everything on one line, and false leaves UTF-8 unescaped. The replace
    // handler puts U+FFFD in place of bad bytes, where the default would throw.
    return line.dump(-1, ' ', false, json::error_handler_t::replace);
}

struct Case {
    const char* what;
    EventService service;
    std::string name;
    std::vector<EventParameter> parameters;
};

TEST(EventLineWriterTest, WritesWhatDumpingTheEventGivesByteForByte) {
    // JSON has no form for NaN or infinity; the library dumps both as null.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Two spellings below matter. The length 8 keeps the text after the embedded null character,
    // and the split literals stop "\xff" from swallowing the following b, which is itself a hex
    // digit.
    const std::vector<Case> cases = {
        {"no parameters", EventService::Analytics, "rv_button_click", {}},
        {"typed parameters",
         EventService::Analytics,
         "upgrade_feature",
         {EventParameter::String("unlock_type", "worker_speed_buy"), EventParameter::Int("factory_id", 3)}},
        {"escapes",
         EventService::Crash,
         "quote\" back\\ slash/ tab\t nl\n cr\r bs\b ff\f bell\x07 esc\x1b",
         {EventParameter::String("log", std::string("nul\0byte", 8)), EventParameter::String("", "")}},
        {"utf-8 kept, bad bytes replaced",
         EventService::Attribution,
         "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8f\xad",
         {EventParameter::String("bad",
                                 "a\xff"
                                 "b\xc3"
                                 "c\xe2\x82"),
          EventParameter::String("cut", "end\xc3")}},
        {"integers",
         EventService::Analytics,
         "n",
         {EventParameter::Int("zero", 0), EventParameter::Int("negative", -42),
          EventParameter::Int("max", std::numeric_limits<std::int64_t>::max()),
          EventParameter::Int("min", std::numeric_limits<std::int64_t>::min())}},
        {"doubles",
         EventService::Analytics,
         "d",
         {EventParameter::Double("a", 0.4), EventParameter::Double("b", 1.0),
          EventParameter::Double("c", -0.0), EventParameter::Double("d", 1e20),
          EventParameter::Double("e", 1e-7), EventParameter::Double("f", 1.0 / 3),
          EventParameter::Double("g", 123456789012345680.0), EventParameter::Double("nan", nan),
          EventParameter::Double("inf", inf), EventParameter::Double("g", 5e-324)}},
        {"a long line",
         EventService::Analytics,
         std::string(3000, 'x'),
         {EventParameter::String("y", std::string(5000, 'y'))}},
    };
    const auto time = *ParseUtcIso8601("2024-05-01T17:00:00.250Z");
    // Kept outside the loop so that text left from an earlier line would show up as a mismatch in
    // a later one.
    EventLineWriter writer;
    for (const auto& c : cases) {
        const std::string line = JsonlEventSink::FormatLine(time, c.service, c.name, c.parameters);
        EXPECT_EQ(line, Dumped(c.service, c.name, c.parameters, "2024-05-01T17:00:00.250Z")) << c.what;
        // One writer for every line in turn, as the event file's sink keeps it.
        writer.Begin(c.name);
        for (const auto& p : c.parameters) {
            // Tries text, then integer; what remains must be a double, as std::get would throw for
            // another type.
            if (const auto* text = std::get_if<std::string>(&p.value)) {
                writer.AddText(p.name, *text);
            } else if (const auto* n = std::get_if<std::int64_t>(&p.value)) {
                writer.AddNumber(p.name, *n);
            } else {
                writer.AddNumber(p.name, std::get<double>(p.value));
            }
        }
        // End supplies the line break that FormatLine leaves out.
        EXPECT_EQ(writer.End(c.service, "2024-05-01T17:00:00.250Z"), line + "\n") << c.what;
    }
}

TEST(EventLineWriterTest, ALineWithinItsRoomAllocatesNothing) {
    EventLineWriter writer;
    // At 200 characters this string needs the heap, so it is built before counting starts.
    const std::string value(200, 'v');
    devsupport::AllocationCounter allocations;
    for (int i = 0; i < 100; ++i) {
        // There is no warm-up round here: the very first line must already fit the room the writer
        // has.
        writer.Begin("a_rather_long_event_name_for_the_small_string_buffer");
        writer.AddText("unlock_type", value);
        // The explicit 64-bit type selects the integer form, while the share below goes in as a
        // double.
        writer.AddNumber("factory_id", std::int64_t{i});
        writer.AddNumber("share", 0.25 * i);
        // The time is formatted into this local buffer, which spares a string for each line.
        UtcIso8601Text text;
        const auto time = std::chrono::system_clock::time_point{} + std::chrono::milliseconds(i);
        EXPECT_FALSE(writer.End(EventService::Analytics, FormatUtcIso8601(time, text)).empty());
    }
    EXPECT_EQ(allocations.count(), 0);
}

}  // namespace
}  // namespace services
