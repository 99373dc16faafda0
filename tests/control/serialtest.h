#pragma once
// Fixture for the serial engine and its window: a show with two cues, the
// engine registered for the serial window, and the recording serial system
// with slots 0 and 1 open on ports 1 and 2.

#include "control/serialengine.h"
#include "core/positions.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/windowregistry.h"
#include "cues/showbuilder.h"
#include "fakes/clist.h"
#include "fakes/expandedview.h"
#include "platform/comm/fakeserial.h"
#include "support/zeltest.h"

#include "support/qstringprint.h"

namespace zel::test {

class SerialTest : public ZelTest {
public:
    void SetUp() override {
        ZelTest::SetUp();
        auto fake = std::make_unique<comm::FakeSerialSystem>();
        ports = fake.get();
        platform().setSerial(std::move(fake));
        cue1 = appendCue(show(), QStringLiteral("1"), QStringLiteral("First"));
        cue2 = appendCue(show(), QStringLiteral("2"), QStringLiteral("Second"));
        cuePositions().selectedCue = cue1;
        enable(0, 0);
        enable(1, 1);
        engine().openSerial();
    }

    serial::SerialEngine& engine() {
        return *dynamic_cast<serial::SerialEngine*>(reg().component(WindowId::serial));
    }
    // Slot `slot` enabled on port number portIndex + 1.
    void enable(int slot, int portIndex) {
        CommPortConfig& c = show().commPorts[static_cast<std::size_t>(slot)];
        c.enabled = true;
        c.portIndex = static_cast<int16_t>(portIndex);
    }
    void select(int16_t cue) { cuePositions().selectedCue = cue; }
    SerialEventGroup& group(int16_t cue) {
        return show().serialEvents.at(static_cast<std::size_t>(cueAt(cue).serialEvent));
    }
    static serial::EditorValues ascii(const QString& text, int16_t port = 0, bool cr = false) {
        return {text, true, cr, port};
    }
    static serial::EditorValues hex(const QString& text, int16_t port = 0, bool cr = false) {
        return {text, false, cr, port};
    }
    // Adds to the selected cue; fails the test when refused.
    void add(const serial::EditorValues& v) { EXPECT_TRUE(engine().add(v)); }
    QStringList texts(int16_t cue) {
        QStringList out;
        if (cueAt(cue).serialEvent == 0) return out;
        const SerialEventGroup& g = group(cue);
        for (std::size_t i = 1; i < g.data.size(); ++i) out << g.data[i];
        return out;
    }
    QList<QByteArray> writesOn(int port) { return ports->port(port).writes; }

    comm::FakeSerialSystem* ports = nullptr;
    int16_t cue1 = 0;
    int16_t cue2 = 0;
};

}  // namespace zel::test
