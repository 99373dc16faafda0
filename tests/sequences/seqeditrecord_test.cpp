// Recording from the MIDI input and test playback of the list editor, on
// virtual time: messages go in through the real input dispatcher on the
// recording backend, with the stamps the test chooses; test playback leaves
// through the real output ports.
#include "api/imidiin.h"
#include "api/imidiout.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/win.h"
#include "platform/midi/fakemidi.h"
#include "sequences/seqbuilder.h"
#include "sequences/seqedit.h"
#include "support/zeltest.h"

#include <QCoreApplication>
#include <gmock/gmock.h>

namespace zel::sequences {
namespace {

using midi::FakeMidiSystem;
using midi::PortId;
using Bytes = std::vector<std::uint8_t>;

class SeqEditRecording : public test::ZelTest {
protected:
    void SetUp() override {
        ZelTest::SetUp();
        midi_ = test::useFakeMidi(time());
        midi_->setInputs({"Keys"});
        show().midiOutA = 2;
        show().midiOutB = 3;
        win<Imidiout>().OpenMIDI();
        show().midiInDevice = 1;
        win<Imidiin>().MIDIINOpen();
        ed().loadWindow();
    }
    void TearDown() override {
        ed().stopEditTimers();
        win<Imidiout>().closeMIDI();
        ZelTest::TearDown();
    }
    SeqEdit& ed() { return dynamic_cast<SeqEdit&>(win<ISeqEdit>()); }
    // Messages arrive with the stamp given (or the input's clock now) and
    // the arrival notification runs.
    void arrive(std::initializer_list<Bytes> messages, std::optional<uint32_t> stamp = std::nullopt) {
        for (const Bytes& m : messages) stamp ? midi_->inject(m, *stamp) : midi_->inject(m);
        for (int round = 0; round < 4; ++round) QCoreApplication::sendPostedEvents();
    }
    void run(int64_t ms) {
        for (int64_t i = 0; i < ms; ++i) {
            time().advance(1);
            midi_->settle();
        }
    }
    std::vector<Bytes> sent(PortId p) { return midi_->sent(p); }
    QStringList cells(int row, std::initializer_list<SeqColumn> cols) {
        QStringList out;
        for (SeqColumn c : cols) out << ed().rows().at(static_cast<size_t>(row))[c];
        return out;
    }
    FakeMidiSystem* midi_ = nullptr;
};

TEST_F(SeqEditRecording, BothArmingModesTimeRowsFromTheirBaseOnTheInputsClock) {
    for (bool onInput : {true, false}) {
        SCOPED_TRACE(onInput ? "start on input" : "start at once");
        ed().newSequence();
        ed().setStartOnInput(onInput);
        time().advance(250);
        ed().startRecInput();
        EXPECT_TRUE(ed().seqRecording());
        EXPECT_EQ(ed().clockRunning(), !onInput);
        EXPECT_EQ(ed().positionText(), "00.0");
        time().advance(1500);
        arrive({{0x90, 60, 100}});
        time().advance(250);
        arrive({{0x80, 60, 0}});
        ASSERT_EQ(ed().rowCount(), 2);
        // Armed on input, the first message is time 0; at once, the clock
        // started when Record was pressed.
        EXPECT_EQ(cells(0, {colTime, colTimeFromZero}),
                  onInput ? QStringList({"00:00:00:000", "0000000000"}) : QStringList({"00:00:01:500", "0000001500"}));
        EXPECT_EQ(cells(1, {colTime}), QStringList{onInput ? "00:00:00:250" : "00:00:01:750"});
        EXPECT_TRUE(ed().clockRunning());
        EXPECT_TRUE(ed().state().seqChanged);
        EXPECT_EQ(ed().selectedRow(), 2);
        // The position counts on the editor's clock while recording.
        run(100);
        EXPECT_EQ(ed().playPosition(), onInput ? 350 : 1850);
        EXPECT_EQ(ed().positionText(), onInput ? "00.3" : "01.8");
        ed().stopPressed();
        EXPECT_FALSE(ed().seqRecording());
    }
}

TEST_F(SeqEditRecording, EveryStatusIsRecordedAndEchoedToPortAOnlyInThruMode) {
    struct Case {
        Bytes message;
        QStringList row;  // Chan, Event, Data 1, Data 2, msg
    };
    const std::vector<Case> cases = {
        {{153, 60, 100}, {"10", "Note On", "60", "100", "153"}},
        {{0xC3, 4}, {"4", "Program Change", "5", "0", "195"}},
        {{0xA1, 60, 30}, {"2", "Polyphonic Aftertouch", "60", "30", "161"}},
        {{0xD0, 90}, {"1", "Channel Aftertouch", "90", "0", "208"}},
        {{0xEF, 0, 64}, {"16", "Pitch Bend", "0", "64", "239"}},
        {{248}, {"9", "Timing Clock", "0", "0", "248"}},
        {{250}, {"11", "Start", "0", "0", "250"}},
        {{0xF0, 0x7D, 1, 2, 0xF7}, {"1", "System Exclusive", "0", "0", "240"}},
    };
    for (int thru : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "thru " << thru);
        settings().midiThru = static_cast<int16_t>(thru);
        ed().newSequence();
        ed().setStartOnInput(true);
        ed().startRecInput();
        midi_->clear();
        for (const Case& c : cases) arrive({c.message}, 5000);
        ASSERT_EQ(ed().rowCount(), static_cast<int>(cases.size()));
        for (size_t i = 0; i < cases.size(); ++i)
            EXPECT_EQ(cells(static_cast<int>(i), {colChan, colEvent, colData1, colData2, colMsg}), cases[i].row);
        std::vector<Bytes> echoed;
        if (thru == 1)
            for (const Case& c : cases) echoed.push_back(c.message);
        EXPECT_EQ(sent(PortId::A), echoed);
        EXPECT_TRUE(sent(PortId::B).empty());
        ed().stopPressed();
    }
}

TEST_F(SeqEditRecording, HoursRunOnPast24AndThe32ndRowNarrowsTheComment) {
    ed().setStartOnInput(true);
    ed().startRecInput();
    arrive({{0x90, 1, 1}}, 1000);
    for (int i = 2; i <= 31; ++i) arrive({{0x90, 1, 1}}, 1000 + static_cast<uint32_t>(i));
    EXPECT_EQ(ed().commentWidth(), kCommentWide);
    arrive({{0x90, 1, 1}}, 1000 + 3725250);
    EXPECT_EQ(ed().commentWidth(), kCommentNarrow);
    arrive({{0x90, 1, 1}}, 1000 + 90000000);
    arrive({{0x90, 1, 1}}, 1000 + 360000000);
    EXPECT_EQ(cells(31, {colTime, colHr, colMin, colSec, colMs}), QStringList({"01:02:05:250", "1", "2", "5", "250"}));
    EXPECT_EQ(cells(32, {colTime}), QStringList{"25:00:00:000"});
    EXPECT_EQ(cells(33, {colTime, colTimeFromZero}), QStringList({"100:00:00:000", "0360000000"}));
}

TEST_F(SeqEditRecording, RecordOverRowsAsksAndStopEndsThenRewinds) {
    ed().setStartOnInput(true);
    ed().startRecInput();
    arrive({{0x90, 64, 1}}, 100);
    arrive({{0x90, 60, 1}}, 50);  // an earlier stamp than the base: held at 0, kept in arrival order
    ed().stopPressed();
    EXPECT_FALSE(ed().seqRecording());
    EXPECT_EQ(cells(1, {colData1, colTimeFromZero}), QStringList({"60", "0000000000"}));
    EXPECT_EQ(ed().selectedRow(), 2);
    ed().stopPressed();  // the second press rewinds
    EXPECT_EQ(ed().selectedRow(), 1);
    EXPECT_EQ(ed().positionText(), "00.0");

    prompter().msgAnswers = {MsgAnswer::No};
    ed().startRecInput();
    EXPECT_FALSE(ed().seqRecording());
    EXPECT_EQ(ed().rowCount(), 2);
    ASSERT_NE(prompter().lastBox(), nullptr);
    EXPECT_EQ(prompter().lastBox()->text, "Really clear entire sequence?");
    EXPECT_EQ(prompter().lastBox()->title, "Clear Sequence");

    prompter().msgAnswers = {MsgAnswer::Yes};
    ed().startRecInput();
    EXPECT_TRUE(ed().seqRecording());
    EXPECT_EQ(ed().rowCount(), 0);
    EXPECT_EQ(ed().editorMode(), kEditorRecord);
}

// Rows 1 to 6: 0 Note On 60; 100 Program Change 5 and two Note Ons; 101 Note On 72; 300 Note Off 60.
class SeqEditPlayback : public SeqEditRecording {
protected:
    void SetUp() override {
        SeqEditRecording::SetUp();
        ed().setStartOnInput(true);
        ed().startRecInput();
        arrive({{0x90, 60, 100}}, 1000);
        arrive({{0xC0, 4}, {0x90, 64, 100}, {0x90, 67, 100}}, 1100);
        arrive({{0x90, 72, 100}}, 1101);
        arrive({{0x80, 60, 0}}, 1300);
        ed().stopPressed();
        midi_->clear();
    }
    // What port B took, each with its ms from `from`.
    std::vector<std::pair<int64_t, Bytes>> onB(int64_t from) {
        std::vector<std::pair<int64_t, Bytes>> out;
        for (const FakeMidiSystem::Taken& t : midi_->taken(PortId::B))
            out.emplace_back(std::chrono::duration_cast<std::chrono::milliseconds>(t.takenAt).count() - from, t.bytes);
        return out;
    }
};

TEST_F(SeqEditPlayback, PlaysFromTheSelectedRowOneKeyGroupPerTickAndEndsQuietly) {
    ed().setTestPort("B");
    ed().selectRow(2);
    const int64_t start = time().nowMs();
    ed().testPlay();
    EXPECT_TRUE(ed().testPlaying());
    run(1);
    // The three rows of key 100 leave in one tick, the program 1 lower
    // than shown; row 5 (1 ms later) waits for a later tick.
    EXPECT_EQ(onB(start), (std::vector<std::pair<int64_t, Bytes>>{{1, {0xC0, 4}}, {1, {0x90, 64, 100}}, {1, {0x90, 67, 100}}}));
    EXPECT_EQ(ed().selectedRow(), 4);
    run(400);
    const auto all = onB(start);
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[3], (std::pair<int64_t, Bytes>{2, {0x90, 72, 100}}));
    EXPECT_EQ(all[4], (std::pair<int64_t, Bytes>{200, {0x80, 60, 0}}));
    // The end of the list stops the clock and sends nothing more.
    EXPECT_FALSE(ed().testPlaying());
    EXPECT_EQ(ed().positionText(), "00.0");
    EXPECT_TRUE(sent(PortId::A).empty());

    // The last row selected: it is sent and the playback ends at once.
    midi_->clear();
    ed().selectRow(6);
    ed().testPlay();
    run(5);
    EXPECT_EQ(sent(PortId::B), (std::vector<Bytes>{{0x80, 60, 0}}));
    EXPECT_FALSE(ed().testPlaying());
}

TEST_F(SeqEditPlayback, StopDuringPlaybackSendsAllNotesOffAndTheSecondPressRewinds) {
    ed().selectRow(1);
    ed().testPlay();  // port A
    run(50);
    midi_->clear();
    ed().stopPressed();
    EXPECT_FALSE(ed().testPlaying());
    std::vector<Bytes> notesOff;
    for (uint8_t ch = 0; ch < 16; ++ch) notesOff.push_back({static_cast<uint8_t>(0xB0 + ch), 123, 0});
    EXPECT_EQ(sent(PortId::A), notesOff);
    EXPECT_EQ(sent(PortId::B), notesOff);
    EXPECT_EQ(ed().selectedRow(), 1);
    run(200);
    EXPECT_EQ(sent(PortId::A), notesOff) << "nothing more after Stop";
    ed().selectRow(3);
    ed().stopPressed();
    EXPECT_EQ(ed().selectedRow(), 1);
    EXPECT_EQ(ed().positionText(), "00.0");
}

}  // namespace
}  // namespace zel::sequences
