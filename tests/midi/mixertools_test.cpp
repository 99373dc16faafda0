// The mixer program-change tools as an operator meets them: a GO's MIDI
// events, the Mem column's values, Replicate and the Offset dialog. The cue
// list is a fake: its column shows what getMixerPC answers (tests/cues).
#include "api/imidicontrol.h"
#include "core/positions.h"
#include "core/settings.h"
#include "core/win.h"
#include "cues/showbuilder.h"
#include "fakes/clist.h"
#include "fakes/midiout.h"
#include "midi/midievents.h"
#include "midi/offsetpcdialog.h"
#include "support/zeltest.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QRadioButton>

using namespace zel;
using zel::test::appendCue;

namespace {

class MixerToolsTest : public zel::test::ZelTest {
protected:
    void SetUp() override {
        ZelTest::SetUp();
        fakes.use<Imidiout>();
        fakes.use<Iclist>();
        settings().colMem = 1;
        settings().mixerPC = 16;
        settings().mixerPort = 255;
    }
    int16_t cueWith(const char* number, std::vector<MidiEvent> events = {}) {
        const int16_t c = appendCue(show(), number);
        for (const MidiEvent& e : events) midievents::appendEvent(show(), c, e);
        cues_.push_back(c);
        return c;
    }
    static MidiEvent mixerPC(int value) {
        MidiEvent e;
        e.action = "Program Change";
        e.channel = 15;
        e.val1 = static_cast<int16_t>(value);
        e.port = 255;
        return e;
    }
    // The Mem column of every cue row after the header's: what the cue list
    // shows of each cue.
    QStringList memColumn() {
        QStringList out;
        for (int16_t c : cues_) out << win<IMIDIControl>().getMixerPC(c);
        return out;
    }
    // How often the cue list was told to draw every row again.
    qsizetype redraws() { return calls().count(QStringLiteral("clist.UpdateCuelist")); }
    offsetPC* openOffset() {
        reg().showWindow(WindowId::offsetPC);
        return reg().get<offsetPC>(WindowId::offsetPC);
    }
    static void settle() { QCoreApplication::sendPostedEvents(); }
    std::vector<int16_t> cues_;
};

TEST_F(MixerToolsTest, GoSendsTheCuesEventsAndTheToolsChangeTheMemColumn) {
    MidiEvent note;
    note.action = "Note On";
    note.val1 = 60;
    note.val2 = 100;
    note.port = 0;
    const int16_t first = cueWith("1.00", {mixerPC(9), note});
    cueWith("2.00");
    cueWith("3.00");
    EXPECT_EQ(memColumn(), (QStringList{"10", "", ""}));

    // The MIDI part of a GO on the first cue.
    cuePositions().selectedCue = first;
    win<IMIDIControl>().CueMIDI(first);
    EXPECT_EQ(fakes.callsTo("midiout"),
              (QStringList{"midiout.MIDISendNow(207,9,0,A)", "midiout.MIDISendNow(144,60,100,B)"}));

    prompter().msgAnswers = {MsgAnswer::Yes};
    win<IMIDIControl>().replicateMixerPC();
    EXPECT_EQ(memColumn(), (QStringList{"10", "10", "10"}));
    EXPECT_EQ(redraws(), 1);

    offsetPC* dlg = openOffset();
    ASSERT_NE(dlg, nullptr);
    QStringList numbers;
    for (int i = 0; i < dlg->fromCue->count(); ++i) numbers << dlg->fromCue->itemText(i);
    EXPECT_EQ(numbers, (QStringList{"0.00", "1.00", "2.00", "3.00"}));
    EXPECT_EQ(dlg->fromCue->currentText(), "0.00");
    EXPECT_EQ(dlg->toCue->currentText(), "3.00");
    EXPECT_EQ(dlg->value->count(), 127);
    EXPECT_EQ(dlg->value->currentText(), "1");
    EXPECT_TRUE(dlg->Option1->isChecked());

    dlg->fromCue->setCurrentIndex(2);
    dlg->value->setCurrentText("5");
    dlg->OK_Click();
    EXPECT_EQ(memColumn(), (QStringList{"10", "15", "15"}));
    EXPECT_EQ(redraws(), 2);
    settle();
    EXPECT_FALSE(reg().windowLoaded(WindowId::offsetPC));

    dlg = openOffset();
    dlg->Option2->setChecked(true);
    dlg->value->setCurrentText("12");
    dlg->OK_Click();
    EXPECT_EQ(memColumn(), (QStringList{"1", "3", "3"}));
    settle();

    dlg = openOffset();
    dlg->Cancel_Click();
    EXPECT_EQ(memColumn(), (QStringList{"1", "3", "3"}));
    EXPECT_EQ(redraws(), 3);
    settle();
    EXPECT_FALSE(reg().windowLoaded(WindowId::offsetPC));
}

// Cue numbers need not rise along the running order (a moved cue keeps its
// number): the range is checked by places, not by numbers.
TEST_F(MixerToolsTest, InvalidCueRangeComparesPlacesInRunningOrder) {
    cueWith("5.00", {mixerPC(20)});
    cueWith("3.00", {mixerPC(20)});
    cueWith("4.00", {mixerPC(20)});

    offsetPC* dlg = openOffset();
    dlg->fromCue->setCurrentIndex(3);  // 4.00
    dlg->toCue->setCurrentIndex(1);    // 5.00, above it
    dlg->OK_Click();
    ASSERT_EQ(prompter().boxes().size(), 1u);
    EXPECT_EQ(prompter().lastBox()->text, "Invalid Cue Range!");
    EXPECT_EQ(prompter().lastBox()->title, "Offset MIDI PC");
    EXPECT_EQ(prompter().lastBox()->icon, MsgIcon::Critical);
    settle();
    EXPECT_TRUE(reg().windowLoaded(WindowId::offsetPC)) << "a refusal leaves the dialog open";
    EXPECT_EQ(memColumn(), (QStringList{"21", "21", "21"}));

    dlg->fromCue->setCurrentIndex(1);  // 5.00
    dlg->toCue->setCurrentIndex(2);    // 3.00, below it
    dlg->OK_Click();
    EXPECT_EQ(prompter().boxes().size(), 1u);
    EXPECT_EQ(memColumn(), (QStringList{"22", "22", "21"}));
    settle();
}

}  // namespace
