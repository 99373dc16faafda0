/*
 * Carries plain lines, skipped steps and refused boxes to the one active Log and, through QtLog,
 * on to Qt's logging categories. writeLog, logSkipped and logRefusedBox fetch the active log at
 * each call and swallow what it throws; with none installed they use a QtLog kept for the whole
 * process. QtLog counts repeated skips and refusals under its mutex and thins them out before
 * writing. A skipped step's category comes from the path of its source file.
 */
#include "platform/log.h"

#include <QLoggingCategory>
#include <QMessageLogger>
#include <atomic>
#include <exception>
#include <functional>
#include <map>
#include <memory>

namespace zel {

namespace {

// Where the path of a source file continues below the source folder: after
// the last "src/" that starts the path or follows a '/'; npos when none.
std::size_t belowSourceFolder(std::string_view file) {
    // The search runs from the right, and a match inside a longer folder name is passed over: in
    // "/a/src/b/mysrc/c.cpp" the hit in "mysrc/" follows a 'y', so the next one to its left counts
    // and "b/mysrc/c.cpp" remains.
    for (std::size_t at = file.rfind("src/"); at != std::string_view::npos;
         at = at == 0 ? std::string_view::npos : file.rfind("src/", at - 1)) {
        if (at == 0 || file[at - 1] == '/') return at + 4;
    }
    return std::string_view::npos;
}

void writeThrough(const QLoggingCategory& category, LogLevel level, const char* file, int line, const char* function,
          const QString& text) {
    // The logger keeps these pointers without copying the text, so the caller's file and function
    // strings must live until the line is written.
    QMessageLogger logger(file, line, function, category.categoryName());
    switch (level) {
    case LogLevel::Debug:
        if (category.isDebugEnabled()) logger.debug().noquote() << text;
        break;
    case LogLevel::Info:
        if (category.isInfoEnabled()) logger.info().noquote() << text;
        break;
    case LogLevel::Warning:
        if (category.isWarningEnabled()) logger.warning().noquote() << text;
        break;
    case LogLevel::Critical:
        if (category.isCriticalEnabled()) logger.critical().noquote() << text;
        break;
    }
}

// n must be at least 1, since 0 would never leave the loop. 1000 shrinks to 1 and passes; 120
// stops at 12 and does not.
bool powerOfTen(std::uint64_t n) {
    while (n % 10 == 0) n /= 10;
    return n == 1;
}

Log& fallbackLog() {
    static QtLog log;
    return log;
}

// Not owned: an installed log must be replaced here before it is destroyed. Release on store and
// acquire on load let a thread that sees the pointer also see the log fully built.
std::atomic<Log*> g_activeLog{nullptr};

Log& activeLog() {
    Log* log = g_activeLog.load(std::memory_order_acquire);
    return log ? *log : fallbackLog();
}

}  // namespace

std::string SkippedStep::where() const {
    const std::size_t below = belowSourceFolder(file);
    const std::string shown = below == std::string::npos ? file : "src/" + file.substr(below);
    return shown + ":" + std::to_string(line);
}

std::string SkippedStep::category() const { return categoryOfSource(file); }

void QtLog::write(std::string_view category, LogLevel level, const QString& text) {
    writeThrough(logCategory(category), level, nullptr, 0, nullptr, text);
}

void QtLog::skipped(const SkippedStep& step) {
    std::uint64_t times = 0;
    {
        // Only the count is guarded. The text is built and written after the lock is gone, so a
        // slow message handler, or one that logs a skip itself, does not block on this mutex.
        std::lock_guard lock(mutex_);
        times = ++repeats_[{step.file, step.line}];
    }
    // Times 1 to 10 pass, then 100, 1000 and so on; 11 to 99 end here before any text is built.
    if (times > 10 && !powerOfTen(times)) return;
    QString text = QStringLiteral("skipped a failing step at %1: %2")
                       .arg(QString::fromStdString(step.where()), QString::fromStdString(step.what));
    if (times > 10) text += QStringLiteral(" (the %1th time)").arg(times);
    writeThrough(logCategory(step.category()), LogLevel::Warning, step.file.c_str(), int(step.line),
                 step.function.c_str(), text);
}

QString RefusedBox::describe() const {
    QString line = QStringLiteral("%1 refused inside the %2 (a time-critical handler posts its boxes), answered %3: \"%4\"")
                       .arg(QString::fromStdString(kind), QString::fromStdString(handler), answer, title);
    if (!text.isEmpty()) line += QStringLiteral(" ") + text;
    return line;
}

void Log::boxRefused(const RefusedBox& box) { write("zel.platform", LogLevel::Critical, box.describe()); }

void QtLog::boxRefused(const RefusedBox& box) {
    std::uint64_t times = 0;
    {
        std::lock_guard lock(mutex_);
        times = ++refusals_[{box.handler, box.title}];
    }
    if (times > 10 && !powerOfTen(times)) return;
    QString text = box.describe();
    if (times > 10) text += QStringLiteral(" (the %1th time)").arg(times);
    write("zel.platform", LogLevel::Critical, text);
}

const QLoggingCategory& logCategory(std::string_view name) {
    // Map nodes never move, so each name stays where its category points.
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<QLoggingCategory>, std::less<>> categories;
    std::lock_guard lock(mutex);
    auto it = categories.find(name);
    if (it == categories.end()) {
        // The key goes in first, because the category must point at the map's own copy of the
        // name: the caller's view may be gone soon and need not end in a zero.
        it = categories.emplace(std::string(name), nullptr).first;
        it->second = std::make_unique<QLoggingCategory>(it->first.c_str());
    }
    return *it->second;
}

std::string categoryOfSource(std::string_view file) {
    const std::size_t below = belowSourceFolder(file);
    if (below == std::string_view::npos) return "zel";
    const std::string_view rest = file.substr(below);
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return "zel";
    return "zel." + std::string(rest.substr(0, slash));
}

// Rethrows the current exception to learn its type. The outer try catches a failure to copy the
// text, which gives an empty string.
std::string currentExceptionText() noexcept {
    try {
        const std::exception_ptr e = std::current_exception();
        if (!e) return "no exception";
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            return ex.what();
        } catch (...) {
            return "unknown exception";
        }
    } catch (...) {
        return {};  // no memory even for the text
    }
}

void setActiveLog(Log* log) noexcept { g_activeLog.store(log, std::memory_order_release); }

void writeLog(std::string_view category, LogLevel level, const QString& text) noexcept {
    try {
        activeLog().write(category, level, text);
    } catch (...) {
        // Nowhere left to say it; the caller goes on.
    }
}

void logSkipped(std::source_location where) noexcept {
    try {
        SkippedStep step;
        step.file = where.file_name();
        step.line = where.line();
        step.function = where.function_name();
        step.what = currentExceptionText();
        activeLog().skipped(step);
    } catch (...) {
        // Nowhere left to say it; the caller goes on.
    }
}

void logRefusedBox(const RefusedBox& box) noexcept {
    try {
        activeLog().boxRefused(box);
    } catch (...) {
        // Nowhere left to say it; the box stays refused.
    }
}

}  // namespace zel
