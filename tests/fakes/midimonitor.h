/*
 * A fake MIDI monitor that logs each incoming message with its arguments in one line.
 */
#pragma once
#include "api/imidimonitor.h"
#include "fakes/recording.h"

namespace zel::test {

class FakeMidiMonitor : public RecordingFake, public ImidiMonitor {
public:
    explicit FakeMidiMonitor(QStringList& log) : RecordingFake(WindowId::midiMonitor, log) {}
    void receiveInput(int32_t nMsg, int32_t data1, int32_t data2, const QString& sysBuffer,
                      const QString& timestamp) override {
        // Both texts go in at one pass, so a "%5" inside sysBuffer is kept as text and not
        // replaced by timestamp.
        record(QStringLiteral("receiveInput(%1,%2,%3,%4,%5)").arg(nMsg).arg(data1).arg(data2).arg(sysBuffer, timestamp));
    }
};

template <>
struct FakeFor<ImidiMonitor> {
    using type = FakeMidiMonitor;
};

}  // namespace zel::test
