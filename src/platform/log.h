#pragma once
// The program's log. Each subsystem writes in its own Qt logging category
// ("zel.core", "zel.cues", "zel.audio", "zel.ui", "zel.platform"; a new
// subsystem just names its own), which Qt's message handler prints on stderr
// and QT_LOGGING_RULES filters. Routines that skip a failing step and go on
// record the step here (its source line and the exception's text), so a skip
// is never silent. The Platform hands out the log; tests install a recording
// one and look at what was skipped.

#include <QString>
#include <cstdint>
#include <map>
#include <mutex>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>

class QLoggingCategory;

namespace zel {

enum class LogLevel { Debug, Info, Warning, Critical };

// A step that threw and was skipped: where it is and what it threw.
struct SkippedStep {
    std::string file;  // as the compiler named the source file
    std::uint_least32_t line = 0;
    std::string function;
    std::string what;  // std::exception::what(), or "unknown exception"

    // "src/cues/clist.cpp:252" (the path from the source folder on).
    std::string where() const;
    // The subsystem's category the step belongs to ("zel.cues").
    std::string category() const;
};

// A box or dialog asked for inside a time-critical handler
// (platform/timecritical.h): it was not shown, and the caller got what a
// dismissed one answers.
struct RefusedBox {
    std::string handler;  // "fade tick, inside the stream tick"
    std::string kind;     // "message box", "input box", "open dialog", ...
    QString title;
    QString text;         // the message or prompt; empty for other dialogs
    QString answer;       // what the caller got ("Cancel", "no file", ...)

    // The error line: the handler, the box and the answer.
    QString describe() const;
};

class Log {
public:
    virtual ~Log() = default;
    // One line in a subsystem's category ("zel.cues").
    virtual void write(std::string_view category, LogLevel level, const QString& text) = 0;
    // A step that failed and was skipped.
    virtual void skipped(const SkippedStep& step) = 0;
    // A box refused inside a time-critical handler: by default an error
    // line in "zel.platform".
    virtual void boxRefused(const RefusedBox& box);
};

// The real log: every line and skipped step through the Qt categories. A
// step that keeps failing (a timer's step, every tick) is written the first
// ten times and then at its 100th, 1000th, ... time, so the log stays
// readable and stderr is not flooded during a show.
class QtLog : public Log {
public:
    void write(std::string_view category, LogLevel level, const QString& text) override;
    void skipped(const SkippedStep& step) override;
    // Thinned out as skipped steps are, per handler and box title: a box
    // asked for on every tick would otherwise flood the log.
    void boxRefused(const RefusedBox& box) override;

private:
    std::mutex mutex_;
    std::map<std::pair<std::string, std::uint_least32_t>, std::uint64_t> repeats_;
    std::map<std::pair<std::string, QString>, std::uint64_t> refusals_;
};

// The Qt category of a subsystem, created on first use and kept for the
// whole process (Qt keeps a pointer to it and to its name).
const QLoggingCategory& logCategory(std::string_view name);

// The category of a source file: "zel." and its first folder under src/
// (".../src/audio/engine/fades.cpp" -> "zel.audio"); "zel" for a file
// outside src/.
std::string categoryOfSource(std::string_view file);

// The text of the exception being handled ("unknown exception" for one that
// is not a std::exception). Only inside a catch block.
std::string currentExceptionText() noexcept;

// The log writeLog() and logSkipped() write to; nullptr: the Qt categories
// on stderr. Platform::install() sets its platform's log here.
void setActiveLog(Log* log) noexcept;

// Through the installed platform's log, or the Qt categories while no
// platform is installed. Neither ever throws: a log that fails loses the line.
void writeLog(std::string_view category, LogLevel level, const QString& text) noexcept;
// Inside a catch block: records the exception being handled as a step
// skipped at `where` (by default the line that calls this).
void logSkipped(std::source_location where = std::source_location::current()) noexcept;
// Records a box refused inside a time-critical handler; never throws.
void logRefusedBox(const RefusedBox& box) noexcept;

}  // namespace zel
