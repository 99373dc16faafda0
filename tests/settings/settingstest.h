#pragma once
// Fixture for the settings dialog: the offline sound system (Desk Left,
// Desk Right, Booth) with busses 1 and 2 on the desks, a recording MIDI
// backend with two outputs and one input, fresh machine settings, and the
// MIDI ports, the cue list and the cue editor as recording fakes.

#include "audio/engine/enginetest.h"
#include "core/settings.h"
#include "core/show.h"
#include "fakes/all.h"
#include "platform/clock.h"
#include "platform/midi/fakemidi.h"
#include "settings/settingsform.h"

#include <QStringList>

namespace zel::test {

class SettingsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        settings() = RegistrySettings{};
        auto m = std::make_unique<midi::FakeMidiSystem>(std::make_shared<SteadyClock>(), std::vector<std::string>{"Synth", "Lights"});
        midi_ = m.get();
        midi_->setInputs({"Keys"});
        platform().setMidi(std::move(m));
        fakes.use<Imidiout>();
        fakes.use<Imidiin>();
        fakes.use<Iclist>();
        fakes.use<IEdit>();
        show().newBussTable = bussTable({named(device("Desk Left", 1), "Buss 1"), named(device("Desk Right", 2), "Buss 2")});
        show().newBussTable[1].deviceGuid = QStringLiteral("desk_left");
        show().newBussTable[2].deviceGuid = QStringLiteral("desk_right");
        ZelDSound::reInitSoundDevices();
        show().bussTable = show().newBussTable;
        show().wavEvents = SparseGrid<WavEvent>(show().playerCount + 1, 3);
    }
    void TearDown() override {
        settings() = RegistrySettings{};
        EngineTest::TearDown();
    }
    static BussEntry named(BussEntry b, const char* name) {
        b.bussName = QString::fromLatin1(name);
        return b;
    }
    midi::FakeMidiSystem& midiSystem() { return *midi_; }
    QStringList boxTexts() {
        QStringList out;
        for (const PromptRecord& p : prompter().boxes()) out << p.text;
        return out;
    }

private:
    midi::FakeMidiSystem* midi_ = nullptr;
};

}  // namespace zel::test
