// The run trace: one JSON object a line for each notable event of a frame
// (trigger executions, step starts and ends, variable changes, saves, loads),
// stamped with the frame number and game time. Lines are built as trees:
// the sources that emit them include the JSON library.
#pragma once

#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace Loomwork::Platform {

class TraceWriter {
public:
    virtual ~TraceWriter() = default;
    virtual void Write(const nlohmann::ordered_json& line) = 0;
};

class FileTraceWriter : public TraceWriter {
public:
    // Throws std::runtime_error naming the path when it cannot be opened.
    explicit FileTraceWriter(const std::string& path);
    void Write(const nlohmann::ordered_json& line) override;

private:
    std::ofstream out;
};

// Keeps the lines, for tests.
class MemoryTraceWriter : public TraceWriter {
public:
    MemoryTraceWriter();
    ~MemoryTraceWriter() override;
    void Write(const nlohmann::ordered_json& line) override;
    std::vector<nlohmann::ordered_json> lines;
};

// Where Trace::Emit goes: it stamps each event with the frame and game time
// and writes the line. The current runtime installs one while it traces.
class TraceSink {
public:
    virtual void Emit(std::string_view event, nlohmann::ordered_json fields) = 0;

protected:
    ~TraceSink() = default;
};

struct Trace {
    // Cheap test first, so callers build the event's fields only when tracing.
    static bool Enabled();
    // Writes {"frame": N, "time": T, "event": event, ...fields}.
    static void Emit(std::string_view event);
    static void Emit(std::string_view event, nlohmann::ordered_json fields);
    // Null stops tracing.
    static void Install(TraceSink* sink);
};

}  // namespace Loomwork::Platform
