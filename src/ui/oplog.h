#pragma once
// The operations log: a time-stamped line for every logged operation of the
// cue engine, kept until the program ends or the operator clears it. The
// lines live here, not in the window's text box, so the cue engine never
// touches a widget and the window only shows what is here. Printed and saved
// output takes the log's own lines, whatever the window's width.

#include "api/component.h"
#include "api/operationslog.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <functional>

namespace zel {

class PrintSink;

class OperationsLog final : public QObject, public Component, public IoperationsLog {
    Q_OBJECT
public:
    // Appends "time  text"; never fails the caller.
    void opEvent(const QString& text) override;
    void clear();

    // One entry per element, without line ends.
    const QStringList& entries() const { return entries_; }

    // The log as read line by line: every entry, then the empty line after
    // the last line end (an empty log is one empty line).
    QStringList lines() const;

    // The whole file, CR LF after each line, as text (encoding is the writer's).
    QString fileText(const QString& showPath) const;
    // Writes the file through a temporary file renamed over `path`; false
    // when it could not be written (the old file, if any, stays whole).
    bool writeLogFile(const QString& path, const QString& showPath) const;
    // Prints the lines `first` to `last` of lines() (all of them by default),
    // under the title, with the footer, and ends the document. Throws what
    // the sink throws.
    void print(PrintSink& sink, const QString& showPath, int first = 0, int last = -1) const;

    // The wall clock; tests set a fixed one.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

signals:
    // An entry was added (its text) or the log was cleared (empty text).
    void appended(const QString& line);
    void cleared();

private:
    QString titleLine(const QString& showPath) const;
    QString footerLine() const;
    QStringList entries_;
};

// The locale's time of day with seconds, and its short date.
QString timeOfDayText(const QTime& t);
QString shortDateText(const QDate& d);

}  // namespace zel
