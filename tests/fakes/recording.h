#pragma once
// The base of the recording fakes of api/'s interfaces, without widgets: a
// fake writes its calls as "window.call(args)" to one ordered log; calls
// named in failOn throw WindowFailure instead, as a failing window would.

#include "api/component.h"
#include "api/windowid.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace zel::test {

class WindowFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Base of the recording fakes.
class RecordingFake : public Component {
public:
    RecordingFake(WindowId id, QStringList& log);
    // For a fake that writes under another name than its id's.
    RecordingFake(QString name, QStringList& log);

    // Calls (by bare name, without arguments) that throw WindowFailure
    // instead of being recorded.
    QSet<QString> failOn;

protected:
    void record(const QString& call);
    void record(const char* call) { record(QString::fromLatin1(call)); }

private:
    QString name_;
    QStringList& log_;
};

// Which fake records an interface; specialised beside each fake.
template <class I>
struct FakeFor;

}  // namespace zel::test
