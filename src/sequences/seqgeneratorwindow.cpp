/*
 * Shows the controller sweep dialog and passes its choices to the list editor's seqGenerate. The
 * constructor lays out the widgets and links the time boxes with their scroll bars, and onLoad
 * fills the lists. Typed keys go through eventFilter and changed texts through the textChanged
 * handlers, both using the rules in gen. generate_Click works out the parameters, closes the
 * dialog and then calls the editor. It takes most values from list indices, so the order in which
 * onLoad adds the entries matters.
 */
#include "sequences/seqgeneratorwindow.h"

#include "core/declarations.h"
#include "core/fittext.h"
#include "core/twips.h"
#include "platform/log.h"
#include "sequences/seqedit.h"
#include "sequences/seqfunctionswindow.h"
#include "sequences/seqgenerator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

namespace zel::sequences {

namespace {
const QString kTitle = QStringLiteral("Sequence Generator");
}

seqGen::seqGen() : ToolWindow(WindowId::seqGen) {
    // No close box: the dialog ends by its two buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(px(3600), px(3495));
    // Positions are relative to the parent, so the labels inside the time box pass timeFrame.
    const auto label = [this](const char* text, int l, int t, int w, QWidget* parent = nullptr) {
        place(new QLabel(QString::fromLatin1(text), parent ? parent : this), l, t, w, 240);
    };
    label("Controller:", 120, 120, 3375);
    ccCombo = place(named(new QComboBox(this), "ccCombo"), 120, 360, 3375, 315);
    label("Channel:", 120, 840, 735);
    chanCombo = place(named(new QComboBox(this), "chanCombo"), 120, 1080, 735, 315);
    label("Start Val:", 1080, 840, 735);
    startVal = place(named(new QComboBox(this), "startVal"), 1080, 1080, 735, 315);
    label("End Val:", 1920, 840, 735);
    endVal = place(named(new QComboBox(this), "endVal"), 1920, 1080, 735, 315);
    label("Step:", 2760, 840, 735);
    stepVal = place(named(new QComboBox(this), "stepVal"), 2760, 1080, 735, 315);
    timeFrame = place(named(new QGroupBox(QStringLiteral("Time"), this), "Frame1"), 120, 1560, 3375, 975);
    label("Sweep Time (0-999s)", 120, 510, 1680, timeFrame);
    label("sec:", 1800, 240, 480, timeFrame);
    label("msec:", 2520, 240, 735, timeFrame);
    timeSec = place(named(new QLineEdit(QStringLiteral("0"), timeFrame), "timeSec"), 1800, 480, 495, 285);
    sScroll = place(named(new QScrollBar(Qt::Vertical, timeFrame), "sScroll"), 2280, 480, 255, 285);
    timeMs = place(named(new QLineEdit(QStringLiteral("0"), timeFrame), "timeMs"), 2520, 480, 495, 285);
    mScroll = place(named(new QScrollBar(Qt::Vertical, timeFrame), "mScroll"), 3000, 480, 255, 285);
    for (QScrollBar* s : {sScroll, mScroll}) {
        // A vertical bar runs from its minimum at the top: the up arrow must
        // raise the value, so the bar is inverted.
        s->setRange(0, 999);
        s->setInvertedAppearance(true);
        // Makes the keys and the wheel follow the turned appearance.
        s->setInvertedControls(true);
    }
    connect(sScroll, &QScrollBar::valueChanged, this, [this](int v) {
        if (timeSec->text() != QString::number(v)) timeSec->setText(QString::number(v));
    });
    connect(mScroll, &QScrollBar::valueChanged, this, [this](int v) { timeMs->setText(QString::number(v)); });
    connect(timeSec, &QLineEdit::textChanged, this, [this](const QString& text) {
        const QString held = gen::secondsAfterChange(text);
        // This fires textChanged again, but the inner call gets "999", finds nothing to correct
        // and ends.
        if (held != text) timeSec->setText(held);
        // Without the block the bar's valueChanged would rewrite the box during typing: an emptied
        // box would turn into "0" and "07" into "7".
        const QSignalBlocker block(sScroll);
        sScroll->setValue(gen::fieldValue(held));
    });
    connect(timeMs, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Unlike the seconds, the ms text is put into plain digits at each change: an emptied box
        // becomes "0", "05" becomes "5" and "1000" becomes "999".
        const QString held = gen::msAfterChange(text);
        if (held != text) timeMs->setText(held);
    });
    for (QLineEdit* e : {timeSec, timeMs}) e->installEventFilter(this);
    mergeData = place(named(new QCheckBox(QStringLiteral("Merge with existing Data"), this), "mergeData"), 120, 2640,
                      3375, 255);
    cancel = place(named(new QPushButton(QStringLiteral("Cancel"), this), "cancel"), 1080, 3000, 1215, 375);
    generate = place(named(new QPushButton(QStringLiteral("Generate!"), this), "generate"), 2400, 3000, 1095, 375);
    connect(cancel, &QPushButton::clicked, this, [this] { cancel_Click(); });
    connect(generate, &QPushButton::clicked, this, [this] { generate_Click(); });
    growToFitText(this);
}

void seqGen::onLoad() {
    try {
        centreOnMainWindow(*this);
        ccCombo->clear();
        // Added in number order so that the list index is the controller number. generate_Click
        // relies on this, as it does for the start and end values.
        for (int i = 0; i < 128; ++i) ccCombo->addItem(gen::controllerEntry(i));
        ccCombo->setCurrentIndex(0);
        for (int i = 1; i <= 16; ++i) chanCombo->addItem(QString::number(i));
        chanCombo->setCurrentIndex(0);
        for (QComboBox* c : {startVal, endVal})
            for (int i = 0; i <= 127; ++i) c->addItem(QString::number(i));
        startVal->setCurrentIndex(100);
        endVal->setCurrentIndex(0);
        stepVal->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("5"), QStringLiteral("10")});
        stepVal->setCurrentIndex(0);
        sScroll->setValue(0);
        mScroll->setValue(0);
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("SeqGen Form_load"), QStringLiteral("Unable to create default view"),
                                kTitle);
    }
}

bool seqGen::eventFilter(QObject* watched, QEvent* event) {
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (field) {
        if (event->type() == QEvent::FocusIn) {
            // Delayed until the event loop runs again, because the click that gave the focus
            // places the cursor afterwards and would clear the selection.
            QTimer::singleShot(0, field, [field] { field->selectAll(); });
        } else if (event->type() == QEvent::FocusOut) {
            leaveTimeField(field);
        } else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Arrows, Tab and control shortcuts carry no printable text, so they pass unchecked.
            const bool typing = !key->text().isEmpty() && key->text()[0].isPrint();
            if (typing || key->key() == Qt::Key_Backspace) {
                const QChar c = typing ? key->text()[0] : QChar();
                // A refused key is swallowed here. The length rule matters for a text like "0007",
                // whose value is under 999: a further digit is refused unless at least 3
                // characters are selected. At exactly 3 characters, as in "100", one more digit
                // still goes in, and "1000" is then held to "999".
                if (!gen::keyPasses(c, key->key() == Qt::Key_Backspace, static_cast<int>(field->text().size()),
                                    static_cast<int>(field->selectedText().size())))
                    return true;
            }
        }
    }
    return ToolWindow::eventFilter(watched, event);
}

// Lowers a value above 999 and leaves other texts alone, so an emptied seconds box stays empty and
// counts as 0.
void seqGen::leaveTimeField(QLineEdit* field) {
    const QString held = gen::secondsAfterChange(field->text());
    if (held != field->text()) field->setText(held);
}

void seqGen::generate_Click() {
    try {
        // The step is read from the entry's text, since the indices 0 to 3 stand for 1, 2, 5 and
        // 10; the start and end values equal their index.
        const gen::Params p =
            gen::params(startVal->currentIndex(), endVal->currentIndex(), stepVal->currentText().toInt(),
                        timeSec->text(), timeMs->text());
        SeqEdit* editor = openEditor();
        if (!editor) throw std::logic_error("the list editor is gone");
        // The dialog goes first: the editor's question is asked over the main window.
        closeDialogWindow(*this);
        // The channel list starts at 1, so index 0 is sent as channel 1. A throw from this call
        // also ends in the catch below.
        editor->seqGenerate(p.numSteps, p.sweepMs, static_cast<int16_t>(chanCombo->currentIndex() + 1),
                            static_cast<int16_t>(ccCombo->currentIndex()), static_cast<int16_t>(startVal->currentIndex()),
                            static_cast<int16_t>(endVal->currentIndex()), mergeData->isChecked(),
                            stepVal->currentText().toInt());
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("SeqGen generate_click"), QStringLiteral("Unable to calculate values"),
                                kTitle);
        // With no close box, the dialog must be ended here too, as the failure may have come
        // before the close above.
        closeDialogWindow(*this);
    }
}

// Leaves without calling the editor, so no sweep is made.
void seqGen::cancel_Click() { closeDialogWindow(*this); }

}  // namespace zel::sequences
