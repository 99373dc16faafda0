/*
 * Logs show opening, sound restarts and lamp changes; OpenShow opens nothing and reports success.
 */
#pragma once
#include "api/izel.h"
#include "fakes/recording.h"

namespace zel::test {

class FakeZel : public RecordingFake, public IZel {
public:
    explicit FakeZel(QStringList& log) : RecordingFake(WindowId::Zel, log) {}
    bool OpenShow(bool validate) override {
        // validate is logged as 1 or 0.
        record(QStringLiteral("OpenShow(%1)").arg(validate));
        return true;
    }
    void reInitDS() override { record(QStringLiteral("reInitDS")); }
    void setOnlineLamp(bool visible, const QString& caption, quint32 backColour) override {
        // The colour is written in hexadecimal, filled with zeros to six digits: 255 becomes
        // 0000ff.
        record(QStringLiteral("setOnlineLamp %1 %2 %3").arg(visible).arg(caption).arg(backColour, 6, 16, QLatin1Char('0')));
    }
};

template <>
struct FakeFor<IZel> {
    using type = FakeZel;
};

}  // namespace zel::test
