// A keyboard and a timecode source on the JACK test server (a test client
// with a MIDI output) fire cues through the input, the real cue list and its
// GO: a note fires its cue once, its release fires nothing, the monitor
// lists both; timecode fires its cue as it plays through its time; with
// triggers disabled nothing fires.

#include "api/iclist.h"
#include "api/imidiin.h"
#include "core/positions.h"
#include "core/processvalues.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/win.h"
#include "cues/showbuilder.h"
#include "midi/midimonitor.h"
#include "midi/timecode.h"
#include "platform/midi/jackmidi.h"
#include "platform/midi/midisink.h"
#include "platform/sound/servertest.h"
#include "showdevices.h"
#include "support/zeltest.h"

#include <QTreeWidget>
#include <gmock/gmock.h>
#include <chrono>
#include <thread>
#include <vector>

namespace zel::test {
namespace {

using midi::test::Bytes;
using sound::test::waitFor;

class MidiInDevices : public ZelTest {
protected:
    zel::sound::test::JackTurn turn;  // see JackTurn
};

TEST_F(MidiInDevices, NotesAndTimecodeFromADeviceFireTheirCuesOnce) {
    midi::JackMidiSystem& ports = midi::test::useJackMidi();
    ZEL_REQUIRE_SERVER(zel::sound::test::jackClientComes(ports), "the JACK test server");
    midi::test::MidiSource keys(midi::test::uniqueName("keys"));
    ASSERT_TRUE(keys.ok());

    const int16_t c1 = appendCue(show(), QStringLiteral("1"));
    const int16_t c2 = appendCue(show(), QStringLiteral("2"));
    const int16_t c3 = appendCue(show(), QStringLiteral("3"));
    appendCue(show(), QStringLiteral("4"));
    // Cue 2 on Note On 60 and cue 3 on 00:00:01:00, as the cue editor stores them.
    cueAt(c2).trigType = 1;
    cueAt(c2).trigNote = 60;
    show().midiTrigMap[60].noteCue = c2;
    cueAt(c3).trigType = 3;
    cueAt(c3).mtcSecs = 1;
    win<Itimecode>().buildTCTable();
    cuePositions().selectedCue = 0;
    win<Iclist>().cueadvance();
    ASSERT_EQ(cuePositions().currentCue, c1);

    ASSERT_NO_FATAL_FAILURE(midi::test::openShowInput(ports, keys, prompter()));
    registry().showWindow(WindowId::midiMonitor);
    auto* monitor = registry().get<midiMonitor>(WindowId::midiMonitor);

    ASSERT_TRUE(keys.send({0x90, 60, 100}));
    ASSERT_TRUE(waitFor([&] { return cuePositions().currentCue == c2; }, 5000));
    ASSERT_TRUE(keys.send({0x90, 60, 0}));
    ASSERT_TRUE(waitFor([&] { return monitor->ListView1->topLevelItemCount() == 2; }, 5000));
    ASSERT_TRUE(keys.runCycles());
    QCoreApplication::processEvents();
    EXPECT_EQ(cuePositions().currentCue, c2) << "the release fired nothing";
    EXPECT_EQ(monitor->ListView1->topLevelItem(1)->text(1), "90h");

    // Timecode from 00:00:00:10 at 25 fps, a quarter frame at a time.
    for (int n = 10; n < 40; n += 2) {
        const int f = n % 25, s = n / 25;
        for (int d : {f & 15, 0x10 | f >> 4, 0x20 | s, 0x30, 0x40, 0x50, 0x60, 0x72})
            ASSERT_TRUE(keys.send({0xF1, static_cast<std::uint8_t>(d)}));
        QThread::msleep(2);
    }
    auto& clock = dynamic_cast<TimecodeEngine&>(win<Itimecode>());
    ASSERT_TRUE(waitFor([&] { return clock.state.displayTime.secs == 1 && clock.state.displayTime.frames >= 15; },
                        5000));
    // The trigger's GO runs once the timecode handler has returned.
    EXPECT_TRUE(waitFor([&] { return cuePositions().currentCue == c3; }, 5000));

    processValues().triggersDisabled = true;
    ASSERT_TRUE(keys.send({0x90, 60, 100}));
    ASSERT_TRUE(waitFor([&] { return monitor->ListView1->topLevelItemCount() == 3; }, 5000));
    EXPECT_EQ(cuePositions().currentCue, c3) << "nothing fires while triggers are disabled";
}

// A flood from a device, 2,000 messages a second (controller moves, notes
// that fire nothing, and every hundredth a Note On of the GO trigger), with
// the monitor listing it all and the GOs it fires running meanwhile: every
// trigger fires its GO, and nothing else does.
TEST_F(MidiInDevices, EveryTriggerInAFloodFiresItsGo) {
    midi::JackMidiSystem& ports = midi::test::useJackMidi();
    ZEL_REQUIRE_SERVER(zel::sound::test::jackClientComes(ports), "the JACK test server");
    midi::test::MidiSource keys(midi::test::uniqueName("flood"));
    ASSERT_TRUE(keys.ok());
    constexpr int kTriggers = 40;
    constexpr int kEvery = 100;
    std::vector<int16_t> cues;
    for (int i = 0; i < kTriggers + 2; ++i) cues.push_back(appendCue(show(), QString::number(i + 1)));
    settings().noteTrig1 = 101;  // GO on Note On 100
    cuePositions().selectedCue = 0;
    ASSERT_NO_FATAL_FAILURE(midi::test::openShowInput(ports, keys, prompter()));
    registry().showWindow(WindowId::midiMonitor);

    std::thread sender([&] {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kTriggers * kEvery; ++i) {
            std::this_thread::sleep_until(start + std::chrono::microseconds(i * 500));
            const auto v = static_cast<std::uint8_t>(i % 128);
            const Bytes m = i % kEvery == kEvery - 1 ? Bytes{0x90, 100, 100}
                            : i % 2 == 0         ? Bytes{0xB0, 7, v}
                                                 : Bytes{0x90, 50, static_cast<std::uint8_t>(v | 1)};
            while (!keys.send(m)) std::this_thread::yield();
        }
    });
    const bool all = waitFor([&] { return cuePositions().currentCue == cues[kTriggers - 1]; }, 60000);
    sender.join();
    ASSERT_TRUE(all) << "the GOs reached cue " << cuePositions().currentCue;
    ASSERT_TRUE(waitFor([&] { return keys.drained(); }, 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(cuePositions().currentCue, cues[kTriggers - 1]) << "a GO that no trigger asked for";
}

}  // namespace
}  // namespace zel::test
