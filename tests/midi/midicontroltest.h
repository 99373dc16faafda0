#pragma once
// Fixture for the MIDI Command events engine: the real engine as the MIDI
// Command window's component, the output ports and the cue list as
// recording fakes, and small shows of cues with events.

#include "core/positions.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/win.h"
#include "cues/showbuilder.h"
#include "fakes/clist.h"
#include "fakes/midiout.h"
#include "midi/midicontrol.h"
#include "midi/midievents.h"
#include "support/zeltest.h"

#include <QStringList>
#include <initializer_list>
#include <ostream>

#include "support/qstringprint.h"

namespace zel::test {

inline MidiEvent midiEvent(const char* action, int channel, int val1, int val2 = 0, uint8_t port = 255) {
    MidiEvent e;
    e.action = QString::fromLatin1(action);
    e.channel = static_cast<int16_t>(channel);
    e.val1 = static_cast<int16_t>(val1);
    e.val2 = static_cast<int16_t>(val2);
    e.port = port;
    return e;
}
inline MidiEvent programChange(int channel, int value, uint8_t port = 255) {
    return midiEvent("Program Change", channel, value, 0, port);
}

class MidiControlTest : public ZelTest {
protected:
    void SetUp() override {
        ZelTest::SetUp();
        fakes.use<Imidiout>();
        fakes.use<Iclist>();
        settings().sendCC = false;
        settings().mixerPC = 16;
        settings().mixerPort = 255;
    }
    MIDIControlEngine& engine() { return dynamic_cast<MIDIControlEngine&>(win<IMIDIControl>()); }
    FakeClist& cueListFake() { return fakes.of<Iclist>(); }

    // A cue at the end of the running order with these events, in order.
    int16_t cueWith(const QString& number, std::initializer_list<MidiEvent> events = {}) {
        const int16_t c = appendCue(show(), number);
        for (const MidiEvent& e : events) midievents::appendEvent(show(), c, e);
        return c;
    }
    // GO's call: the cue selected, its events sent.
    void fire(int16_t c) {
        cuePositions().selectedCue = c;
        engine().CueMIDI(c);
    }
    // "MIDISendNow(status,data1,data2,port)", in order.
    QStringList sends() { return fakes.callsTo("midiout").filter("MIDISendNow").replaceInStrings("midiout.", ""); }
    std::vector<int16_t> chain(int16_t c) { return midievents::chainOf(show(), c); }
    // The stored program values of the cue's program changes, in chain order.
    std::vector<int> programs(int16_t c) {
        std::vector<int> out;
        for (int16_t slot : chain(c)) out.push_back(show().midiEvents[static_cast<std::size_t>(slot)].val1);
        return out;
    }
};

}  // namespace zel::test
