#pragma once
// The log tests install: it prints nothing and keeps every line and every
// skipped step, so a test can say which failures it expected.

#include "platform/log.h"

#include <mutex>
#include <vector>

namespace zel {

struct LogRecord {
    std::string category;
    LogLevel level = LogLevel::Info;
    QString text;
};

class RecordingLog : public Log {
public:
    void write(std::string_view category, LogLevel level, const QString& text) override;
    void skipped(const SkippedStep& step) override;

    std::vector<LogRecord> lines() const;
    std::vector<SkippedStep> skips() const;
    // Every skipped step on a line of its own: where, then what it threw.
    QString skipReport() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<LogRecord> lines_;
    std::vector<SkippedStep> skips_;
};

}  // namespace zel
