// The cue list's engine on its own: this binary links no Qt Widgets. GO,
// links with their countdown, back, the staged stop and the GO debounce run
// through the engine the registry hands out, drawing on a fake view.
#include "core/operatoractions.h"
#include "core/positions.h"
#include "core/processstate.h"
#include "core/show.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "cues/engine/cueengine.h"
#include "fakes/comments.h"
#include "fakes/dsplayer.h"
#include "fakes/exttrig.h"
#include "fakes/midicontrol.h"
#include "fakes/midiout.h"
#include "fakes/midiseq.h"
#include "fakes/msc.h"
#include "fakes/network.h"
#include "fakes/operationslog.h"
#include "fakes/serial.h"
#include "fakes/soundengine.h"
#include "fakes/wavplayer.h"
#include "platform/platform.h"
#include "platform/recordinglog.h"
#include "platform/testprompter.h"
#include "platform/virtualtime.h"

#include <QCoreApplication>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace zel {
namespace {

// The window as the engine draws on it: markers, the boxes and the link bar.
class FakeView : public CueListView {
public:
    // The empty overrides swallow drawing that no test looks at. The ones that store something
    // keep only the latest value, so a test reads the state the engine left behind, not each step
    // on the way.
    void setListRedraw(bool) override {}
    void deselectRow(int) override {}
    void selectRow(int row) override { selectedRow = row; }
    // Keyed by list row, not by cue number: cue 1 sits in row 2. A later marker overwrites the
    // earlier one, and a row that was never marked reads back as an empty string through value().
    void setMarker(int row, const QString& text) override { markers[row] = text; }
    // Follows the show, header entry included, so the fixture's four cues give 5.
    int rowCount() const override { return static_cast<int>(show().cueList.size()); }
    void ensureRowVisible(int) override {}
    void keepInSight(int) override {}
    void setTimeCell(int, const QString&) override {}
    void showCueNumber(const QString& number) override { cueNumberBox = number; }
    void setLinkTimeText(const QString& text) override { linkTimeBox = text; }
    void setLinkProgress(int, int) override {}
    void setLinkButtonsEnabled(bool) override {}
    void showSelected(std::int16_t) override {}
    void updatecuestatus() override {}
    void UpdateCuelist() override {}
    void refreshCuelist() override {}
    QString rowDescription(int) const override { return {}; }
    int eventRowNumber(int) const override { return -1; }
    QString rowKeyAt(int) const override { return {}; }
    void highlightPrev(bool) override {}
    void highlightNext(bool) override {}
    void showLink(bool) override {}
    void applySettings() override {}
    void showMem(std::int16_t) override {}
    void focusList() override {}
    void latchesChanged() override {}
    std::int16_t cueAtKey(const QString&) const override { return -1; }
    void clickRowOfKey(const QString&) override {}
    QString rowCueNumber(int) const override { return {}; }
    void showShowFile(const QString&, const QString&) override {}
    void resizeOuterTwips(int, int) override {}
    void switchView() override {}
    void applyStartView() override {}
    void redrawKeepingPositions() override {}
    // There is no row list to return a reference to, so an engine path that asks for one fails its
    // test with an exception.
    cues::EventRowList& eventRowList() override { throw std::logic_error("the fake view has no rows"); }
    // Hands out references to the two members below, so what the engine writes through the pair is
    // still there at its next call.
    std::pair<std::int16_t&, std::int16_t&> fillPosition() override { return {fillCue, fillRow}; }

    int selectedRow = 0;
    std::int16_t fillCue = 0, fillRow = 0;
    QMap<int, QString> markers;
    QString cueNumberBox, linkTimeBox;
};

// Runs the real CueListEngine against recording fakes for the modules around it. The registry,
// show and positions are shared by the whole process, so SetUp builds them anew and TearDown
// clears them; otherwise one test's position or factories would reach the next.
class CueEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        time_ = std::make_shared<VirtualTime>();
        // The same VirtualTime object fills two of the platform's parameters, so both uses move
        // together when advance() is called and no test waits in real time.
        platform_ = std::make_unique<Platform>(std::make_unique<TestPrompter>(), time_, time_, dir_.path(),
                                               std::make_unique<RecordingLog>());
        // The platform is installed through a bare pointer while platform_ keeps ownership. It is
        // in place before the process state is reset here, and it is still in place for the reset
        // in TearDown.
        Platform::install(platform_.get());
        resetProcessState();
        WindowRegistry& reg = registry();
        // The engine itself is the component under the cue list's id, so win<Iclist>() yields it
        // without a window. This has to be registered before the first engine() call at the end of
        // SetUp.
        reg.setComponent(WindowId::clist, [] { return std::make_shared<CueListEngine>(); });
        fake<ISoundEngine>();
        fake<IDSplayer>();
        fake<IWavPlayer>();
        fake<IMIDIControl>();
        fake<ImidiSeq>();
        fake<IMSC>();
        fake<Iserial>();
        fake<IextTrig>();
        fake<Inetwork>();
        fake<IoperationsLog>();
        fake<IComments>();
        fake<Imidiout>();
        // Cues 1..4 in rows 2..5 below the header's row 1.
        auto& cues = show().cueList;
        // Entry 0 heads the chain: its nextCue is 1 and cue 1's prevCue is 0, so GO from position
        // 0 reaches cue 1. Index, number and row run in step: cue 3 is "3.00", in row 4, between
        // cues 2 and 4.
        cues.resize(5);
        cues[0].listRow = 1;
        cues[0].nextCue = 1;
        for (int i = 1; i <= 4; ++i) {
            CueRecord& c = cues[static_cast<std::size_t>(i)];
            c.cueNumber = QStringLiteral("%1.00").arg(i);
            c.prevCue = static_cast<int16_t>(i - 1);
            // The last cue has no successor and must carry kEndOfChain; i + 1 would give 5, which
            // is outside the five entries.
            c.nextCue = i < 4 ? static_cast<int16_t>(i + 1) : kEndOfChain;
            c.listRow = static_cast<int16_t>(i + 1);
        }
        engine().attachView(&view);
    }
    void TearDown() override {
        // The view is detached while the engine still exists, because the registry is emptied
        // further down.
        engine().detachView(&view);
        // Delivers what is still queued while the engine, the fakes and the platform are alive to
        // receive it.
        QCoreApplication::sendPostedEvents();
        registry().reset();
        // The factories capture this fixture, and the registry outlives it, so they must go before
        // the fixture is destroyed.
        registry().clearFactories();
        resetProcessState();
        // Uninstalled before platform_ is destroyed, so the installed pointer does not outlive its
        // object.
        Platform::install(nullptr);
        platform_.reset();
    }

    template <class I>
    void fake() {
        // Every fake gets the same calls list, which is why the order of calls across different
        // modules can be checked. FakeFor maps the interface to its fake, and kWindowOf gives the
        // id it is registered under.
        registry().setComponent(kWindowOf<I>, [this] { return std::make_shared<typename test::FakeFor<I>::type>(calls); });
    }
    // The cast is to a reference, so a component of another type throws std::bad_cast instead of
    // giving a null pointer.
    CueListEngine& engine() { return dynamic_cast<CueListEngine&>(win<Iclist>()); }
    int16_t current() const { return cuePositions().currentCue; }
    // Runs what a tick posted, as the event loop would.
    void advance(int ms) {
        // Time moves first and the posted events are delivered afterwards. No event loop runs in
        // these tests, so without the second call work posted by a tick would stay queued.
        time_->advance(ms);
        QCoreApplication::sendPostedEvents();
    }

    QTemporaryDir dir_;
    std::shared_ptr<VirtualTime> time_;
    std::unique_ptr<Platform> platform_;
    QStringList calls;
    FakeView view;
};

TEST_F(CueEngineTest, GoFiresTheNextCueAndMovesTheMarker) {
    show().cueList[1].midiEvent = 1;
    win<Iclist>().cueadvance();
    EXPECT_EQ(current(), 1);
    EXPECT_EQ(view.markers.value(1), QString());
    // Row 2 is cue 1, the cue just fired; the header's row 1 stays without a marker.
    EXPECT_EQ(view.markers.value(2), QStringLiteral(">"));
    EXPECT_EQ(view.cueNumberBox, QStringLiteral("1.00"));
    EXPECT_TRUE(calls.contains(QStringLiteral("MIDIControl.CueMIDI(1)")));
}

TEST_F(CueEngineTest, ALinkCountsDownAndThenGoesToItsTarget) {
    show().cueList[1].linkTime = 2;
    // The target is cue 3, not the next cue in order, so arriving there proves that the link was
    // followed and not a plain GO to cue 2.
    show().cueList[1].linkTo = 3;
    win<Iclist>().cueadvance();
    EXPECT_EQ(view.linkTimeBox, QStringLiteral("2s"));
    EXPECT_TRUE(engine().goEngine().countdown().running());
    advance(1000);
    EXPECT_EQ(current(), 1);
    // linkTime is given in seconds but getLinkTime() answers in milliseconds: one second into a
    // link of 2 it reads 1000, and the current cue has not moved yet.
    EXPECT_EQ(win<Iclist>().getLinkTime(), 1000);
    advance(1000);
    EXPECT_EQ(current(), 3);
    EXPECT_FALSE(engine().goEngine().countdown().running());
}

TEST_F(CueEngineTest, BackReturnsToTheCueBeforeAndSendsItsMidiAgain) {
    win<Iclist>().cueadvance();
    win<Iclist>().cueadvance();
    // The first GO already recorded CueMIDI(1), so the list is emptied to make sure the call found
    // below comes from pressBack().
    calls.clear();
    win<Iclist>().pressBack();
    EXPECT_EQ(current(), 1);
    EXPECT_EQ(view.markers.value(2), QStringLiteral(">"));
    // The row that was left gets a single space as its marker, not an empty string. Cue 2 was in
    // row 3.
    EXPECT_EQ(view.markers.value(3), QStringLiteral(" "));
    EXPECT_TRUE(calls.contains(QStringLiteral("MIDIControl.CueMIDI(1)")));
    // Back repeats the MIDI of cue 1 but does not start its media.
    EXPECT_TRUE(calls.filter(QStringLiteral("DSplayer.cuePlay")).isEmpty());
}

// Each stop does one stage: the link countdown, then the fades, then all.
TEST_F(CueEngineTest, TheStagedStopStopsTheCountdownFirstThenEverything) {
    show().cueList[1].linkTime = 5;
    win<Iclist>().cueadvance();
    ASSERT_TRUE(engine().goEngine().countdown().running());
    calls.clear();
    win<Iclist>().pressStop();
    EXPECT_FALSE(engine().goEngine().countdown().running());
    // The first press ends with the countdown; the fades are not touched while a link was there to
    // stop.
    EXPECT_FALSE(calls.contains(QStringLiteral("DSplayer.stopcurrentfade")));
    win<Iclist>().pressStop();
    // With no countdown left, this one press reaches the fades, the players and the MIDI notes
    // together.
    EXPECT_TRUE(calls.contains(QStringLiteral("DSplayer.stopcurrentfade")));
    EXPECT_TRUE(calls.contains(QStringLiteral("DSplayer.stopallplayers")));
    EXPECT_TRUE(calls.contains(QStringLiteral("midiout.ALLNOTESOFF")));
}

// A GO press within 100 ms of the last one does nothing; a held press acts once.
TEST_F(CueEngineTest, TheGoPressKeepsItsDebounceAndItsLatch) {
    struct Step {
        int afterMs;
        int16_t currentAfter;
    };
    // This press acts at time 0 and makes cue 1 current; the steps below are measured from it.
    win<Iclist>().pressGo();
    // Presses fall at 50, 99, 100 and 250 ms. Those at 50 and 99 are refused; the one at exactly
    // 100 acts. It comes 1 ms after a refused press, so the interval counts from the last press
    // that acted, and refused presses do not extend it.
    for (const Step s : {Step{50, 1}, Step{49, 1}, Step{1, 2}, Step{150, 3}}) {
        advance(s.afterMs);
        win<Iclist>().pressGo();
        EXPECT_EQ(current(), s.currentAfter) << s.afterMs;
    }
    advance(200);
    engine().pressDown(Press::go);
    advance(200);
    // 200 ms is well past the debounce, so the refusal comes from the latch, which holds until
    // pressUp().
    EXPECT_FALSE(engine().pressDown(Press::go));  // still held
    engine().pressUp(Press::go);
    EXPECT_EQ(current(), 4);
}


// Every operator action runs on the engine alone: none makes the cue list's
// window, and the selection steps move the selection on the running order.
TEST_F(CueEngineTest, EveryOperatorActionRunsWithoutMakingTheWindow) {
    engine().detachView(&view);
    int windowsMade = 0;
    // The loader only counts. With the view detached, any attempt to bring up the window would
    // show as a count above 0.
    engine().setViewLoader([&] { ++windowsMade; });
    struct Step {
        OperatorAction action;
        int argument;
        int16_t currentAfter;
        int16_t selectedAfter;
        bool standbyAfter;
    };
    using A = OperatorAction;
    // The steps build on each other, so inserting or moving one changes the expectations after it.
    // An argument of 1 makes previewNext set standby too. Standby is kept apart from the
    // selection: standbyPrev puts cue 1 on standby, previewNext then selects cue 2, and GO still
    // goes to cue 1. Sending a cue moves neither position, while goToCue and triggerCue move both.
    // previousCue from cue 3 lands on cue 1, not on its neighbour 2.
    const Step steps[] = {
        {A::previewNext, 0, 0, 1, false}, {A::standbyNext, 0, 0, 2, true},  {A::go, 0, 2, 2, false},
        {A::previewNext, 1, 2, 3, true},  {A::previewPrev, 0, 2, 2, true},  {A::standbyPrev, 0, 2, 1, true},
        {A::previewNext, 0, 2, 2, true},  {A::go, 0, 1, 1, false},          {A::sendCurrent, 0, 1, 1, false},
        {A::sendCue, 3, 1, 1, false},     {A::goToCue, 3, 3, 3, false},     {A::triggerCue, 4, 4, 4, false},
        {A::back, 0, 3, 3, false},        {A::previousCue, 0, 1, 1, false}, {A::nextAct, 0, 1, 1, false},
        {A::stop, 0, 1, 1, false},        {A::pauseAll, 0, 1, 1, false},    {A::resumeAll, 0, 1, 1, false},
        {A::rewindAll, 0, 1, 1, false},   {A::forwardAll, 0, 1, 1, false},  {A::stopSearch, 0, 1, 1, false},
        {A::fadeAll, 2, 1, 1, false},     {A::triggerList, 1, 1, 1, false}, {A::previewNext, 0, 1, 2, false},
        {A::goSelected, 0, 2, 2, false},  {A::restart, 0, 0, 0, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "action " << static_cast<int>(s.action) << "(" << s.argument << ")");
        perform(s.action, s.argument);
        EXPECT_EQ(windowsMade, 0);
        EXPECT_EQ(cuePositions().currentCue, s.currentAfter);
        EXPECT_EQ(cuePositions().selectedCue, s.selectedAfter);
        EXPECT_EQ(cuePositions().standbySet, s.standbyAfter);
    }
    // triggerList has no effect on the positions, so its only trace is the argument 1 arriving at
    // the trigger module.
    EXPECT_TRUE(calls.contains(QStringLiteral("extTrig.fireTrigger(1)")));
}

// A cue's data sent on its own reaches every module as that cue while the
// operator's selection stays on another cue throughout: the cue is handed to
// the modules, the selection is not borrowed to tell them which.
TEST_F(CueEngineTest, ADataOnlyFireHandsEveryModuleItsCueAndLeavesTheSelectionAlone) {
    // The serial module fires last; it notes the selection as it fires.
    struct WatchingSerial : test::FakeSerial {
        using FakeSerial::FakeSerial;
        void cueSerial(int16_t cue) override {
            // The base fake records the call first, so this module still appears in the list of
            // calls compared below.
            FakeSerial::cueSerial(cue);
            selectedWhileFiring = cuePositions().selectedCue;
        }
        // Starts at -1, which is no cue, so a module that never fired cannot pass for one that saw
        // cue 2.
        int16_t selectedWhileFiring = -1;
    };
    WatchingSerial* serial = nullptr;
    // Replaces the serial fake registered in SetUp. The pointer stays null until the registry runs
    // this factory, hence the check for null before it is read.
    registry().setComponent(WindowId::serial, [&] {
        auto made = std::make_shared<WatchingSerial>(calls);
        serial = made.get();
        return made;
    });
    // DSplayer is left out when sound is unavailable, and the expected list starts with it.
    dynamic_cast<test::FakeSoundEngine&>(win<ISoundEngine>()).available = true;
    CueRecord& sent = show().cueList[3];
    sent.wavRow = 1, sent.mediaEvent = 1, sent.midiEvent = 1, sent.seqRow = 1, sent.mscEvent = 1, sent.serialEvent = 1;
    // Sent cue 3, selected cue 2 and current cue 0 all differ, so a module given the wrong one
    // shows up by its number.
    cuePositions().selectedCue = 2;

    win<Iclist>().fireCue(3, FireHow::dataOnly);

    // Keeps only calls that end in a single number in brackets, meaning those that name a cue. A
    // call without an argument, such as WavPlayer.Preload, is dropped.
    EXPECT_EQ(calls.filter(QRegularExpression(QStringLiteral("\\(\\d+\\)$"))),
              (QStringList{"DSplayer.cuePlay(3)", "WavPlayer.CueWave(3)", "MIDIControl.CueMIDI(3)",
                           "midiSeq.cuePlay(3)", "MSC.CueMSC(3)", "serial.cueSerial(3)"}));
    ASSERT_NE(serial, nullptr);
    EXPECT_EQ(serial->selectedWhileFiring, 2);
    EXPECT_EQ(cuePositions().selectedCue, 2);
    EXPECT_EQ(cuePositions().currentCue, 0);
}

// Every operation that fires a cue's events or has the module windows show
// the selected cue walks the modules in its own order; with sound and
// without, the wave players come in only where sound is available.
TEST_F(CueEngineTest, EachOperationFiresAndShowsTheModulesInItsOrder) {
    // Each kind of event is set on cue 1, so every module has something to fire.
    CueRecord& cue = show().cueList[1];
    cue.wavRow = 1;
    cue.mediaEvent = 1;
    cue.midiEvent = 1;
    cue.seqRow = 1;
    cue.mscEvent = 1;
    cue.serialEvent = 1;
    const QStringList modules{QStringLiteral("DSplayer."), QStringLiteral("WavPlayer."),
                              QStringLiteral("MIDIControl."), QStringLiteral("midiSeq."),
                              QStringLiteral("MSC."), QStringLiteral("serial."), QStringLiteral("Comments.")};
    // Keeps the recorded order and drops calls from fakes not listed, such as midiout or extTrig.
    // The order of the prefixes does not matter, since a call matches at most one of them.
    const auto moduleCalls = [&] {
        QStringList out;
        for (const QString& c : calls)
            for (const QString& m : modules)
                if (c.startsWith(m)) out << c;
        return out.join(QLatin1Char(' ')).toStdString();
    };
    struct Case {
        const char* operation;
        std::function<void()> run;
        bool sound;
        const char* expected;
    };
    const auto go = [] { win<Iclist>().cueadvance(); };
    const auto send = [] { win<Iclist>().fireCue(1, FireHow::dataOnly); };
    const auto sendCurrent = [] {
        // SendCurrent() works from the selection: selectedCue is the only position set here, and
        // the expected calls name cue 1.
        cuePositions().selectedCue = 1;
        win<Iclist>().SendCurrent();
    };
    const auto snapshotData = [] { win<Iclist>().snapshotCueData(1); };
    const auto refresh = [] {
        cuePositions().selectedCue = 1;
        win<Iclist>().updateModules();
    };
    const auto restart = [] { win<Iclist>().RestartShow(); };
    // Without sound just the DSplayer calls disappear; those to WavPlayer stay. The snapshot
    // leaves DSplayer out even with sound. The order of the view updates belongs to each
    // operation: GO preloads before Comments, send current after it, and restart only after
    // MIDIControl.
    const Case cases[] = {
        {"GO", go, true,
         "DSplayer.cuePlay(1) WavPlayer.CueWave(1) MIDIControl.CueMIDI(1) midiSeq.cuePlay(1) MSC.CueMSC(1) serial.cueSerial(1) WavPlayer.Preload Comments.UpdateComments WavPlayer.SelWave MIDIControl.UpdateMIDI DSplayer.updatedsplayer MSC.updatemsc midiSeq.updateSeqView serial.updateSerial"},
        {"GO", go, false,
         "WavPlayer.CueWave(1) MIDIControl.CueMIDI(1) midiSeq.cuePlay(1) MSC.CueMSC(1) serial.cueSerial(1) WavPlayer.Preload Comments.UpdateComments WavPlayer.SelWave MIDIControl.UpdateMIDI MSC.updatemsc midiSeq.updateSeqView serial.updateSerial"},
        {"send", send, true,
         "DSplayer.cuePlay(1) WavPlayer.CueWave(1) MIDIControl.CueMIDI(1) midiSeq.cuePlay(1) MSC.CueMSC(1) serial.cueSerial(1)"},
        {"send", send, false,
         "WavPlayer.CueWave(1) MIDIControl.CueMIDI(1) midiSeq.cuePlay(1) MSC.CueMSC(1) serial.cueSerial(1)"},
        {"send current", sendCurrent, true,
         "DSplayer.cuePlay(1) WavPlayer.CueWave(1) MIDIControl.CueMIDI(1) midiSeq.cuePlay(1) MSC.CueMSC(1) serial.cueSerial(1) Comments.UpdateComments WavPlayer.Preload DSplayer.updatedsplayer"},
        {"snapshot cue data", snapshotData, true,
         "WavPlayer.CueWave(1) MIDIControl.CueMIDI(1) midiSeq.cuePlay(1) MSC.CueMSC(1) serial.cueSerial(1)"},
        {"module refresh", refresh, true,
         "Comments.UpdateComments WavPlayer.SelWave MIDIControl.UpdateMIDI DSplayer.updatedsplayer MSC.updatemsc midiSeq.updateSeqView serial.updateSerial"},
        {"module refresh", refresh, false,
         "Comments.UpdateComments WavPlayer.SelWave MIDIControl.UpdateMIDI MSC.updatemsc midiSeq.updateSeqView serial.updateSerial"},
        {"restart", restart, true,
         "WavPlayer.stopwave WavPlayer.MMControl(1,Close,) WavPlayer.MMControl(2,Close,) DSplayer.stopallplayers Comments.UpdateComments WavPlayer.SelWave MIDIControl.UpdateMIDI WavPlayer.Preload DSplayer.updatedsplayer MSC.updatemsc midiSeq.updateSeqView serial.updateSerial"},
        {"restart", restart, false,
         "WavPlayer.stopwave WavPlayer.MMControl(1,Close,) WavPlayer.MMControl(2,Close,) Comments.UpdateComments WavPlayer.SelWave MIDIControl.UpdateMIDI WavPlayer.Preload MSC.updatemsc midiSeq.updateSeqView serial.updateSerial"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + (c.sound ? " with sound" : " without sound"));
        // Puts the positions back to the start, so each GO case fires cue 1 again instead of
        // moving on to cue 2.
        resetPositionsOnLoad(cuePositions());
        dynamic_cast<test::FakeSoundEngine&>(win<ISoundEngine>()).available = c.sound;
        // Cleared last before the run, so neither the previous case nor the preparation above can
        // leave a call in the comparison.
        calls.clear();
        c.run();
        // The whole string is compared, so a missing, extra or reordered module call fails the
        // case.
        EXPECT_EQ(moduleCalls(), c.expected);
    }
}

}  // namespace
}  // namespace zel

int main(int argc, char** argv) {
    // The tests deliver posted events through QCoreApplication, so it must exist before they run
    // and outlive them. The core application is enough, as no widget is created.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
