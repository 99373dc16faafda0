#pragma once
// The MIDI input on the recording backend: a show whose input is "Keys",
// fakes for every window the dispatcher reaches, and a helper that sends
// messages and lets the dispatcher run, as the arrival notification does,
// then what it posted (its GOs).

#include "api/imidiin.h"
#include "core/midiportnames.h"
#include "core/show.h"
#include "core/win.h"
#include "fakes/all.h"
#include "platform/midi/fakemidi.h"
#include "platform/platform.h"
#include "platform/timecritical.h"
#include "support/zeltest.h"

#include <QCoreApplication>

namespace zel::test {

using Bytes = std::vector<std::uint8_t>;

// A cue list whose GO asks a box, as a GO does when a cue cannot play. It
// notes whether a time-critical handler was running then.
class GoWithABox : public SilentClist {
public:
    bool insideAHandler = false;
    int16_t fired = 0;  // the cue a trigger fired last
    void fireCue(int16_t cue, FireHow) override {
        fired = cue;
        cueadvance();
    }
    void cueadvance() override {
        insideAHandler = insideAHandler || TimeCriticalScope::depth() > 0;
        platform().prompter().messageBox("Zel Show Control", "Cue cannot play", MsgIcon::Critical, MsgButtons::OK);
    }
};

class MidiInTest : public ZelTest {
protected:
    void SetUp() override {
        ZelTest::SetUp();
        auto m = std::make_unique<midi::FakeMidiSystem>(std::make_shared<SteadyClock>(),
                                                        std::vector<std::string>{"Synth"});
        midi_ = m.get();
        midi_->setInputs({"Keys", "Desk"});
        platform().setMidi(std::move(m));
        show().cueList.resize(10);
        show().midiInDevice = 1;
        // As the operator chose it in the settings.
        midiportnames::choose(midiportnames::Port::In, 1, {"Keys", "Desk"}, 0);
        win<Imidiin>().MIDIINOpen();
    }
    midi::FakeMidiSystem& midi() { return *midi_; }
    // Port A open on "Synth", for thru.
    void openPortA() {
        midi().port(midi::PortId::A).selectDevice(0);
        midi().port(midi::PortId::A).open();
    }
    // Sends the messages, then lets the posted arrival notification run and
    // what the input posted in turn (a few rounds settle it).
    void send(std::initializer_list<Bytes> messages, std::uint32_t stamp = 1000) {
        for (const Bytes& m : messages) midi().inject(m, stamp);
        for (int round = 0; round < 4; ++round) QCoreApplication::sendPostedEvents();
    }

private:
    midi::FakeMidiSystem* midi_ = nullptr;
};

// The dispatcher with recording fakes for every consumer it reaches.
class Dispatcher : public MidiInTest {
protected:
    void SetUp() override {
        MidiInTest::SetUp();
        fakes.use<Iclist>();
        fakes.use<IextTrig>();
        fakes.use<IDSMixer>();
        fakes.use<Itimecode>();
        seq = &fakes.use<ISeqEdit>();
    }
    test::FakeSeqEdit* seq = nullptr;
};

}  // namespace zel::test
