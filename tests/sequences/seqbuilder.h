#pragma once
// Small sequences for the tests: header records, then events of given times
// and bytes.

#include "core/show.h"
#include "platform/midi/fakemidi.h"
#include "platform/platform.h"
#include "sequences/library.h"

#include <memory>
#include <vector>

namespace zel::test {

// The platform's MIDI becomes a fake on the test's clock, with outputs
// "Synth" and "Desk"; the fake is returned for the test to drive.
inline midi::FakeMidiSystem* useFakeMidi(const Clock& clock) {
    auto m = std::make_unique<midi::FakeMidiSystem>(std::shared_ptr<const Clock>(&clock, [](const Clock*) {}),
                                                    std::vector<std::string>{"Synth", "Desk"});
    midi::FakeMidiSystem* fake = m.get();
    platform().setMidi(std::move(m));
    return fake;
}

struct Ev {
    int32_t ms;
    uint8_t status, byte1, byte2;
};

inline std::vector<SeqEvent> records(const std::vector<Ev>& events) {
    std::vector<SeqEvent> r(sequences::kHeaderRecords);
    for (const Ev& e : events) {
        SeqEvent s;
        s.timeFromZero = e.ms;
        s.hours = int16_t(e.ms / 3600000), s.mins = int16_t(e.ms / 60000 % 60), s.secs = int16_t(e.ms / 1000 % 60);
        s.ms = int16_t(e.ms % 1000);
        s.status = e.status, s.byte1 = e.byte1, s.byte2 = e.byte2;
        s.channel = int16_t((e.status & 0x0F) + 1);
        r.push_back(s);
    }
    return r;
}

// Adds a sequence to the show's library; its position.
inline int16_t addSequence(Show& s, const QString& title, const std::vector<Ev>& events) {
    sequences::SequenceRead read;
    read.records = records(events);
    read.fileSize = 100;
    read.fileDate = QStringLiteral("13/12/2026 19:00:00");
    return sequences::addRead(s, title, "/shows/" + title, std::move(read));
}

}  // namespace zel::test
