/*
 * Turns each call of a fake into a log line or an exception.
 */
#include "fakes/recording.h"

namespace zel::test {

RecordingFake::RecordingFake(WindowId id, QStringList& log) : RecordingFake(windowName(id), log) {}

// log is kept by reference and must outlive the fake.
RecordingFake::RecordingFake(QString name, QStringList& log) : name_(std::move(name)), log_(log) {}

void RecordingFake::record(const QString& call) {
    // "cuePlay(3)" is compared as "cuePlay", so one entry fails the call whatever its arguments.
    if (!failOn.isEmpty() && failOn.contains(call.section(QLatin1Char('('), 0, 0)))
        throw WindowFailure(name_.toStdString() + '.' + call.toStdString() + " failed");
    log_ << name_ + QLatin1Char('.') + call;
}

}  // namespace zel::test
