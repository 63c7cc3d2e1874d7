/*
 * Builds log entries and routes them to the installed sink or, with none, to standard error. Info,
 * Warning and Error all pass through Log::Write, and the sinks here share FormatLogLine, so a
 * level has the same prefix in each of them.
 */
#include "platform/diagnostics/log.hpp"

#include <iostream>
#include <sstream>

namespace Loomwork::Platform {

namespace {
// Held as a plain pointer and never deleted here, so the sink must be uninstalled with
// Install(nullptr) or replaced before it is destroyed.
LogSink* OUTPUT = nullptr;
}  // namespace

std::string FormatLogLine(const LogEntry& entry) {
    switch (entry.level) {
        case LogLevel::Warning: return "warning: " + entry.message;
        case LogLevel::Error: return "error: " + entry.message;
        case LogLevel::Info: break;
    }
    return entry.message;
}

// Flushed on each line, so lines already written are not left in the stream's buffer if the
// process dies.
void StreamLogSink::Write(const LogEntry& entry) { out << FormatLogLine(entry) << '\n' << std::flush; }

std::string CaptureLogSink::Text() const {
    std::string out;
    for (const LogEntry& e : entries) out += FormatLogLine(e) + "\n";
    return out;
}

std::vector<std::string> CaptureLogSink::Lines() const {
    std::vector<std::string> out;
    for (const LogEntry& e : entries) out.push_back(FormatLogLine(e));
    return out;
}

void LogSinks::Write(const LogEntry& entry) {
    if (sinks.empty()) {
        std::cerr << FormatLogLine(entry) << '\n';
        return;
    }
    // Sinks run in the order they were added, and one added twice writes the entry twice.
    for (const auto& sink : sinks) sink->Write(entry);
}

void Log::Install(LogSink* output) { OUTPUT = output; }

void Log::Info(std::string_view message, const Object* context) { Write(LogLevel::Info, message, context); }
void Log::Warning(std::string_view message, const Object* context) { Write(LogLevel::Warning, message, context); }
void Log::Error(std::string_view message, const Object* context) { Write(LogLevel::Error, message, context); }

void Log::Write(LogLevel level, std::string_view message, const Object* context) {
    LogEntry entry;
    entry.level = level;
    entry.message = std::string(message);
    entry.context = Ref<Object>(const_cast<Object*>(context));
    if (context) entry.contextName = context->LogName();
    if (OUTPUT)
        OUTPUT->Write(entry);
    else
        std::cerr << FormatLogLine(entry) << '\n';
}

}  // namespace Loomwork::Platform
