/*
 * Holds the one shared pointer that routes trace events to a sink, and the two writers that store
 * finished lines. Emit passes an event to the installed sink and drops it when there is none.
 */
#include "platform/diagnostics/trace.hpp"

#include <stdexcept>

#include <nlohmann/json.hpp>

namespace Loomwork::Platform {

namespace {
// Not owned: whoever installs a sink must uninstall it before destroying it.
TraceSink* SINK = nullptr;
}  // namespace

FileTraceWriter::FileTraceWriter(const std::string& path) : out(path, std::ios::out | std::ios::trunc) {
    if (!out) throw std::runtime_error(path + ": cannot open the trace file for writing");
}

void FileTraceWriter::Write(const nlohmann::ordered_json& line) {
    // Invalid UTF-8 is replaced, since a strict dump would throw on it.
    out << line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
    // Flushed per line so that finished lines survive a later crash of the run.
    out.flush();
}

MemoryTraceWriter::MemoryTraceWriter() = default;
MemoryTraceWriter::~MemoryTraceWriter() = default;
void MemoryTraceWriter::Write(const nlohmann::ordered_json& line) { lines.push_back(line); }

bool Trace::Enabled() { return SINK != nullptr; }

void Trace::Emit(std::string_view event) { Emit(event, nlohmann::ordered_json::object()); }

void Trace::Emit(std::string_view event, nlohmann::ordered_json fields) {
    if (SINK) SINK->Emit(event, std::move(fields));
}

void Trace::Install(TraceSink* sink) { SINK = sink; }

}  // namespace Loomwork::Platform
