#pragma once
// Fixture for the MIDI windows over the real MIDI Command events engine: the
// output ports and the expanded view as recording fakes, a show of a few
// cues, and the MIDI Command window loaded.

#include "core/positions.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/win.h"
#include "cues/showbuilder.h"
#include "fakes/midiout.h"
#include "midicontroltest.h"
#include "midi/midicontrol.h"
#include "midi/midicontrolview.h"
#include "midi/midievents.h"
#include "fakes/expandedview.h"
#include "support/zeltest.h"

#include <QComboBox>
#include <QRegularExpression>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
namespace zel::test {

inline MidiEvent event(const char* action, int channel, int val1, int val2 = 0, uint8_t port = 255,
                       const char* comment = "") {
    MidiEvent e = midiEvent(action, channel, val1, val2, port);
    e.comment = QString::fromLatin1(comment);
    return e;
}

class MidiWindowTest : public ZelTest {
protected:
    // The expanded view's hooks called since the test began.
    QStringList expandedHooks() {
        return calls().filter(QRegularExpression(QStringLiteral("^clist\\.(addexpanded|delexpanded|editMIDIExp)")));
    }
    void SetUp() override {
        ZelTest::SetUp();
        fakes.use<Imidiout>();
        settings().sendCC = false;
        settings().mixerPC = 16;
        settings().mixerPort = 255;
        settings().expandedView = false;
        settings().colMem = 0;
        fakes.use<IExpandedView>();
        cue1 = appendCue(show(), QStringLiteral("1"));
        cue2 = appendCue(show(), QStringLiteral("2"));
        view = reg().get<MIDIControl>(WindowId::MIDIControl);
        ASSERT_NE(view, nullptr);
        select(cue1);
        calls().clear();
    }

    MIDIControlEngine& engine() { return dynamic_cast<MIDIControlEngine&>(win<IMIDIControl>()); }
    // The cue list's selection moves: the window shows the cue.
    void select(int16_t cue) {
        cuePositions().selectedCue = cue;
        engine().UpdateMIDI();
    }
    std::vector<int16_t> chain(int16_t cue) { return midievents::chainOf(show(), cue); }
    MidiEvent& at(int16_t slot) { return show().midiEvents.at(static_cast<std::size_t>(slot)); }
    int16_t store(int16_t cue, const MidiEvent& e) { return midievents::appendEvent(show(), cue, e); }
    // "MIDISendNow(status,data1,data2,port)", in order.
    QStringList sends() { return fakes.callsTo("midiout").filter("MIDISendNow").replaceInStrings("midiout.", ""); }

    QStringList lines() const {
        QStringList out;
        for (int i = 0; i < view->EventList->topLevelItemCount(); ++i) out << view->EventList->topLevelItem(i)->text(0);
        return out;
    }
    void click(int i) {
        QTreeWidgetItem* line = view->EventList->topLevelItem(i);
        view->EventList->setCurrentItem(line);
        emit view->EventList->itemClicked(line, 0);
    }
    void doubleClick(int i) {
        click(i);
        emit view->EventList->itemDoubleClicked(view->EventList->topLevelItem(i), 0);
    }
    // The fields as an operator sets them: port, channel (0..15), action,
    // Val 1 (a note's number while the list holds names) and Val 2.
    void compose(const char* port, int channel, const char* action, const QString& val1, const QString& val2) {
        view->portCombo->setCurrentText(QString::fromLatin1(port));
        view->DeviceCombo->setCurrentIndex(channel);
        view->ActionCombo->setCurrentText(QString::fromLatin1(action));
        if (view->noteMode) view->Val1Combo->setCurrentIndex(val1.toInt());
        else view->Val1Combo->setEditText(val1);
        view->Val2Combo->setEditText(val2);
    }
    // Replaces a value box's text by typing.
    static void retype(QComboBox* box, const QString& keys) {
        box->lineEdit()->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, keys);
    }
    static void leave(QWidget* box) {
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(box, &out);
    }

    MIDIControl* view = nullptr;
    int16_t cue1 = 0;
    int16_t cue2 = 0;
};

}  // namespace zel::test
