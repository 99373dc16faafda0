#pragma once
// The log tests install: it prints nothing and keeps every line and every
// skipped step, so a test can say which failures it expected.

#include "platform/log.h"

#include <functional>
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
    // Kept, and written as the error line every log writes.
    void boxRefused(const RefusedBox& box) override;

    std::vector<LogRecord> lines() const;
    std::vector<SkippedStep> skips() const;
    std::vector<RefusedBox> refusedBoxes() const;
    // Runs for each refused box as it is refused (a test fails there).
    std::function<void(const RefusedBox&)> onBoxRefused;
    // Every skipped step on a line of its own: where, then what it threw.
    QString skipReport() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<LogRecord> lines_;
    std::vector<SkippedStep> skips_;
    std::vector<RefusedBox> refused_;
};

}  // namespace zel
