/*
 * Builds the modal dialog that shifts the mixer program changes of a span of cues, and hands a
 * signed amount and two cues to IMIDIControl. Loading fills both cue lists from the running order,
 * so a place in a list stands for a place in that order. OK reads the order again to turn the two
 * places back into cues, and closes the dialog before the offset is applied.
 */
#include "midi/offsetpcdialog.h"

#include "api/imidicontrol.h"
#include "core/declarations.h"
#include "core/runningorder.h"
#include "core/show.h"
#include "core/twips.h"
#include "core/win.h"
#include "platform/log.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <stdexcept>

namespace zel {

namespace {
// Bounds both the list of amounts and the check in OK_Click, so the two cannot drift apart.
constexpr int kHighestAmount = 127;
}  // namespace

offsetPC::offsetPC() : ToolWindow(WindowId::offsetPC) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(px(4620), px(2400));
    Label1 = named(new QLabel(QStringLiteral("From Cue:"), this), "Label1");
    place(Label1, 120, 165, 900, 255);
    fromCue = named(new QComboBox(this), "fromCue");
    place(fromCue, 1020, 120, 1215, 315);
    Label2 = named(new QLabel(QStringLiteral("To:"), this), "Label2");
    place(Label2, 2400, 165, 375, 255);
    toCue = named(new QComboBox(this), "toCue");
    place(toCue, 2775, 120, 1215, 315);
    Frame1 = named(new QGroupBox(QStringLiteral("Operation"), this), "Frame1");
    place(Frame1, 120, 600, 4380, 1095);
    Option1 = named(new QRadioButton(QStringLiteral("Add"), Frame1), "Option1");
    place(Option1, 240, 330, 1095, 255);
    // Both radio buttons are children of Frame1, so Qt keeps them exclusive and OK_Click reads
    // Option2 alone.
    Option1->setChecked(true);
    Option2 = named(new QRadioButton(QStringLiteral("Subtract"), Frame1), "Option2");
    place(Option2, 240, 690, 1095, 255);
    value = named(new QComboBox(Frame1), "value");
    place(value, 1560, 465, 855, 315);
    Label3 = named(new QLabel(QStringLiteral("to PC value"), Frame1), "Label3");
    place(Label3, 2535, 510, 1215, 255);
    const CancelOk buttons = addCancelOk(this, QRect(2160, 1860, 1095, 375), QRect(3405, 1860, 1095, 375),
                                         [this] { Cancel_Click(); }, [this] { OK_Click(); });
    Cancel = buttons.cancel;
    OK = buttons.ok;
}

void offsetPC::onLoad() {
    startatcentre();
    fillCueRange();
}

void offsetPC::startatcentre() {
    try {
        centreOnMainWindow(*this);
    } catch (...) {
        logSkipped();
    }
}

void offsetPC::fillCueRange() {
    fromCue->clear();
    toCue->clear();
    value->clear();
    try {
        const Show& s = zel::show();
        for (int16_t cue : runningOrder(s)) {
            fromCue->addItem(cueAt(s, cue).cueNumber);
            toCue->addItem(cueAt(s, cue).cueNumber);
        }
    } catch (...) {
        logSkipped();
    }
    // Outside the try: the amounts are filled even when the cues could not be read.
    for (int amount = 1; amount <= kHighestAmount; ++amount) value->addItem(QString::number(amount));
    value->setCurrentIndex(0);
    fromCue->setCurrentIndex(0);
    // With no cues this is -1, no selection, and fromCue stays at -1 too. OK_Click's range check
    // lets that pair through, and its lookup then refuses the place -1.
    toCue->setCurrentIndex(toCue->count() - 1);
}

void offsetPC::OK_Click() {
    // The range is checked by the places of the cues in running order: cue
    // numbers need not rise along it.
    if (toCue->currentIndex() < fromCue->currentIndex()) {
        declarations::msgBox(QStringLiteral("Invalid Cue Range!"), MsgIcon::Critical, MsgButtons::OK,
                             QStringLiteral("Offset MIDI PC"));
        return;
    }
    int16_t from = 0;
    int16_t to = 0;
    int16_t amount = 0;
    try {
        const std::vector<int16_t> order = runningOrder(zel::show());
        // The lists date from onLoad, so a place is checked against the order as it is now before
        // it is used as an index.
        const auto at = [&](int place) {
            if (place < 0 || static_cast<std::size_t>(place) >= order.size())
                throw std::out_of_range("the chosen cue is no longer in the running order");
            return order[static_cast<std::size_t>(place)];
        };
        from = at(fromCue->currentIndex());
        to = at(toCue->currentIndex());
        // The list starts at 1, so index 0 is 1 and index 126 is 127. No selection, -1, gives 0
        // and is refused by the next check.
        amount = static_cast<int16_t>(value->currentIndex() + 1);
        if (amount < 1 || amount > kHighestAmount) throw std::out_of_range("no amount chosen");
        // Negated only after the range check, which expects a positive amount: Subtract with 5
        // chosen sends -5.
        if (Option2->isChecked()) amount = static_cast<int16_t>(-amount);
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("offsetPC OK_Click"), QStringLiteral("Incorrect Data Value found."),
                                QStringLiteral("Offset MIDI PC"));
        closeDialogWindow(*this);
        return;
    }
    // The choices are in locals by now, so nothing is read from the dialog's controls once it is
    // closed.
    closeDialogWindow(*this);
    win<IMIDIControl>().offsetPC(amount, from, to);
}

void offsetPC::Cancel_Click() { closeDialogWindow(*this); }

}  // namespace zel
