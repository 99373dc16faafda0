/*
 * Each kind of event goes to its own list, all under one mutex; readers return copies, so a test
 * can go through them while other threads still write.
 */
#include "platform/recordinglog.h"

namespace zel {

void RecordingLog::write(std::string_view category, LogLevel level, const QString& text) {
    std::lock_guard lock(mutex_);
    lines_.push_back({std::string(category), level, text});
}

void RecordingLog::skipped(const SkippedStep& step) {
    std::lock_guard lock(mutex_);
    skips_.push_back(step);
}

void RecordingLog::boxRefused(const RefusedBox& box) {
    {
        // Released before the base call and the callback: either may come back into this log, and
        // the mutex is not recursive.
        std::lock_guard lock(mutex_);
        refused_.push_back(box);
    }
    Log::boxRefused(box);
    if (onBoxRefused) onBoxRefused(box);
}

std::vector<RefusedBox> RecordingLog::refusedBoxes() const {
    std::lock_guard lock(mutex_);
    return refused_;
}

std::vector<LogRecord> RecordingLog::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

std::vector<SkippedStep> RecordingLog::skips() const {
    std::lock_guard lock(mutex_);
    return skips_;
}

QString RecordingLog::skipReport() const {
    QString report;
    // skips() locks for itself and returns a copy, so mutex_ must not be held here.
    for (const SkippedStep& s : skips())
        report += QString::fromStdString("  " + s.where() + " (" + s.function + "): " + s.what + "\n");
    return report;
}

void RecordingLog::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
    skips_.clear();
    refused_.clear();
}

}  // namespace zel
