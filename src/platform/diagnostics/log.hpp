// The engine log: plain, warning and error lines with an optional object as
// context, written to whatever sinks the current runtime has.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/reflection/object.hpp"

namespace Loomwork::Platform {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
    LogLevel level = LogLevel::Info;
    std::string message;
    Ref<Object> context;
    std::string contextName;  // kept so the line stays readable after the object is gone
};

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(const LogEntry& entry) = 0;
};

// Lines as the command prints them: plain messages as they are, then
// "warning: ..." and "error: ...".
std::string FormatLogLine(const LogEntry& entry);

class StreamLogSink : public LogSink {
public:
    explicit StreamLogSink(std::ostream& stream) : out(stream) {}
    void Write(const LogEntry& entry) override;

private:
    std::ostream& out;
};

// Keeps every entry, for tests.
class CaptureLogSink : public LogSink {
public:
    void Write(const LogEntry& entry) override { entries.push_back(entry); }
    // All lines as the command would print them, each ended by a newline.
    std::string Text() const;
    std::vector<std::string> Lines() const;
    std::vector<LogEntry> entries;
};

// Hands every entry to each of its sinks; with none, writes it to standard error.
class LogSinks : public LogSink {
public:
    void Add(std::shared_ptr<LogSink> sink) { sinks.push_back(std::move(sink)); }
    void Clear() { sinks.clear(); }
    void Write(const LogEntry& entry) override;

private:
    std::vector<std::shared_ptr<LogSink>> sinks;
};

class Log {
public:
    // Where entries go: the current runtime installs its sinks while it is
    // current. With none installed, lines go to standard error.
    static void Install(LogSink* output);

    static void Info(std::string_view message, const Object* context = nullptr);
    static void Warning(std::string_view message, const Object* context = nullptr);
    static void Error(std::string_view message, const Object* context = nullptr);
    static void Write(LogLevel level, std::string_view message, const Object* context);
};

}  // namespace Loomwork::Platform
