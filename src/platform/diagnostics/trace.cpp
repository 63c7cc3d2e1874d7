#include "platform/diagnostics/trace.hpp"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/reflection/fields.hpp"
#include "platform/scene/runtime.hpp"

namespace Loomwork::Platform {

FileTraceWriter::FileTraceWriter(const std::string& path) : out(path, std::ios::out | std::ios::trunc) {
    if (!out) throw std::runtime_error(path + ": cannot open the trace file for writing");
}

void FileTraceWriter::Write(const nlohmann::ordered_json& line) {
    out << line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
    out.flush();
}

MemoryTraceWriter::MemoryTraceWriter() = default;
MemoryTraceWriter::~MemoryTraceWriter() = default;
void MemoryTraceWriter::Write(const nlohmann::ordered_json& line) { lines.push_back(line); }

bool Trace::Enabled() {
    Runtime* rt = Runtime::Current();
    return rt && rt->Trace();
}

void Trace::Emit(std::string_view event) { Emit(event, nlohmann::ordered_json::object()); }

void Trace::Emit(std::string_view event, nlohmann::ordered_json fields) {
    Runtime* rt = Runtime::Current();
    if (!rt || !rt->Trace()) return;
    nlohmann::ordered_json line = nlohmann::ordered_json::object();
    line["frame"] = rt->time().frameCount;
    // The float's shortest digits: 0.04, not 0.03999999910593033.
    line["time"] = ShortestDouble(static_cast<float>(rt->time().time));
    line["event"] = event;
    if (fields.is_object())
        for (auto& [k, v] : fields.items()) line[k] = v;
    rt->Trace()->Write(line);
}

}  // namespace Loomwork::Platform
